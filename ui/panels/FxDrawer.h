#pragma once
#include <functional>
#include <vector>
#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/EqSettings.h"
#include "ui/panels/Analyzer.h"
#include "ui/widgets/HoverTracker.h"

class KelvoProcessor;

// The effects panel of the EFFECTS drawer for the selected track: DELAY (echo box, SYNC word, band-pass),
// REVERB (pre-delay, size, band-pass), DRIVE (tone, width, sidechain) and EQ (graph with its spectrum). Delay,
// reverb and drive change only through their host parameters; the EQ is edited in the track's EQ record and
// pushed to its parameters, and with steps selected its handles write per-step EQ locks instead. Every area is
// fixed in the drawer's own coordinates. Gestures in FxDrawer.cpp, painting in FxDrawerPaint.cpp.
class FxDrawer : public juce::Component
{
public:
    static constexpr float kContentHeight = 86.0f;

    // Keys of the hit test. The band-pass edges and the EQ's handles use 0..3, the EQ background 9.
    enum Key
    {
        kEchoBox = 20,
        kWidthCell = 21,
        kSyncWord = 22,
        kToneCell = 23,
        kBandBody = 24,
        kPreDelayBox = 25,
        kSizeBox = 26,
        kSidechainCell = 27,
        kTimeText = 910,
        kFeedbackText = 911,
        kPreDelayText = 912,
        kSizeText = 913,
        kLowText = 914,
        kHighText = 915
    };

    // The delay's tempo divisions, in the order of "dlyDiv".
    struct Division
    {
        const char* name;
        float beats;
    };
    static constexpr int kNumDivisions = 9;
    static const Division kDivisions[kNumDivisions];
    // The division of a length in beats: the first within 1e-4, else 1/8. (index 4).
    static int divisionOf (float beats);
    // The division nearest a length in beats by logarithmic distance, the earlier on a tie.
    static int nearestDivision (float beats);

    FxDrawer() = default;
    ~FxDrawer() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    int keyAt (juce::Point<float> p) const;
    // The track's EQ with the step's EQ locks applied (step -1: none); locked gets the four flags (low cut, high
    // cut, bell 1, bell 2) and may be null.
    void eqAtStep (EqSettings& out, int track, int step, bool* locked) const;
    // Writes the dragged EQ handle's value as locks into every selected step.
    void eqLockTo (int track, juce::Point<float> p);
    void switchEqOn (int track);
    // Sets the host parameter linked to an effect-record field, opening its gesture for this press.
    void putParam (const void* field, float value);

    KelvoProcessor* processor = nullptr;
    int page = 0;            // 0 DELAY, 1 REVERB, 2 DRIVE, 3 EQ
    float openAmount = 0.0f; // revealed fraction of the 86 px content, written by the editor
    float eqOffFade = 0.0f;  // 1 - the eased on-state of the track's EQ switch
    std::function<unsigned()> getSelection;
    std::function<int()> getPrimaryStep;
    std::function<void()> onStepLocksChanged;
    boxgfx::Analyzer analyzer; // the selected track after its EQ
    juce::Rectangle<float> preDelayArea { 12.0f, 18.0f, 38.0f, 44.0f };
    juce::Rectangle<float> sizeArea { 58.0f, 18.0f, 34.0f, 44.0f };
    juce::Rectangle<float> delayArea { 12.0f, 18.0f, 80.0f, 44.0f };
    juce::Rectangle<float> toneArea { 100.0f, 18.0f, 80.0f, 44.0f };
    juce::Rectangle<float> graphArea { 12.0f, 18.0f, 168.0f, 44.0f };
    float sidechainAtPress = 0.0f;
    juce::Rectangle<float> syncArea { 58.0f, 4.0f, 34.0f, 13.0f };
    int hover = -1;
    int dragKey = -1;
    juce::Point<float> pressPos;
    float timeAtPress = 0.0f;
    float feedbackAtPress = 0.0f;
    float widthAtPress = 1.0f;
    float toneAtPress = 0.0f;
    float lowAtPress = 20.0f;
    float highAtPress = 20000.0f;
    float preDelayAtPress = 0.0f;
    float sizeAtPress = 0.0f;
    std::vector<juce::RangedAudioParameter*> gestures;
    bool syncAtPress = true;
    int shownStep = -2;

private:
    static constexpr float kMaxPreDelayMs = 250.0f; // the reverb's longest pre-delay

    HoverTracker<int> hoverTracker { *this, hover, -1, [this] (juce::Point<float> p) { return keyAt (p); } };

    int track() const;
    float tempo() const;
    unsigned selection() const { return getSelection ? getSelection() : 0u; }
    int primaryStep() const { return getPrimaryStep ? getPrimaryStep() : -1; }
    void stepLocksChanged()
    {
        if (onStepLocksChanged)
            onStepLocksChanged();
    }
    void endGestures();
    // The drawer's own +/-12 dB drag rule for an EQ handle.
    void dragEqHandle (EqSettings& eq, int key, juce::Point<float> p) const;
    void pressSyncWord (bool backwards);
    void takePressValues();
    void dragBand (juce::Point<float> p);
    void dragEffect (juce::Point<float> p);
    void dragEq (juce::Point<float> p);
    void resetEffect (int key);
    void resetEq (int key);

    void paintDelay (juce::Graphics& g, int hot);
    void paintReverb (juce::Graphics& g, int hot);
    void paintDrive (juce::Graphics& g, int hot);
    void paintEq (juce::Graphics& g, int hot);
    void paintValueRow (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& left, int leftKey,
                        const juce::String& right, int rightKey, int hot);
};
