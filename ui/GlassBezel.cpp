/*
 * Renders an animated rim into an image. The constructor does the fixed work once: the noise and
 * tone tables, the list of rim pixels with their lighting, and the coarse grid nodes those pixels
 * need. For a new frame computeField(time) has to run before shade(): the first fills field and
 * grain at the marked nodes, the second interpolates them per pixel, looks up tones and writes the
 * colours. line() is independent and strokes a rounded outline.
 */
#include "ui/GlassBezel.h"
#include <algorithm>
#include <cmath>

namespace
{
// The noise's gradients: eight unit vectors at multiples of 45 degrees.
constexpr float kGx[8] = { 1.0f, 0.70710677f, 0.0f, -0.70710677f, -1.0f, -0.70710677f, 0.0f, 0.70710677f };
constexpr float kGy[8] = { 0.0f, 0.70710677f, 1.0f, 0.70710677f, 0.0f, -0.70710677f, -1.0f, -0.70710677f };

// The rim's palette, dark blue-grey to white.
constexpr float kStops[5] = { 0.0f, 0.3f, 0.55f, 0.78f, 1.0f };
constexpr float kColours[5][3] = {
    { 60, 62, 82 }, { 95, 97, 122 }, { 157, 159, 176 }, { 214, 215, 226 }, { 255, 255, 255 }
};

// How much of red, green and blue each of the seven tone samples gives; each column sums to 1.
constexpr float kSpectrum[7][3] = {
    { 0.17633411f, 0.073727936f, 0.11958147f }, { 0.1948956f, 0.15057114f, 0.058295965f },
    { 0.1948956f, 0.19522326f, 0.0f },          { 0.19721578f, 0.26479751f, 0.12107623f },
    { 0.07579273f, 0.15784009f, 0.31390134f },  { 0.064191803f, 0.083073728f, 0.1988042f },
    { 0.096674405f, 0.07476636f, 0.18834081f },
};

constexpr std::int64_t kSeed = 1234567; // the same rim on every run
constexpr float kCellScale = 0.0010666667f;
// Band limits are measured from the outline, positive inwards, so the outer one is negative.
constexpr float kBandInner = 3.5f, kBandOuter = -1.0f, kCornerRadius = 16.0f;
constexpr float kSpread = 0.186f, kColourGain = 2.3360002f, kBrightness = 0.78431374f;

// floor() for the field's small values, without the library call the baseline instruction set needs.
inline float floorOf (float v)
{
    // The cast truncates towards zero, so negatives need a correction: -1.3 gives -1, which is
    // above -1.3, hence -2. The value must fit an int.
    const float truncated = (float) (int) v;
    return truncated > v ? truncated - 1.0f : truncated;
}

float clamp01 (float v) { return std::min (1.0f, std::max (0.0f, v)); }
float lerp (float a, float b, float t) { return a + t * (b - a); }
float smooth (float v) { return v * v * (3.0f - 2.0f * v); }
} // namespace

