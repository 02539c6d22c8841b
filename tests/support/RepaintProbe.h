#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

namespace kelvotest
{
// Counts the repaints that reach a component: any repaint of it or of a visible descendant arrives at its cached
// image as an invalidation, with or without a window on screen. Installed for the probe's lifetime.
class RepaintProbe
{
public:
    explicit RepaintProbe (juce::Component& c) : component (c)
    {
        component.setCachedComponentImage (new Counter (*this));
        reset(); // installing the image repaints the component once
    }
    ~RepaintProbe() { component.setCachedComponentImage (nullptr); }

    int count() const { return repaints; }
    // The areas asked since the last reset, in the component's own pixels.
    const juce::RectangleList<int>& areas() const { return asked; }
    void reset()
    {
        repaints = 0;
        asked.clear();
    }

private:
    struct Counter : juce::CachedComponentImage
    {
        explicit Counter (RepaintProbe& p) : probe (p) {}
        void paint (juce::Graphics& g) override { probe.component.paintEntireComponent (g, false); }
        bool invalidateAll() override
        {
            ++probe.repaints;
            probe.asked.add (probe.component.getLocalBounds());
            return true;
        }
        bool invalidate (const juce::Rectangle<int>& area) override
        {
            ++probe.repaints;
            probe.asked.add (area);
            return true;
        }
        void releaseResources() override {}
        RepaintProbe& probe;
    };

    juce::Component& component;
    int repaints = 0;
    juce::RectangleList<int> asked;
};
} // namespace kelvotest
