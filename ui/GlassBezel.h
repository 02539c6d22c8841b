#pragma once
#include <cstdint>
#include <vector>
#include <juce_gui_basics/juce_gui_basics.h>

// The glass rim along the window's rounded outline: a band two design pixels wide whose colour shifts like a
// thin film as a slow, domain-warped noise field drifts through it. The band's pixels are listed once; the field
// is computed only over the 4 x 4 noise cells under the band and shaded into a 600 x 520 image that the
// background paint clips to the band and draws.
class GlassBezel
{
public:
    static constexpr int kWidth = 600, kHeight = 520;
    static constexpr int kCellColumns = 152, kCellRows = 132; // 4 x 4 px noise cells, one spare column and row
    static constexpr int kToneSize = 1024;

    struct Cell
    {
        int x = 0, y = 0;
        float cornerWeight = 0.0f; // near 1 in the corners
        bool topEdge = false;
        float light = 1.0f; // 0.82..1, from the rim's bevel
    };

    GlassBezel();

    // Recomputes the field and the grain of the band's noise cells at a time in arbitrary units, wrapped into
    // 0..2000 so the pattern repeats exactly.
    void computeField (double time);
    // Recolours every band pixel of the image from the current field.
    void shade();
    // Strokes the window's outline inset by inset design pixels.
    static void line (juce::Graphics& g, float inset, juce::Colour colour, float thickness = 1.0f);
    float noise (float x, float y) const;
    // The palette colour of a tone value, red, green and blue 0..1.
    static void tone (float x, float* rgb);

    std::vector<Cell> cells;
    std::vector<int> activeCells;
    std::vector<float> field;
    std::vector<float> grain;
    float toneTable[kToneSize + 1] = {};
    float spectrum[7][3] = {};
    std::uint8_t perm[512] = {};
    juce::Image image;
    int shadeCount = 0; // one more after each shade(), so a copy of the image can tell it is stale

private:
    float fbm (float x, float y) const;
};
