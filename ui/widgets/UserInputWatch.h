#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

class KelvoEditor;

// The editor's global mouse listener, which will tell the undo watch when the user last touched the window.
// Stand-in: it knows its editor; the editor adds it to the desktop and removes it in its teardown.
class UserInputWatch : public juce::MouseListener
{
public:
    explicit UserInputWatch (KelvoEditor& owner) : editor (&owner) {}
    KelvoEditor* editor;  // not owned
};
