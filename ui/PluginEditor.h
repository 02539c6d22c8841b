#pragma once
#include <juce_audio_processors/juce_audio_processors.h>

class KelvoProcessor;

// The plug-in's editor window. Everything it must find again when the host re-creates it lives in
// the processor (parameters, state properties, the editor mode).
class KelvoEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int kNumModes = 4;  // SAMPLE, EFFECTS, RESYNTHESIS, MASTER

    explicit KelvoEditor (KelvoProcessor& owner);
    ~KelvoEditor() override;

    void setMode (int mode);
    int getMode() const { return mode; }

    // Reverts the newest undo step and shows the track that was selected when it was made.
    void performUndo();

    void paint (juce::Graphics& g) override;

private:
    KelvoProcessor& kelvo;
    int mode = 0;
};
