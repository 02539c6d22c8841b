#pragma once
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// The waveform editor of the selected track's sound: trim, loop, envelopes, slices. Stand-in: the fields the
// editor and its animation write or read, and every callback with its final signature; the view itself comes
// with the sample editor.
class SampleEditor : public juce::Component
{
public:
    // Written by the editor's layout
    bool covered = false;   // a drawer lies over it: hover, drag and press state dropped
    bool expanded = false;

    // The trim shown and dragged, and the REV state (handles mirrored while reversed)
    float trimStart = 0.0f, trimEnd = 1.0f;
    bool reversed = false;
    int dragHandle = -1, hoverHandle = -1;  // 0 left, 1 right, -1 none

    // Written by the animation
    float lockLit = 0.0f, lockBreath = 1.0f;
    float envelopeFocus = 0.0f;
    float resynthShade = 0.0f;
    float drawerShade = 1.0f;
    float sensLine = 0.0f, sensAmount = 0.0f;
    float handleGlow[2] = {};

    std::function<float()> getPlayhead;  // 0..1 in the sounding sample, negative when nothing sounds
    std::function<void()> onTrimStart;
    std::function<void (int handle, float start, float end)> onTrim;
    std::function<void()> onTrimEnd;
    std::function<void()> onClick;
    std::function<void()> onLocate;
    std::function<void (float start)> onScroll;
    std::function<void (float factor, float anchor)> onZoom;
    std::function<void (int slice)> onPickSlice;
    std::function<void()> onSlicesEdited;
    std::function<void (int slice)> onAuditionSlice;
    std::function<void (int slice, juce::Point<int> screenPos, int dropped)> onSliceDrag;
    std::function<void (float start, float end)> onLoop;
    std::function<bool()> interceptClick;  // asked first on every press; true consumes it
};
