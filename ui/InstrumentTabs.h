#pragma once
#include <array>
#include <functional>
#include <memory>
#include <juce_gui_basics/juce_gui_basics.h>

class TabHint;

// The strip of eight track tabs along the top of the track panel. It shows each track's number and name and its
// selected, muted, soloed, missing-sample and just-triggered state, and turns gestures into requests the editor
// carries out: a click selects, a click on the selected tab toggles its mute, a right-click toggles its solo,
// and a double-click on one of the two user tracks renames it in place. The strip only reports.
class InstrumentTabs : public juce::Component
{
public:
    static constexpr int kNumTracks = 8;
    // Tracks in tab order (tab position to track); a track's number on its tab is its position + 1.
    static constexpr std::array<int, kNumTracks> kOrder { 0, 3, 1, 2, 4, 5, 6, 7 };
    static constexpr int kNameChars = 14; // what a rename accepts
    static constexpr double kDoubleClickSeconds = 0.35;
    static constexpr float kHintDwellSeconds = 0.8f;

    InstrumentTabs();
    ~InstrumentTabs() override;

    std::function<void (int track)> onSelect;
    std::function<void (int track, const juce::String& text)> onRename;
    std::function<void (int track)> onToggleMute;
    std::function<void (int track)> onToggleSolo;
    // Seconds of a steady clock; the high-resolution counter unless a test drives it.
    std::function<double()> clock;

    TabHint* hint = nullptr; // the bubble this strip places (not owned)
    int selected = 0;        // the selected track, mirrored by the editor
    int hovered = -1;        // track under the pointer
    int renaming = -1;       // track whose name is being edited, -1 none
    float hoverAmount[kNumTracks] = {};
    float flash[kNumTracks] = {};
    juce::String names[kNumTracks];
    bool problem[kNumTracks] = {};
    bool muted[kNumTracks] = {};
    bool soloed[kNumTracks] = {};
    // The name field, made when a rename starts and released once it ends: a text field listens to the whole
    // desktop's pointer while it exists, and the framework asks the window system where the pointer is ten
    // times a second for as long as anyone listens so.
    std::unique_ptr<juce::TextEditor> renameEditor;
    int lastClickTrack = -1;
    double lastClickTime = 0.0;
    bool lastClickMuted = false;
    int gesturesUsed = 0; // TabHint's gesture bits, read from the settings file
    int hintTrack = -1;
    float hintFade = 0.0f;
    float hintDwell = 0.0f;
    bool pressed = false;
    juce::Point<int> lastMousePos { -100, -100 };

    // Tab geometry: the left edge of the tab at position p (0..8), and the position under x (-1 outside).
    static int tabEdge (int position);
    static int positionAt (float x);
    static int positionOf (int track);
    // A track's tab with the pixel beside it on either side, where its outline and separator antialias.
    juce::Rectangle<int> tabArea (int track) const;
    // The number drawn on a track's tab.
    static int displayNumber (int track) { return positionOf (track) + 1; }

    // Commits a rename in progress through onRename; the editor calls it when the selected track changes.
    void finishRename();
    // Drops a rename in progress without reporting it (the editor's Escape).
    void cancelRename();
    void placeHint (int track, const juce::String& text);
    // The gestures still to teach over a track's tab, joined; empty when none is left.
    juce::String hintText (int track) const;
    // One animation frame of the gesture hint: rest time, text and place, fade; repaints the hint on a change.
    void animateHint (double dt);

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    void learn (int gesture);
    void makeRenameEditor();
    void releaseRenameEditor();
    juce::Path outline (int position) const;
};
