/*
 * Builds a stack of tinted images from one embedded picture and paints them stretched over the
 * component, with an emblem and halo that fade in with the "glow" property. prepareImages turns
 * the picture into float masks, and tint turns each mask into a coloured image; until it has run,
 * paint finds no valid image and draws nothing. Mouse input is limited to a diamond, and a click
 * there calls onClick.
 */
#include "ui/BrandBadge.h"
#include <cmath>
#include "BinaryData.h"

namespace
{
constexpr int kSize = BrandBadge::kMaskSize;
constexpr int kBlurRadius = 21, kBlurPasses = 3;
constexpr float kGlowThreshold = 0.002f, kHaloOpacity = 0.55f;

// The emblem's area in the picture taken as 170 x 170 units: a diamond, cut by two thin horizontal lines.
constexpr float kPictureUnits = 170.0f;
constexpr float kCuts[2] = { 77.11f, 94.085f };

struct LayerSpec
{
    bool light; // the light mask, else the shape mask
    juce::uint32 colour;
    // Vertical shift in the component's own units, positive downwards; paint applies it after
    // scaling, so it doesn't grow with the badge.
    float offset;
};
// Embossed: a faint light edge below and a dark edge above the near-black shape, then the emblem in dark grey.
constexpr LayerSpec kLayers[] = {
    { false, 0x12ffffff, 0.7f }, { false, 0x73000000, -0.5f }, { false, 0xff0e0e0e, 0.0f },
    { true, 0x99000000, 0.8f },  { true, 0x21ffffff, -0.5f },  { true, 0xff2f2f2f, 0.0f },
};
constexpr juce::uint32 kEmblem = 0xebdddddd;

// Box blur of one line in place, with a running sum so the cost per pixel doesn't depend on the
// radius. A stride of 1 walks a row and kSize a column; scratch must hold kSize floats. Reads past
// either end repeat the edge value.
void blurLine (float* data, int stride, float* scratch)
{
    constexpr int window = 2 * kBlurRadius + 1;
    const auto at = [&] (int i) { return data[juce::jlimit (0, kSize - 1, i) * stride]; };
    float sum = 0.0f;
    for (int i = -kBlurRadius; i <= kBlurRadius; ++i)
        sum += at (i);
    for (int i = 0; i < kSize; ++i)
    {
        scratch[i] = sum / (float) window;
        // Slides the window on by one: at i = 0 it adds index 22 and drops index -21, which clamps
        // to 0.
        sum += at (i + kBlurRadius + 1) - at (i - kBlurRadius);
    }
    // Written back only now, because the running sum still needs the unblurred values.
    for (int i = 0; i < kSize; ++i)
        data[i * stride] = scratch[i];
}
} // namespace

juce::Image BrandBadge::tint (const std::vector<float>& mask, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, kSize, kSize, true);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    for (int row = 0; row < kSize; ++row)
        for (int column = 0; column < kSize; ++column)
        {
            // The mask scales the colour's own alpha: 0.5 of 0x99 (153) is 76.5, which rounds to
            // the even 76.
            const auto a = (int) std::min (
                std::nearbyint (mask[(size_t) (row * kSize + column)] * (float) colour.getAlpha()), 255.0f);
            auto* pixel = reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (column, row));
            if (a <= 0)
            {
                pixel->setARGB (0, 0, 0, 0);
                continue;
            }
            pixel->setARGB ((juce::uint8) a, colour.getRed(), colour.getGreen(), colour.getBlue());
            // PixelARGB data in a juce::Image is premultiplied, so the colour channels are scaled
            // by the alpha just stored.
            pixel->premultiply();
        }
    return image;
}

// Repeated box passes along rows and columns come close to a Gaussian blur.
void BrandBadge::blur (std::vector<float>& mask)
{
    std::vector<float> scratch ((size_t) kSize);
    for (int pass = 0; pass < kBlurPasses; ++pass)
    {
        for (int row = 0; row < kSize; ++row)
            blurLine (mask.data() + row * kSize, 1, scratch.data());
        for (int column = 0; column < kSize; ++column)
            blurLine (mask.data() + column, kSize, scratch.data());
    }
}

