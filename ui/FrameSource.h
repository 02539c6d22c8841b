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
//
// A window at rest needs no frame per display refresh: the animation slows its source to a doze, a few frames
// a second, enough to notice a change made from outside (the host, the audio thread) and wake up.
class FrameSource
{
public:
    using Callback = std::function<void (double frameMs)>;
    enum class Pace
    {
        display, // one frame per display refresh
        doze     // one frame every kDozeMs
    };
    static constexpr int kDozeMs = 100;

    virtual ~FrameSource() = default;
    // Starts delivering frames for this component (message thread), at the display's pace; called once.
    virtual void start (juce::Component& owner, Callback onFrame) = 0;
    virtual void setPace (Pace pace) = 0;
    virtual Pace getPace() const = 0;
};

// Frames from the display that shows the owner, with the high-resolution counter's time; dozing, from a timer.
class VBlankFrameSource final : public FrameSource,
                                private juce::Timer
{
public:
    ~VBlankFrameSource() override;
    void start (juce::Component& owner, Callback onFrame) override;
    void setPace (Pace pace) override;
    Pace getPace() const override { return pace; }

private:
    void timerCallback() override;
    void deliver();

    juce::Component* component = nullptr; // not owned
    Callback callback;
    Pace pace = Pace::display;
    std::unique_ptr<juce::VBlankAttachment> attachment;
};

// Frames on demand: tick(dt) advances this source's own clock by dt seconds and delivers one frame, whatever
// the pace; the pace is only kept, for the tests to read what a display-driven source would do.
class ManualFrameSource final : public FrameSource
{
public:
    void start (juce::Component&, Callback onFrame) override { callback = std::move (onFrame); }
    void setPace (Pace p) override { pace = p; }
    Pace getPace() const override { return pace; }

    void tick (double dtSeconds)
    {
        nowMs += dtSeconds * 1000.0;
        if (callback)
            callback (nowMs);
    }

    double now() const { return nowMs; }

private:
    Callback callback;
    Pace pace = Pace::display;
    double nowMs = 1000.0; // any start will do; the animation only takes differences
};
