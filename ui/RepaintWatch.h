#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

// Counts the repaints asked of a component and of everything inside it, and lets each one through: installed
// as the editor's cached image, it paints the editor exactly as if it were not there. The animation reads the
// count to tell a window at rest (nothing asked to be drawn) from one that moves.
class RepaintWatch final : public juce::CachedComponentImage
{
public:
    explicit RepaintWatch (juce::Component& watched) : component (watched) {}

    // The watch installed on c, or null when c has none (something else took its place).
    static const RepaintWatch* of (const juce::Component& c)
    {
        return dynamic_cast<const RepaintWatch*> (c.getCachedComponentImage());
    }

    juce::uint64 count() const { return repaints; }

    void paint (juce::Graphics& g) override { component.paintEntireComponent (g, false); }
    bool invalidateAll() override
    {
        ++repaints;
        return true;
    }
    bool invalidate (const juce::Rectangle<int>&) override
    {
        ++repaints;
        return true;
    }
    void releaseResources() override {}

private:
    juce::Component& component;
    juce::uint64 repaints = 0;
};
