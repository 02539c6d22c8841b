#pragma once
#include <array>
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

class KelvoProcessor;

// The mixer panel of the MASTER drawer: eight faders in tab order, the master volume, compressor, drive,
// feedback and buffer. Stand-in: the fields the editor writes or reads and its callbacks; the box comes with
// the master box.
class MasterBox : public juce::Component
{
public:
    static constexpr int kFaders = 8;

    std::array<int, kFaders> slotTrack { 0, 1, 2, 3, 4, 5, 6, 7 }; // the track of each fader, in tab order
    float shownDb[kFaders + 1] = {};
    bool silenced[kFaders] = {};
    int shownTrack = 0;
    float gainReduction = 0.0f;
    float lockLit = 0.0f, lockBreath = 1.0f; // the feedback lock dot
    juce::Rectangle<int> meterArea, graphArea;
    KelvoProcessor* processor = nullptr;
    int dragKey = -1;          // 12 = the FDBK box
    float feedbackDrag = 0.0f; // the FDBK value during a press on it

    // The faders follow the tab order of the track tabs.
    void setTabOrder (const std::array<int, kFaders>& order) { slotTrack = order; }

    std::function<void (int track)> onSelectTrack;
    std::function<float()> getFeedback;
    std::function<void (float value)> onFeedbackChanged;
};
