#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

// Kelvo's look and feel: the one place where the editor's colours, fonts and recurring drawings live.
//
// The editor owns one instance and installs it on itself and its content. Framework buttons, knobs and labels
// carry no painting code of their own: a text button's component ID picks its style, and component properties
// carry live state ("hover", "lockLit", "lockBreath", "lockLo", "lockHi", "lockNow", "word", "bipolar",
// "fromEnd", "light", "glyph") into the overrides below.
//
// Definitions by concern: OrvaneLookAndFeel.cpp (colour table, typefaces, fonts, text measures),
// OrvaneDrawing.cpp (the static drawing helpers), OrvaneStyles.cpp (the overrides and component-ID styles).
class OrvaneLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // The recurring palette (ARGB). Views name these instead of writing the numbers again.
    struct Palette
    {
        static constexpr juce::uint32 teal = 0xff3aaebf;      // on, selected, solo
        static constexpr juce::uint32 tealLight = 0xff67c0cd; // teal under the pointer
        static constexpr juce::uint32 amber = 0xffffa000;     // parameter locks
        static constexpr juce::uint32 cream = 0xffe8d4a8;     // values, readouts
        static constexpr juce::uint32 red = 0xffff3d5a;       // deleting, the master's faders
        static constexpr juce::uint32 text = 0xffdddddd;
        static constexpr juce::uint32 textBright = 0xffececec;
        static constexpr juce::uint32 card = 0xff151515;      // card and popup background
        static constexpr juce::uint32 cardOutline = 0x17ffffff;
        static constexpr juce::uint32 labelRest = 0xd1dddddd; // a knob's label at rest
        static constexpr juce::uint32 labelLive = 0xffedddbc; // a knob's label while it moves
    };
    // The framework's default knob sweep, which the lock ring assumes: 1.2 pi to 2.8 pi.
    static constexpr float kSweepStart = 1.2f * juce::MathConstants<float>::pi;
    static constexpr float kSweepEnd = 2.8f * juce::MathConstants<float>::pi;
    static constexpr float kSweepLength = 1.6f * juce::MathConstants<float>::pi;

    // The eased hover amount (0 to 1) the editor's animation keeps in a component's "hover" property, or, where it
    // keeps none, whether the pointer is over the component.
    static float hoverOf (const juce::Component& c);

    OrvaneLookAndFeel();

    //==============================================================================
    // Typefaces shared by every editor in the process: each editor creates them afresh, the last processor to go
    // releases them. A font made from a slot keeps its own reference, so replacing a slot never breaks it.
    static juce::Typeface::Ptr s_rubik;
    static juce::Typeface::Ptr s_rubikItalic;
    static juce::Typeface::Ptr s_rubikBold;
    static juce::Typeface::Ptr s_titleFont;
    static juce::Typeface::Ptr s_geist;

    // Makes the five typefaces from the embedded font files, replacing whatever the slots held.
    static void createSharedTypefaces();
    static void releaseSharedTypefaces();

    // Font factories every view calls instead of building fonts by name; each falls back to a font by name
    // while its slot is empty.
    static juce::Font rubikFont (float height);
    static juce::Font rubikBoldFont (float height);
    static juce::Font geistFont (float height);

    //==============================================================================
    // Text measures. textWidth is the one width of a text the editor knows: the width of the glyph bounds of the
    // text laid out on one line (whitespace included). Every width a view measures goes through it.
    static float textWidth (const juce::Font& font, const juce::String& text);
    // The text cut to fit maxWidth, ending in an ellipsis when cut; at least one character stays.
    static juce::String fitText (const juce::Font& font, const juce::String& text, float maxWidth);
    // Size in whole pixels (x and y are 0) of a hover tip card holding these lines.
    static juce::Rectangle<int> tipSize (const juce::StringArray& lines);
    // Colour of a slice lane: 0 kick (cream), 1 snare (amber), any other hat (teal).
    static juce::Colour laneColour (int lane);

    // A colour with its alpha set to round(255 x amount), amount clamped to 0..1 first.
    static juce::Colour withAlphaAmount (juce::Colour colour, float amount);

    //==============================================================================
    // Drawing helpers (OrvaneDrawing.cpp). Angles are radians clockwise from 12 o'clock.
    static void drawKnob (juce::Graphics& g, float x, float y, float width, float height, float proportion,
                          float startAngle, float endAngle, float origin, float hover, juce::Colour colour,
                          bool fromEnd, float lockLit, bool light, float lockBreath);
    static void drawKnobBody (juce::Graphics& g, float cx, float cy, float radius, float hover, bool light);
    static void drawLockRing (juce::Graphics& g, float cx, float cy, float radius, float lo, float hi, float now);
    static void drawWordReadout (juce::Graphics& g, float height, const juce::String& text, float alpha);
    static void drawCardSectionLabel (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text);
    static void drawCardRow (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, float hover,
                             bool selected, bool enabled, float rightReserve);
    static void drawCardLink (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, float hover,
                              juce::Justification justification);
    // Appends a recessed panel outline: 6 px top corners, wide bottom corners.
    static void insetShape (juce::Path& path, juce::Rectangle<float> area);
    // The mode panel's outline shrunk by inset; it reaches left to split when the drawer opens.
    static juce::Path modeShapePath (float split, juce::Rectangle<float> area, float bottom, float lowerBottom,
                                     float inset);
    // A recessed display: dark fill, inner shadows, rim and highlight.
    static void drawScreen (juce::Graphics& g, const juce::Path& shape, const juce::Path& rim,
                            juce::Rectangle<float> area, const juce::Path* highlight);

    //==============================================================================
    // Overrides (OrvaneStyles.cpp)
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;
};
