#pragma once
#include "ui/PluginEditor.h"

// An editor driven by hand, as kelvo-host snapshot, the benchmarks and the tests use it: its frames come from a
// hand-driven source, its timer ticks when asked, and its window paints into an image at its pixel size.
class EditorSnapshot
{
public:
    static constexpr double kFrameSeconds = 1.0 / 60.0;
    static constexpr int kSettleFrames = 120; // two seconds: every eased amount has landed

    explicit EditorSnapshot (KelvoProcessor& processor);

    KelvoEditor& editor() { return *view; }
    ManualFrameSource& frames() { return *source; }

    // One timer tick and one frame; a dozing window's tick is its frame's.
    void step();
    // Lets the timer and the animation settle.
    void settle (int frames = kSettleFrames);

    juce::Image paint();
    bool writePng (const juce::File& file, juce::String& error);

private:
    ManualFrameSource* source = nullptr; // owned by the editor
    std::unique_ptr<KelvoEditor> view;
};
