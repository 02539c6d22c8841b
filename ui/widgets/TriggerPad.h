#pragma once
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// The Audition pad that plays the selected track: a small knob over the word AUDITION with a red dot that
// flashes on every press. A press plays, the release lets held voices go; a release the host swallowed is
// caught by the pad's own 16 ms tick once no button is down.
class TriggerPad : public juce::Component,
                   private juce::Timer
{
public:
    static constexpr int kTickMs = 16;
    static constexpr float kFlashDecay = 0.88f, kFlashFloor = 0.01f;

    std::function<void()> onPress;
    std::function<void()> onRelease;
    float flash = 0.0f; // 0..1, decays after a press
    bool held = false;  // a press whose release has not been seen
    // Whether a mouse button is down anywhere; tests drive it.
    std::function<bool()> mouseButtonsHeld = []
    { return juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown(); };

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    // One tick of the flash and of the lost-release check, as the timer runs it.
    void tick() { timerCallback(); }
    bool ticking() const { return isTimerRunning(); }

private:
    void release();
    void timerCallback() override;
};
