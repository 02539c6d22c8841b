#pragma once
#include <functional>
#include <vector>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/panels/ParamEdit.h"

class KelvoProcessor;

// The row of small words above the waveform for the selected track. In slice mode it shows and edits the
// track's slice settings (SENS, BARS, BPM, TIGHT, FILL GAPS, ALL, a note and RESET); otherwise its loop (LOOP
// ON/OFF, FWD, PING-PONG, XFADE). MONO sits at the right end in both. Words toggle on a press or change by a
// vertical drag; the words are rebuilt from the processor at every paint and hit test.
class InfoStrip : public juce::Component
{
public:
    struct Item
    {
        juce::String key, label;
        bool on = false;
        float x = 0.0f, width = 0.0f;
    };
    static constexpr int kBars[] = { 1, 2, 4, 8 };

    ~InfoStrip() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    std::vector<Item> items() const;
    juce::String keyAt (float x) const;
    // The bar count shown: the stored one, else the count the sound's length gives at the host tempo.
    int shownBars() const;

    KelvoProcessor* processor = nullptr;
    float seconds = 0.0f; // the sound's length at stretch 1, written by the editor's sample sync
    float opacity = 1.0f; // 1 - the drawer amount
    std::function<void()> onSlicesChanged;
    std::function<void()> onBarsChanged;
    std::function<void()> onRepaintSample;
    std::function<void()> onResetSlices;
    juce::String hover;
    bool dragSens = false;
    bool dragXfade = false;
    bool dragGroove = false;
    float dragStartY = 0.0f;
    float dragStartValue = 0.0f;
    boxgfx::ParamEdit xfadeEdit;

private:
    int track() const;
    float param (const juce::String& id) const;
    bool on (const juce::String& id) const { return param (id) > 0.5f; }
    void pressBars (bool backwards);
    void pressFadeAll();
    void pressLoopOn();
};
