#pragma once
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/widgets/HoverTracker.h"

// The small question box over the sample editor: whether to slice the track's sound (followed by a short
// CALCULATING pause), whether to leave slice mode, and whether a dropped file replaces the track's sound. The
// editor opens it and decides what each answer does through the three callbacks; the prompt only closes itself.
class SlicePrompt : public juce::Component,
                    public juce::Timer
{
public:
    enum Kind
    {
        hidden = 0,
        generate = 1,
        calculating = 2,
        leave = 3,
        replace = 4
    };

    static constexpr int kTickMs = 33;
    static constexpr double kPhaseStep = 1.0 / 30.0;   // seconds the timer adds per tick
    static constexpr double kCalculatingSeconds = 2.0; // sixty ticks

    SlicePrompt();

    std::function<void (int track)> onGenerateSlices;
    std::function<void (int track)> onLeaveSliceMode;
    std::function<void (int track)> onReplaceSample;

    juce::String detail;    // the replace question's second line, written by the drop
    bool sliceHint = false; // the replace question also points at BARS (the track is in slice mode)
    int track = -1;         // the track the question is about, -1 while hidden
    int kind = hidden;
    int hover = -1;     // button under the pointer: 0 the first, 1 the second, -1 none
    double phase = 0.0; // seconds since the question was shown

    // Sets the question and starts the timer. Shown at once unless showNow is false (the editor shows it when
    // the effects drawer has closed); a shown prompt comes to the front with the keyboard focus.
    void open (int newKind, int forTrack, bool showNow = true);
    void close();
    bool isOpen() const { return kind != hidden; }

    // Geometry in the prompt's own coordinates, shared by painting and hit tests.
    juce::Rectangle<int> box() const;
    juce::Rectangle<int> button (int index) const; // empty for a kind without buttons
    bool showsHint() const { return kind == generate || (kind == replace && sliceHint); }

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void timerCallback() override;

private:
    HoverTracker<int> hoverTracker { *this, hover, -1, [this] (juce::Point<float> p) { return buttonAt (p); } };

    bool hasButtons() const { return kind == generate || kind == leave || kind == replace; }
    juce::String title() const;
    juce::String secondLine() const;
    juce::String buttonLabel (int index) const;
    int buttonAt (juce::Point<float> position) const;
    void startCalculating();
    // Closes and fires the answer of the first button of a leave or replace question.
    void answer();

    void paintHint (juce::Graphics& g, juce::Rectangle<float> panel, juce::Colour accent) const;
    void paintButtons (juce::Graphics& g, juce::Colour accent) const;
};
