#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

class KelvoEditor;

// The editor's listener on every component inside it: it tells the undo watch when the user last worked the
// editor (a press, drag, release or wheel turn), shows a hidden cursor again when the pointer moves, and wakes a
// dozing window's frames at any pointer event in it. Only events in the editor's own window count: clicks in
// a host's or another plug-in's window never decide when an undo step is made.
// It listens to the editor's own components, not the whole desktop: a global listener has the framework ask the
// window system where the pointer is ten times a second, for as long as the window is open, even at rest.
class UserInputWatch : public juce::MouseListener
{
public:
    explicit UserInputWatch (KelvoEditor& owner) : editor (&owner) {}
    KelvoEditor* editor; // not owned

    // Whether an event of this component comes from the editor's own window.
    bool countsAsInput (const juce::Component* eventComponent) const;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails&) override;

private:
    void touched (const juce::MouseEvent& e);
    void pointerSeen (const juce::MouseEvent& e);
};
