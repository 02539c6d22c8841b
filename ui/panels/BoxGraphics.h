#pragma once
#include <juce_gui_basics/juce_gui_basics.h>
#include <vector>

#include "processor/EqSettings.h"

// What the sound panels' graphs share: the drawn response of an EQ and of a band-pass tone shape, the positions
// of their handles, the EQ's hit test and drag rule, the painters of both graphs and their handles, one graph ink
// and the frequency label. Graphs span 20 Hz to 20 kHz on a logarithmic axis; an EQ graph's level axis spans
// +range dB at the top to -range dB at the bottom, a tone graph's 0 dB at the top to -24 dB at the bottom.
// Message thread only; nothing here owns processor state.
namespace boxgfx
{
// The graphs' span, and an EQ bell's Q: the factor one wheel notch moves it by, and its least.
constexpr float kLowestHz = 20.0f, kHighestHz = 20000.0f;
constexpr float kQStep = 1.15f, kMinQ = 0.3f;

// Handle keys of an EQ graph, and the key of its background (a press there adds a bell).
enum EqKey
{
    kLowCut = 0,
    kHighCut = 1,
    kBell1 = 2,
    kBell2 = 3,
    kEqBackground = 9
};
// Keys of a tone graph: its edges share the EQ's cut keys; its body is 24.
constexpr int kToneLow = 0, kToneHigh = 1, kToneBody = 24;

// One handle of an EQ graph in pixels.
struct EqBall
{
    int key = 0;
    float x = 0.0f, y = 0.0f;
};

// One handle to draw.
struct Ball
{
    juce::Point<float> centre;
    float radius = 2.5f;
    bool hot = false;
};

// The frequency at a horizontal position of a graph area (20 Hz left of it, 20 kHz right of it) and back.
float frequencyAt (juce::Rectangle<float> area, float px);
float xOfFrequency (juce::Rectangle<float> area, float hz);
// The vertical position of a level on an EQ graph of this range, and on a tone graph.
float eqLevelY (juce::Rectangle<float> area, float db, float range);
float toneLevelY (juce::Rectangle<float> area, float db);

// The colour with an alpha factor as the panels apply it: 0 at or below 0, opaque at or above 1.
juce::Colour withAlphaFactor (juce::Colour colour, float alpha);

// Every field of one EQ record but its version into another.
void copyEq (const EqSettings& from, EqSettings& to);

// The drawn EQ magnitude in dB at f: the two cuts and up to two bells, always at 48 kHz.
float eqResponseDb (float hz, const EqSettings& eq);
// The band-pass tone shape in dB at f; gentle cuts at 24 dB per decade, else 48.
float toneShapeDb (float hz, float lowHz, float highHz, bool gentle);

// The handles in the order low cut, high cut, bell 1, bell 2 (bells up to the bell count).
std::vector<EqBall> eqBalls (const EqSettings& eq, juce::Rectangle<float> area, float range);
// The key under a point: a bell within 8 px first, then a cut handle, then the background (the area grown by 4 px,
// left and top edges included), else -1.
int eqHover (const EqSettings& eq, juce::Rectangle<float> area, float x, float y, float range);
// Moves one handle to a point on the master's +/-6 dB scale and bumps the version.
void eqDragTo (EqSettings& eq, juce::Rectangle<float> area, int key, float x, float y);

// The one graph ink, 0xffdddddd until a painter sets another for its own duration.
juce::Colour& graphInkRef();
// The graph ink and white at an alpha byte, and at an alpha factor as withAlphaFactor applies it.
juce::Colour ink (int alphaByte);
juce::Colour white (int alphaByte);
juce::Colour inkFaded (float alpha);
juce::Colour whiteFaded (float alpha);
// A caption or readout in one colour, and a value as a whole number.
void text (juce::Graphics& g, const juce::String& s, juce::Rectangle<float> area, juce::Colour colour,
           juce::Justification justification = juce::Justification::centredLeft);
juce::String wholeNumber (float v);
class ScopedGraphInk
{
public:
    explicit ScopedGraphInk (juce::Colour ink);
    ~ScopedGraphInk();
    ScopedGraphInk (const ScopedGraphInk&) = delete;
    ScopedGraphInk& operator= (const ScopedGraphInk&) = delete;

private:
    juce::Colour previous;
};

void drawBall (juce::Graphics& g, const Ball& ball, float alpha);
// A whole EQ graph: plate, grid, spectrum (columns may be null), 0 dB line, response, handles and labels.
void paintEqGraph (juce::Graphics& g, const EqSettings& eq, juce::Rectangle<float> area, int hoverKey, int dragKey,
                   float fade, float range, const std::vector<float>* columns);
// A whole band-pass graph: plate, grid, shape, its two handles.
void paintToneGraph (juce::Graphics& g, juce::Rectangle<float> area, float lowHz, float highHz, int hoverKey,
                     int dragKey, bool gentle);

// A frequency as the panels print it: whole Hz up to 999 (850), then kHz with one decimal and a trailing ".0"
// dropped (1.2k, 2k), and whole kHz from 9950 Hz (10k).
juce::String hzText (float hz);
} // namespace boxgfx
