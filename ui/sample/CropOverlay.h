#pragma once
#include <functional>
#include <vector>
#include <juce_gui_basics/juce_gui_basics.h>

// The 30-second crop chooser over the whole design for a long sample: an overview of the file with a box
// marking the window to keep, dragged along the strip, ADD TO and CANCEL. The editor fills it in, previews
// the window after every placement (onChange) and loads it on ADD TO or Return (onConfirm); CANCEL or
// Escape skips the file (onCancel). While lows is empty the file is still being read.
class CropOverlay : public juce::Component
{
public:
    CropOverlay();
    ~CropOverlay() override;

    std::function<void (double startSeconds)> onChange;
    std::function<void (double startSeconds)> onConfirm;
    std::function<void()> onCancel;

    juce::String title;     // the file's name without extension, upper-cased
    juce::String slotTitle; // the track the window loads into
    std::vector<float> lows, highs;
    double seconds = 0.0; // the file's length
    double start = 0.0;   // the window's start, 0 .. max(seconds - 30, 0)
    bool dragging = false;
    float grabOffset = 0.0f;
    int hover = 0; // 0 none, 1 ADD TO, 2 CANCEL

    static constexpr double kWindowSeconds = 30.0;

    // The fixed layout, in the overlay's own coordinates.
    static juce::Rectangle<float> card() { return { 40, 148, 520, 224 }; }
    static juce::Rectangle<float> strip() { return { 60, 208, 480, 92 }; }
    static juce::Rectangle<float> addButton() { return { 420, 326, 120, 26 }; }
    static juce::Rectangle<float> cancelLink() { return { 332, 326, 76, 26 }; }
    // The window box's width and left edge as drawn.
    float boxWidth() const;
    float boxLeft() const;
    // Empties the overview and ends a drag (the overlay is being closed).
    void clear();
    // A time as the overlay writes it: 2 decimals below 10 seconds, 1 from there on.
    static juce::String timeText (double seconds);

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    int keyAt (juce::Point<float> p) const;
    void dragTo (float x);
};
