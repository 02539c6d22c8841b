#pragma once
#include <array>
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

class TabHint;

// The eight track tabs above the track panel, in label order. Stand-in: the fields the editor writes and the
// callbacks it installs; drawing, clicks, renames and the gesture hint come with the tabs.
class InstrumentTabs : public juce::Component
{
public:
    static constexpr int kNumTracks = 8;
    // Tracks in tab order: the tabs show the tracks by their labels 1 to 8.
    static constexpr std::array<int, kNumTracks> kOrder { 0, 3, 1, 2, 4, 5, 6, 7 };

    std::function<void (int track)> onSelect;
    std::function<void (int track, const juce::String& text)> onRename;
    std::function<void (int track)> onToggleMute;
    std::function<void (int track)> onToggleSolo;

    TabHint* hint = nullptr;  // the bubble this strip places (not owned)
    int selected = 0;         // the selected track, mirrored by the editor
    int hovered = -1;
    int renaming = -1;        // track whose name is being edited, -1 none
    float hoverAmount[kNumTracks] = {};
    float flash[kNumTracks] = {};
    juce::String names[kNumTracks];
    bool problem[kNumTracks] = {};
    bool muted[kNumTracks] = {};
    bool soloed[kNumTracks] = {};

    // Ends a rename in progress and reports it through onRename; nothing to end until renames exist.
    void finishRename() {}
};
