#pragma once
#include <array>
#include <functional>
#include <vector>
#include <juce_audio_processors/juce_audio_processors.h>

#include "ui/panels/Analyzer.h"
#include "ui/panels/ParamEdit.h"
#include "ui/widgets/HoverTracker.h"

class KelvoProcessor;

// The mixer panel of the MASTER drawer: eight track faders in tab order and the master fader, the track-number
// strips (select, then mute), the compressor with its switch, amount, curve and gain-reduction meter, the master
// EQ graph over the master spectrum, and the DRIVE, FDBK and BFR cells. Every edit goes straight to the
// processor: parameters in host gestures, the master EQ record in place and then pushed to its parameters, and
// the feedback through the editor's callbacks, which know about step locks. Every area is fixed in the box's own
// 192 x 172 coordinates. Gestures in MasterBox.cpp, painting in MasterBoxPaint.cpp.
class MasterBox : public juce::Component
{
public:
    static constexpr int kFaders = 8;

    // Keys of the hit test. The master EQ's handles use 0..3 and its background 9.
    enum Key
    {
        kNone = -1,
        kCompCurve = 10,
        kDriveCell = 11,
        kFeedbackCell = 12,
        kBufferCell = 13,
        kCompSwitch = 900,
        kCompAmount = 901,
        kFirstFader = 910,
        kMasterFader = 918,
        kFirstStrip = 930
    };

    // Where the faders sit, in the box's coordinates: track fader k spans x 12 + 15k .. 27 + 15k.
    static constexpr float kFaderLeft = 12.0f, kFaderPitch = 15.0f;
    static constexpr float kFaderTop = 21.0f, kFaderHeight = 34.0f, kFaderBottom = kFaderTop + kFaderHeight;
    static constexpr float kDefaultBuffer = 0.482f; // 20 ms

    // The fader law: gain = 10^(6/20) x p^3, so the top is +6 dB and 0 dB sits at about 0.794.
    static float positionOfDb (float db);
    static float dbOfPosition (float position);
    // The feedback buffer's length in ms for "masterBfr": 1 ms at 0, 500 ms at 1.
    static float bufferMs (float amount);
    // The texts the box prints: a fader's readout (-INF dB, +3 dB, 0 dB) and the buffer (1.0 ms, 20 ms).
    static juce::String readoutText (float db);
    static juce::String bufferText (float amount);
    // The gain-reduction meter: nine squares, the first lit at 1 dB, all of them at 15 dB.
    static constexpr int kReductionSquares = 9;
    static int litReductionSquares (float reductionDb);

    MasterBox() = default;
    ~MasterBox() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    int keyAt (juce::Point<float> p) const;
    // Slots 0..7 read "level" of their track, anything above reads "masterVolume"; 0 without a processor.
    float faderDb (int slot) const;

    // The faders follow the tab order of the track tabs.
    void setTabOrder (const std::array<int, kFaders>& order) { slotTrack = order; }

    KelvoProcessor* processor = nullptr;
    std::array<int, kFaders> slotTrack { 0, 1, 2, 3, 4, 5, 6, 7 }; // the track of each fader slot
    std::function<void (int track)> onSelectTrack;
    std::function<float()> getFeedback;
    std::function<void (float value)> onFeedbackChanged;
    float lockLit = 0.0f;       // the lock-edit glow the FDBK label shares with the lockable knobs
    float lockBreath = 1.0f;    // its breathing brightness
    float feedbackValue = 0.0f; // the FDBK value of the gesture in progress
    boxgfx::Analyzer analyzer;  // the master spectrum
    std::vector<juce::RangedAudioParameter*> eqGestures;
    juce::Rectangle<float> graphArea { 12.0f, 94.0f, 80.0f, 34.0f };
    juce::Rectangle<float> compGraphArea { 100.0f, 94.0f, 80.0f, 34.0f };
    juce::Rectangle<float> compSwitchArea { 100.0f, 78.0f, 52.0f, 13.0f };
    juce::Rectangle<float> compAmountArea { 154.0f, 78.0f, 26.0f, 13.0f };
    juce::Rectangle<float> driveArea { 12.0f, 155.0f, 54.0f, 12.0f };
    juce::Rectangle<float> fdbkArea { 74.0f, 155.0f, 50.0f, 12.0f };
    juce::Rectangle<float> bfrArea { 131.0f, 155.0f, 49.0f, 12.0f };
    float shownDb[kFaders + 1] = { 99.0f, 99.0f, 99.0f, 99.0f, 99.0f, 99.0f, 99.0f, 99.0f, 99.0f };
    bool silenced[kFaders] = {};
    int shownTrack = -1;
    int hover = kNone;
    int dragKey = kNone;
    juce::Point<float> lastPos;
    float startValue = 0.0f;
    float shownGr = 0.0f; // the compressor's gain reduction in dB, as the editor last took it
    boxgfx::ParamEdit gesture;

private:
    static constexpr float kSilentBelowDb = -59.95f; // a fader this low reads and draws as silence

    HoverTracker<int> hoverTracker { *this, hover, kNone, [this] (juce::Point<float> p) { return keyAt (p); } };

    juce::AudioProcessorValueTreeState& tree() const;
    float param (const juce::String& id) const;
    int selectedTrack() const;
    juce::String faderParamId (int key) const;
    float currentFeedback() const;
    void storeFeedback (float value);
    // Sets the held gesture's parameter to a value in its own units.
    void setHeld (float value);
    void pressEq (int key, juce::Point<float> p);
    void resetEq (int key);
    void endEqGestures();

    // Painting, in MasterBoxPaint.cpp.
    void paintFaders (juce::Graphics& g, int hot) const;
    void paintCompressor (juce::Graphics& g, int hot) const;
    void paintCells (juce::Graphics& g, int hot) const;
};