void BrandBadge::prepareImages()
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
    const auto picture = juce::ImageCache::getFromMemory (BinaryData::orvanebadge2048_png,
                                                          BinaryData::orvanebadge2048_pngSize)
                             .rescaled (kSize, kSize, juce::Graphics::highResamplingQuality);
    if (! picture.isValid())
        return; // no badge rather than a broken one

    std::vector<float> shape ((size_t) (kSize * kSize)), light (shape.size());
    {
        const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readOnly);
        for (int row = 0; row < kSize; ++row)
            for (int column = 0; column < kSize; ++column)
            {
                const auto colour = pixels.getPixelColour (column, row);
                const float alpha = colour.getFloatAlpha();
                const size_t i = (size_t) (row * kSize + column);
                shape[i] = alpha;
                // Stretches red from 0.043..0.902 to 0..1, so 0.4725 gives 0.5. Multiplying by
                // alpha keeps the light mask within the shape mask.
                light[i] = alpha * juce::jlimit (0.0f, 1.0f, (colour.getFloatRed() - 0.043f) / 0.859f);
            }
    }
    // Makes a repeated call replace the layers instead of adding to them. Their order in kLayers
    // is the painting order, bottom first.
    layers.clear();
    for (const auto& spec : kLayers)
        layers.emplace_back (tint (spec.light ? light : shape, juce::Colour (spec.colour)), spec.offset);

    std::vector<float> emblem (shape.size(), 0.0f);
    for (int row = 0; row < kSize; ++row)
    {
        // The pixel's centre in picture units, the scale that kCuts and the diamond below use.
        const float v = ((float) row + 0.5f) * kPictureUnits / (float) kSize;
        if (std::abs (v - kCuts[0]) < 0.6f || std::abs (v - kCuts[1]) < 0.6f)
            continue;
        for (int column = 0; column < kSize; ++column)
        {
            const float u = ((float) column + 0.5f) * kPictureUnits / (float) kSize;
            // The diamond reaches 60 units from the centre at 85, but its side tips are cut off at
            // 40 and 130: at v = 85, u = 130 is in and u = 140 is out.
            if (u >= 40.0f && u <= 130.0f && std::abs (u - 85.0f) + std::abs (v - 85.0f) <= 60.0f)
                emblem[(size_t) (row * kSize + column)] = light[(size_t) (row * kSize + column)];
        }
    }
    emblemImage = tint (emblem, juce::Colour (kEmblem));
    // Blurs in place, so the sharp emblemImage has to be made before this.
    blur (emblem);
    glowImage = tint (emblem, juce::Colour (kEmblem));
}

bool BrandBadge::hitTest (int x, int y)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // At 100 x 100, the point (75, 25) gives 25 + 25 = 50 and is a hit, while (80, 20) gives 60
    // and is not.
    return std::abs ((float) x - w / 2.0f) + std::abs ((float) y - h / 2.0f) <= w / 2.0f;
}

void BrandBadge::mouseUp (const juce::MouseEvent& e)
{
    if (! e.mouseWasDraggedSinceMouseDown() && onClick)
        onClick();
}

void BrandBadge::paint (juce::Graphics& g)
{
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // Layer strength is already in each image's alpha, so they are drawn at full opacity.
    g.setOpacity (1.0f);
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto fitted = [w, h] (const juce::Image& image, float offset)
    {
        return juce::AffineTransform::scale (w / (float) image.getWidth(), h / (float) image.getHeight())
            .translated (0.0f, offset);
    };
    for (const auto& [image, offset] : layers)
        if (image.isValid())
            g.drawImageTransformed (image, fitted (image, offset));

    const float glow = (float) (double) getProperties().getWithDefault ("glow", 0.0);
    if (glow <= kGlowThreshold)
        return;
    // Smoothstep easing: 0.25 becomes about 0.156, while 0, 0.5 and 1 stay put. The halo uses the
    // square, so it lags behind the emblem: at 0.5 its opacity is 0.55 * 0.25, about 0.14.
    const float s = glow * glow * (3.0f - 2.0f * glow);
    if (glowImage.isValid())
    {
        g.setOpacity (kHaloOpacity * s * s);
        g.drawImageTransformed (glowImage, fitted (glowImage, 0.0f));
    }
    if (emblemImage.isValid())
    {
        g.setOpacity (s);
        g.drawImageTransformed (emblemImage, fitted (emblemImage, 0.0f));
    }
    g.setOpacity (1.0f);
}
