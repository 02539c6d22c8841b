#pragma once
#include <array>
#include <vector>
#include <juce_audio_processors/juce_audio_processors.h>

#include "ui/widgets/HoverTracker.h"

class KelvoProcessor;

// The resynthesis panel of the RESYNTHESIS drawer for the selected track: an on/off switch ("resynth") and four
// controls, BODY/AIR, SNAP, DENSITY and FORMANT, each a label row with its value over a small picture drawn from
// that value. BODY/AIR and FORMANT drag sideways, SNAP and DENSITY up and down; a drag snaps to the control's
// default near it, a double-click restores the default. While resynthesis is off the controls fade and only the
// switch answers. The box writes its host parameters and nothing else; the resynthesis runs elsewhere.
class ResynthBox : public juce::Component
{
public:
    static constexpr int kSwitchKey = 30; // hit key of the on/off switch; the controls are 0..3
    static constexpr int kControls = 4;   // BODY/AIR, SNAP, DENSITY, FORMANT

    struct Control
    {
        const char* id;    // parameter ID before the track index
        const char* label; // as drawn
        float min, max;
        float throwPixels; // drag distance for the whole range
        bool sideways;     // dragged left/right, else up/down
        float defaultValue;
    };
    static const std::array<Control, kControls> kControlTable;

    // The fixed dot field of the DENSITY picture: 47 dots in five staggered rows, and their mirror groups in the
    // order the field fills, from the centre dot outwards so it stays even and symmetric as DENSITY rises.
    struct PolkaDots
    {
        struct Dot
        {
            int x, y;
        };
        std::vector<Dot> dots;
        std::vector<std::vector<int>> groups;
    };
    static const PolkaDots& polkaDots();

    KelvoProcessor* processor = nullptr; // set by the editor; without it the box draws nothing and ignores presses
    float offFade = 1.0f;                // 1 - the eased "resynth" state: 0 fully on, 1 fully off
    juce::Rectangle<int> switchArea { 12, 8, 140, 16 };
    int hoverKey = -1, dragKey = -1;
    juce::Point<float> pressPos;
    float startValue = 0.0f;
    juce::RangedAudioParameter* gesture = nullptr; // the parameter whose host gesture a drag holds

    ~ResynthBox() override;

    // The key under a point: the switch, a control (only while resynthesis is on), else -1.
    int keyAt (juce::Point<float> p) const;
    // The selected track, and a parameter of it as its raw value (0 when missing).
    int track() const;
    float value (const char* id) const;
    bool resynthOn() const;
    // The value as a control's label row prints it.
    static juce::String valueText (int key, float value);

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    HoverTracker<int> hoverTracker { *this, hoverKey, -1, [this] (juce::Point<float> p) { return keyAt (p); } };

    void endGesture();
    juce::RangedAudioParameter* parameter (const char* id) const;
};
