// draw-artwork: draws the editor's two embedded pictures, the brushed-metal texture behind the window (noise from
// a fixed seed) and the maker's diamond badge (pure geometry), so every run writes the same bytes.
//
// usage: draw-artwork OUT_FOLDER   (writes large_metal.jpg and orvane-badge-2048.png into it)
//
// The badge follows the rules the editor's badge preparation reads from it: alpha is the diamond, red marks the
// light parts (red 0.043 and below is dark, 0.902 and above fully lit), and the emblem lies inside the central
// diamond of the picture taken as 170 x 170 units (|u - 85| + |v - 85| <= 60, 40 <= u <= 130) with two thin
// horizontal cuts at v = 77.11 and v = 94.085, where the emblem's glow is cut as well.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace
{
constexpr std::uint64_t kSeed = 0x4b454c564f415254ull; // fixed: the pictures never change between runs

// splitmix64: a small, well-mixed generator whose sequence is the same on every machine.
struct Random
{
    std::uint64_t state;
    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // -1 .. 1
    double uniform() { return (double) (next() >> 11) * (2.0 / 9007199254740992.0) - 1.0; }
};

std::uint8_t toByte (double v) { return (std::uint8_t) std::lround (std::clamp (v, 0.0, 255.0)); }

//==============================================================================
// Brushed metal: fine noise smeared along the rows (the brush strokes), a little variation between rows, a slow
// diagonal sheen; dark and low in contrast, as the editor lays it over its background at 20 % opacity.
constexpr int kMetalWidth = 1920, kMetalHeight = 1280;
constexpr int kStrokeLength = 61; // the horizontal smear, in pixels
constexpr int kJpegQuality = 88;

void boxBlurRow (std::vector<double>& row, int window)
{
    const int n = (int) row.size(), half = window / 2;
    std::vector<double> out (row.size());
    double sum = 0.0;
    for (int i = -half; i <= half; ++i)
        sum += row[(size_t) std::clamp (i, 0, n - 1)];
    for (int x = 0; x < n; ++x)
    {
        out[(size_t) x] = sum / window;
        sum += row[(size_t) std::clamp (x + half + 1, 0, n - 1)] - row[(size_t) std::clamp (x - half, 0, n - 1)];
    }
    row.swap (out);
}

std::vector<std::uint8_t> drawMetal()
{
    Random random { kSeed };
    std::vector<double> rowTone (kMetalHeight);
    for (auto& t : rowTone)
        t = random.uniform();

    std::vector<std::uint8_t> rgb ((size_t) kMetalWidth * kMetalHeight * 3);
    std::vector<double> streak (kMetalWidth), grain (kMetalWidth);
    for (int y = 0; y < kMetalHeight; ++y)
    {
        for (int x = 0; x < kMetalWidth; ++x)
        {
            streak[(size_t) x] = random.uniform();
            grain[(size_t) x] = random.uniform();
        }
        boxBlurRow (streak, kStrokeLength);
        boxBlurRow (streak, kStrokeLength);
        boxBlurRow (grain, 5);

        const double tone = 0.5 * rowTone[(size_t) y] + 0.25 * (rowTone[(size_t) std::max (y - 1, 0)] +
                                                                rowTone[(size_t) std::min (y + 1, kMetalHeight - 1)]);
        for (int x = 0; x < kMetalWidth; ++x)
        {
            const double sheen = 10.0 * std::exp (-std::pow (
                                            ((double) x / kMetalWidth + (double) y / kMetalHeight - 0.7) / 0.45, 2.0));
            const double v = 52.0 + sheen + 160.0 * streak[(size_t) x] + 5.0 * grain[(size_t) x] + 3.0 * tone;
            auto* p = &rgb[((size_t) y * kMetalWidth + (size_t) x) * 3];
            p[0] = toByte (v * 0.97);
            p[1] = toByte (v * 0.99);
            p[2] = toByte (v * 1.03);
        }
    }
    return rgb;
}

bool writeProgressiveJpeg (const std::string& path, const std::vector<std::uint8_t>& rgb, int width, int height)
{
    FILE* file = std::fopen (path.c_str(), "wb");
    if (file == nullptr)
        return false;
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error (&errors);
    jpeg_create_compress (&info);
    jpeg_stdio_dest (&info, file);
    info.image_width = (JDIMENSION) width;
    info.image_height = (JDIMENSION) height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults (&info);
    jpeg_set_quality (&info, kJpegQuality, TRUE);
    jpeg_simple_progression (&info);
    jpeg_start_compress (&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        auto* row = const_cast<JSAMPROW> (&rgb[(size_t) info.next_scanline * (size_t) width * 3]);
        jpeg_write_scanlines (&info, &row, 1);
    }
    jpeg_finish_compress (&info);
    jpeg_destroy_compress (&info);
    return std::fclose (file) == 0;
}

//==============================================================================
// The badge. Shapes are measured in the 170-unit space of the badge preparation; edges are anti-aliased from
// their signed distance in pixels (a diamond's distance is its L1 distance over the square root of two).
constexpr int kBadgeSize = 2048;
constexpr double kUnit = kBadgeSize / 170.0; // pixels per badge unit
constexpr double kCentre = 85.0;
constexpr double kBadgeRadius = 84.0;                // the diamond's half diagonal
constexpr double kRimOuter = 76.0, kRimInner = 72.0; // a thin lit rim inside the edge, outside the emblem
constexpr double kEmblemOuter = 52.0, kEmblemInner = 34.0, kEmblemCore = 15.0;
constexpr double kCutRows[] = { 77.11, 94.085 };
constexpr double kCutHalfHeight = 1.1; // wider than the preparation's 0.6, so its cut rows fall in the art's gaps
constexpr double kEmblemLeft = 40.0, kEmblemRight = 130.0;

// Coverage 0..1 of a shape from its signed distance in badge units (negative inside).
double cover (double distanceUnits) { return std::clamp (0.5 - distanceUnits * kUnit, 0.0, 1.0); }

double diamondDistance (double u, double v, double radius)
{
    return (std::abs (u - kCentre) + std::abs (v - kCentre) - radius) / std::sqrt (2.0);
}

// Lit parts: the rim, and the emblem (a diamond ring round a small diamond, its side tips cut off at the emblem's
// bounds), less the two cuts.
double lightCoverage (double u, double v)
{
    const double rim = std::max (diamondDistance (u, v, kRimOuter), -diamondDistance (u, v, kRimInner));
    const double ring = std::max (diamondDistance (u, v, kEmblemOuter), -diamondDistance (u, v, kEmblemInner));
    const double core = diamondDistance (u, v, kEmblemCore);
    double emblem = std::min (ring, core);
    emblem = std::max (emblem, std::max (kEmblemLeft - u, u - kEmblemRight));
    for (const double row : kCutRows)
        emblem = std::max (emblem, kCutHalfHeight - std::abs (v - row));
    return std::max (cover (rim), cover (emblem));
}

std::vector<std::uint8_t> drawBadge()
{
    std::vector<std::uint8_t> rgba ((size_t) kBadgeSize * kBadgeSize * 4);
    for (int y = 0; y < kBadgeSize; ++y)
        for (int x = 0; x < kBadgeSize; ++x)
        {
            const double u = (x + 0.5) / kUnit, v = (y + 0.5) / kUnit;
            const double shape = cover (diamondDistance (u, v, kBadgeRadius));
            const double light = lightCoverage (u, v);
            auto* p = &rgba[((size_t) y * kBadgeSize + (size_t) x) * 4];
            p[0] = toByte (6.0 + light * 230.0);
            p[1] = toByte (8.0 + light * 226.0);
            p[2] = toByte (10.0 + light * 218.0);
            p[3] = toByte (255.0 * shape);
        }
    return rgba;
}

bool writePng (const std::string& path, const std::vector<std::uint8_t>& rgba, int size)
{
    FILE* file = std::fopen (path.c_str(), "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct (png);
    if (png == nullptr || info == nullptr || setjmp (png_jmpbuf (png)))
    {
        png_destroy_write_struct (&png, &info);
        std::fclose (file);
        return false;
    }
    png_init_io (png, file);
    png_set_compression_level (png, 9);
    png_set_IHDR (png, info, (png_uint_32) size, (png_uint_32) size, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                  PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info (png, info);
    for (int y = 0; y < size; ++y)
        png_write_row (png, &rgba[(size_t) y * (size_t) size * 4]);
    png_write_end (png, nullptr);
    png_destroy_write_struct (&png, &info);
    return std::fclose (file) == 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: draw-artwork OUT_FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    if (! writeProgressiveJpeg (folder + "/large_metal.jpg", drawMetal(), kMetalWidth, kMetalHeight) ||
        ! writePng (folder + "/orvane-badge-2048.png", drawBadge(), kBadgeSize))
    {
        std::fprintf (stderr, "draw-artwork: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