// The image starts transparent and shade() writes only the listed cells, so pixels off the rim
// stay transparent.
GlassBezel::GlassBezel()
        : field ((size_t) (kCellColumns * kCellRows), 0.0f), grain ((size_t) (kCellColumns * kCellRows), 0.0f),
          image (juce::Image::ARGB, kWidth, kHeight, true)
{
    int p[256];
    for (int i = 0; i < 256; ++i)
        p[i] = i;
    std::int64_t state = kSeed;
    for (int n = 256; n >= 2; --n)
    {
        // The product reaches about 3.6e13, so the state has to be 64 bits wide.
        state = (state * 16807) % 2147483647; // Park-Miller
        std::swap (p[n - 1], p[(int) (state % n)]);
    }
    // The table is stored twice because noise() adds two values of up to 255 and then 1: index 511
    // is reachable without another wrap.
    for (int i = 0; i < 512; ++i)
        perm[i] = (std::uint8_t) p[i & 255];

    for (int i = 0; i < kToneSize; ++i)
    {
        // One cosine cycle spans 1024 entries. Entry 0 has c = 1 and gives about 0.995; where c is
        // below 0.4735, nearly half the cycle, the tone is 0.
        const float c = 0.5f + 0.5f * std::cos ((float) i * 6.2831855f * 0.0009765625f);
        toneTable[i] = smooth (clamp01 ((c - 0.4735f) / 0.54999995f));
    }
    toneTable[kToneSize] = toneTable[0];
    std::copy (&kSpectrum[0][0], &kSpectrum[0][0] + 21, &spectrum[0][0]);

    // The band: every pixel within 3.5 px inside and 1 px outside the rounded outline.
    std::vector<bool> marked (field.size(), false);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            // A shortcut: the pixels skipped here lie more than 5 px inside the outline, even at
            // the corners, and so beyond the band.
            if (y >= 9 && y <= kHeight - 9 && x >= 9 && x <= kWidth - 9)
                continue;
            const float fx = (float) x + 0.5f, fy = (float) y + 0.5f;
            const float dx = std::min (fx, (float) kWidth - fx), dy = std::min (fy, (float) kHeight - fy);
            // In the corner squares the distance is taken to the arc, elsewhere to the nearest
            // side. Pixel (4, 4) has its centre at 4.5, so 16 - 16.26 = -0.26 keeps it; pixel (0,
            // 0) gives about -5.9 and drops out.
            const float d = dx < kCornerRadius && dy < kCornerRadius
                                ? kCornerRadius - std::hypot (kCornerRadius - dx, kCornerRadius - dy)
                                : std::min (dx, dy);
            if (d < kBandOuter || d > kBandInner)
                continue;

            const float s = clamp01 (d * 0.5f);
            const float nx = dy >= dx ? (fx < kWidth / 2 ? -1.0f : 1.0f) : 0.0f;
            const float ny = dx > dy ? (fy < kHeight / 2 ? -1.0f : 1.0f) : 0.0f;
            // The surface tilts outwards at the outline, is flat 1 px in and tilts inwards from 2
            // px on: c runs 0.9, 0, -0.9.
            const float c = 0.9f * std::cos (juce::MathConstants<float>::pi * s);
            const float bx = c * nx, by = c * ny;
            const float light = (-0.45f * bx - 0.62f * by + 0.64f) / std::sqrt (bx * bx + by * by + 1.0f);
            // m grows from 0 at a corner along the sides, and the weight stored below fades from 1
            // to 0 as m reaches 0.32. On the left edge, a tenth of the height down, m is 0.12 and
            // the weight about 0.68.
            const float m = std::max (1.2f * std::hypot (dx / kWidth, dy / kHeight),
                                      2.2f * std::min (dy / kHeight, dx / kWidth));
            const float w = clamp01 (m / 0.32f);

            cells.push_back (
                { x, y, 1.0f - smooth (w), ny < 0.0f, light < 0.0f ? 0.82f : 0.82f + 0.18f * std::min (light, 1.0f) });
            const int i = (x / 4) + kCellColumns * (y / 4);
            // shade() blends the four nodes around a pixel, so all four must be computed. The grid
            // needs one node past the last pixel's cell in both directions.
            for (int k : { i, i + 1, i + kCellColumns, i + kCellColumns + 1 })
                marked[(size_t) k] = true;
        }
    for (int i = 0; i < (int) marked.size(); ++i)
        if (marked[(size_t) i])
            activeCells.push_back (i);
}

float GlassBezel::noise (float x, float y) const
{
    const float X = floorOf (x), Y = floorOf (y);
    const float fx = x - X, fy = y - Y;
    // Masking wraps negative cells too, -1 to 255, so the noise repeats every 256 units.
    const int xi = (int) X & 255, yi = (int) Y & 255;
    // The quintic has zero slope at 0 and 1, which keeps the cell borders from showing.
    const float u = fx * fx * fx * (fx * (6.0f * fx - 15.0f) + 10.0f);
    const float v = fy * fy * fy * (fy * (6.0f * fy - 15.0f) + 10.0f);
    const int a = perm[xi] + yi, b = perm[xi + 1] + yi;
    const auto corner = [] (int h, float ox, float oy) { return kGx[h & 7] * ox + kGy[h & 7] * oy; };
    const float lower = lerp (corner (perm[a], fx, fy), corner (perm[b], fx - 1.0f, fy), u);
    const float upper = lerp (corner (perm[a + 1], fx, fy - 1.0f), corner (perm[b + 1], fx - 1.0f, fy - 1.0f), u);
    return lerp (lower, upper, v);
}

float GlassBezel::fbm (float x, float y) const
{
    float sum = 0.0f, amplitude = 0.5f;
    for (int octave = 0; octave < 2; ++octave)
    {
        sum += amplitude * noise (x, y);
        x = 2.03f * x + 17.1f;
        y = 2.03f * y + 9.7f;
        amplitude *= 0.5f;
    }
    return sum;
}

