#pragma once
#include <juce_dsp/juce_dsp.h>
#include <juce_graphics/juce_graphics.h>
#include <vector>

#include "processor/SpectrumTap.h"

namespace boxgfx
{
// The spectrum under a graph: one level in dB per pixel column of the graph's area, read from the processor's
// spectrum tap without locks on the message thread. Levels rise at once and fall by 40 dB a second. The
// transform and its buffers are made once; an update allocates only when the graph's width changes.
class Analyzer
{
public:
    static constexpr int kOrder = 12, kSize = 1 << kOrder; // 4096 points
    static constexpr float kFloorDb = -78.0f;              // a column above this shows
    static constexpr float kClearedDb = -79.0f;

    Analyzer();

    // Reads the newest 4096 samples of the tap into the columns of the area, letting them fall for dt seconds.
    // True while the graph needs a repaint: while something shows, and once more after it fell quiet.
    bool update (const SpectrumTap& tap, juce::Rectangle<float> area, float dt);
    // Empties the columns, as when the tap changes its source.
    void clear();

    juce::dsp::FFT fft { kOrder };
    std::vector<float> window;  // Hann
    std::vector<float> fftData; // the real-only transform's work buffer, twice the size
    std::vector<float> columns;
    bool visible = false;

private:
    // Where each column reads the spectrum, worked out again only when the area or the tap's rate changes.
    struct ColumnBins
    {
        int first = 0, last = -1; // the bins a wide column takes the largest of
        int below = -1;           // a narrow column: between this bin and the next
        float fraction = 0.0f;
        float tiltDb = 0.0f;
    };
    void placeColumns (juce::Rectangle<float> area, float binHz);
    std::vector<ColumnBins> bins;
    juce::Rectangle<float> placedArea;
    float placedBinHz = 0.0f;
};
} // namespace boxgfx
