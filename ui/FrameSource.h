#pragma once
#include <functional>
#include <memory>
#include <juce_gui_basics/juce_gui_basics.h>

// Where the editor's per-frame animation gets its frames from. In a host the display drives it
// (VBlankFrameSource, a timer at the display's rate under X); tests and the snapshot drive it by hand
// (ManualFrameSource), so every frame's time step is theirs to choose.
//
// Each frame calls back with the frame's time in milliseconds; the animation takes its time step from the
// difference, so a hand-driven source also drives the animation's clock.
class FrameSource
{
public:
    using Callback = std::function<void (double frameMs)>;

    virtual ~FrameSource() = default;
    // Starts delivering frames for this component (message thread); called once.
    virtual void start (juce::Component& owner, Callback onFrame) = 0;
};

// Frames from the display that shows the owner, with the high-resolution counter's time.
class VBlankFrameSource final : public FrameSource
{
public:
    void start (juce::Component& owner, Callback onFrame) override;

private:
    std::unique_ptr<juce::VBlankAttachment> attachment;
};

// Frames on demand: tick(dt) advances this source's own clock by dt seconds and delivers one frame.
class ManualFrameSource final : public FrameSource
{
public:
    void start (juce::Component&, Callback onFrame) override { callback = std::move (onFrame); }

    void tick (double dtSeconds)
    {
        nowMs += dtSeconds * 1000.0;
        if (callback)
            callback (nowMs);
    }

    double now() const { return nowMs; }

private:
    Callback callback;
    double nowMs = 1000.0; // any start will do; the animation only takes differences
};
