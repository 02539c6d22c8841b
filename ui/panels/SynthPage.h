#pragma once
#include <functional>
#include <vector>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/widgets/HoverTracker.h"

// The drum synthesis page, laid over the sample editor while a page is open for a track. It owns no sound:
// every press goes out through a callback, and the editor's synthesis flow writes the state below and
// repaints. It draws nothing while closed (track -1).
class SynthPage : public juce::Component,
                  public juce::Timer
{
public:
    // One clickable area: "kind0".."kind5", "new", "vary", "preview", "save", "use", "cancel".
    struct Part
    {
        juce::String id;
        juce::Rectangle<float> area;
        juce::String label;
    };

    SynthPage();
    ~SynthPage() override;

    std::function<void (bool vary)> onMake;
    std::function<void()> onPreview;
    std::function<void()> onSave;
    std::function<void()> onUse;
    std::function<void()> onCancel;
    std::function<void (int kind)> onKindChanged;

    int track = -1;          // the track whose page is open, -1 closed
    int kind = 0;            // 0 kick .. 5 fm; a chip sets it too
    bool kindsShown = false; // the track has no fixed kind: the chips are laid out
    juce::String soundName;  // the sound installed since the page opened; empty: none yet
    juce::String hover;      // the part under the pointer
    bool saved = false;
    bool busy = false;          // a synthesis worker runs
    float pulse = 0.0f;         // seconds of PREVIEW light left
    float soundSeconds = 0.25f; // the current sound's length
    float flash = 0.0f;         // seconds of PREVIEW press blink left
    // The kind folder the status line names after a save; empty: the page's kind.
    juce::String savedFolder;

    static juce::String kindName (int kind); // "KICK" .. "FM"
    static juce::String kindWord (int kind); // "kick drum" .. "FM sound"

    std::vector<Part> layout() const;
    juce::String partAt (juce::Point<float> point) const;
    bool hasSound() const { return soundName.isNotEmpty(); }
    juce::String statusText() const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;

    static constexpr int kTickMs = 16;

    void timerCallback() override;

private:
    HoverTracker<juce::String> hoverTracker { *this, hover, {}, [this] (juce::Point<float> p) { return partAt (p); } };

    void paintButton (juce::Graphics& g, const Part& part, juce::Colour colour, bool disabled, bool filledAtRest,
                      bool hovered) const;
};
