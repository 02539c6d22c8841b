#include "ui/widgets/UserInputWatch.h"
#include "ui/PluginEditor.h"

bool UserInputWatch::countsAsInput (const juce::Component* eventComponent) const
{
    // The editor's own popups (preset menu, export menu, browser) live inside its window; its file choosers
    // report their answers themselves. Anything in another top-level window is someone else's input.
    if (eventComponent == nullptr || editor == nullptr)
        return false;
    return eventComponent->getTopLevelComponent() == editor->getTopLevelComponent();
}

void UserInputWatch::touched (const juce::MouseEvent& e)
{
    if (countsAsInput (e.eventComponent))
    {
        editor->lastUserInputMs = editor->nowMs();
        editor->wakeFrames();
    }
}

void UserInputWatch::pointerSeen (const juce::MouseEvent& e)
{
    if (countsAsInput (e.eventComponent))
    {
        auto source = e.source;
        source.revealCursor();
        editor->wakeFrames();
    }
}

void UserInputWatch::mouseMove (const juce::MouseEvent& e) { pointerSeen (e); }
void UserInputWatch::mouseEnter (const juce::MouseEvent& e) { pointerSeen (e); }

void UserInputWatch::mouseExit (const juce::MouseEvent& e)
{
    // Hover glows fade once the pointer has left.
    if (countsAsInput (e.eventComponent))
        editor->wakeFrames();
}
void UserInputWatch::mouseDown (const juce::MouseEvent& e) { touched (e); }
void UserInputWatch::mouseUp (const juce::MouseEvent& e) { touched (e); }
void UserInputWatch::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails&) { touched (e); }

void UserInputWatch::mouseDrag (const juce::MouseEvent& e)
{
    pointerSeen (e);
    touched (e);
}
