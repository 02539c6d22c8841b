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
        repaints = 0; // installing the image repaints the component once
    }
    ~RepaintProbe() { component.setCachedComponentImage (nullptr); }

    int count() const { return repaints; }
    void reset() { repaints = 0; }

private:
    struct Counter : juce::CachedComponentImage
    {
        explicit Counter (RepaintProbe& p) : probe (p) {}
        void paint (juce::Graphics& g) override { probe.component.paintEntireComponent (g, false); }
        bool invalidateAll() override
        {
            ++probe.repaints;
            return true;
        }
        bool invalidate (const juce::Rectangle<int>&) override
        {
            ++probe.repaints;
            return true;
        }
        void releaseResources() override {}
        RepaintProbe& probe;
    };

    juce::Component& component;
    int repaints = 0;
};
} // namespace kelvotest
