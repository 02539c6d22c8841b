#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

class KelvoEditor;

// The editor's global mouse listener: it tells the undo watch when the user last touched the window, so that an
// edit made with the mouse settles into an undo step. Events of the editor's own window count, and those of
// windows that hold no plug-in editor (a popup menu or file chooser opened from it); another editor's do not.
class UserInputWatch : public juce::MouseListener
{
public:
    explicit UserInputWatch (KelvoEditor& owner) : editor (&owner) {}
    ~UserInputWatch() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    // Whether c is a plug-in editor or holds one at most three levels down.
    static bool holdsEditor (juce::Component* c, int depth);

    KelvoEditor* editor;  // not owned

private:
    bool counts (const juce::MouseEvent& e) const;
    void touched (const juce::MouseEvent& e);
};