void GlassBezel::computeField (double time)
{
    // Wrapping keeps t small enough for a float to resolve small time steps.
    const float t = (float) std::fmod (time, 2000.0);
    for (int index : activeCells)
    {
        const float u = (float) (4 * (index % kCellColumns)) * kCellScale;
        const float v = (float) (4 * (index / kCellColumns)) * kCellScale;
        // The coordinates are warped twice: q displaces the lookup of r, and r displaces the final
        // one.
        const float q1 = fbm (u + 0.11f * t, v + -(0.07f * t) * 0.6f);
        const float q2 = fbm (u + 5.2f - 0.07f * t, v + 1.3f + 0.11f * t * 0.5f);
        const float px = u + 3.4f * q1, py = v + 3.4f * q2;
        const float r1 = fbm (px + 1.7f + 0.045f * t, py + 9.2f);
        const float r2 = fbm (px + 8.3f, py + 2.8f - 0.045f * t);
        field[(size_t) index] = fbm (u + 2.2f * r1, v + 2.2f * r2);
        grain[(size_t) index] = noise (0.55f * u - 0.03f * t, 0.55f * v + 31.7f + 0.02f * t);
    }
}

void GlassBezel::tone (float x, float* rgb)
{
    // For x = 0.425 the second segment is chosen with w = 0.5, giving (126, 128, 149) / 255.
    const int s = x <= kStops[1] ? 0 : x <= kStops[2] ? 1 : x <= kStops[3] ? 2 : 3;
    const float w = clamp01 ((x - kStops[s]) / (kStops[s + 1] - kStops[s]));
    for (int c = 0; c < 3; ++c)
        rgb[c] = (kColours[s][c] + w * (kColours[s + 1][c] - kColours[s][c])) / 255.0f;
}

void GlassBezel::shade()
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    for (const auto& cell : cells)
    {
        const int cx = cell.x / 4, cy = cell.y / 4, i = cy * kCellColumns + cx;
        const float fx = ((float) (cell.x - 4 * cx) + 0.5f) * 0.25f, fy = ((float) (cell.y - 4 * cy) + 0.5f) * 0.25f;
        const auto bilinear = [&] (const std::vector<float>& a)
        {
            return lerp (lerp (a[(size_t) i], a[(size_t) i + 1], fx),
                         lerp (a[(size_t) (i + kCellColumns)], a[(size_t) (i + kCellColumns + 1)], fx), fy);
        };
        const float h = 1.2f * bilinear (field), g = bilinear (grain);
        const float a = clamp01 ((g + 0.1f) / 0.35f), b = clamp01 ((g + 0.4f) * 2.0f);
        // On the top edge e is 0, so the seven samples coincide and, as the spectrum's columns sum
        // to 1, no colour fringe appears; elsewhere e runs from 0.4 to 1.
        const float e = cell.topEdge ? 0.0f : (0.5f * smooth (a) + 0.5f * cell.cornerWeight * smooth (b)) * 0.6f + 0.4f;
        const float span = e * kSpread;

        float v[7], mean = 0.0f;
        for (int k = 0; k < 7; ++k)
        {
            const float p = h + span * ((float) k / 6.0f - 0.5f);
            const float f = (p - floorOf (p)) * (float) kToneSize;
            const int j = (int) f;
            // A tiny negative p can round to a phase of exactly 1, making j equal kToneSize; n is
            // capped there, and that extra entry repeats entry 0.
            const int n = std::min (j, kToneSize - 1) + 1;
            v[k] = (toneTable[j] + (f - (float) j) * (toneTable[n] - toneTable[j])) * cell.light;
            mean += v[k];
        }
        mean /= 7.0f;
        float colour[3];
        tone (mean, colour);

        juce::uint8 bytes[3];
        for (int c = 0; c < 3; ++c)
        {
            float sum = 0.0f;
            for (int k = 0; k < 7; ++k)
                sum += v[k] * spectrum[k][c];
            // Only a channel's departure from the mean is amplified; the mean itself goes through
            // the palette.
            const float value = (sum - mean) * kColourGain + colour[c];
            bytes[c] = (juce::uint8) juce::jlimit (0, 255, (int) (value * kBrightness * 255.0f + 0.5f));
        }
        // Alpha is 255, so the premultiplied PixelARGB takes the bytes as they are.
        reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (cell.x, cell.y))
            ->setARGB (255, bytes[0], bytes[1], bytes[2]);
    }
    ++shadeCount;
}

void GlassBezel::line (juce::Graphics& g, float inset, juce::Colour colour, float thickness)
{
    g.setColour (colour);
    // The radius shrinks with the inset, which keeps the corners concentric: inset 2 gives radius
    // 14, and from 16 on the corners are square.
    g.drawRoundedRectangle (inset, inset, (float) kWidth - 2.0f * inset, (float) kHeight - 2.0f * inset,
                            std::max (16.0f - inset, 0.0f), thickness);
}
