#include "ui/widgets/UserInputWatch.h"
#include "ui/PluginEditor.h"

namespace
{
constexpr int kDeepestSearch = 3;

juce::Component* topOf (juce::Component* c)
{
    while (c != nullptr && c->getParentComponent() != nullptr)
        c = c->getParentComponent();
    return c;
}
} // namespace

UserInputWatch::~UserInputWatch() { juce::Desktop::getInstance().removeGlobalMouseListener (this); }

bool UserInputWatch::holdsEditor (juce::Component* c, int depth)
{
    if (c == nullptr)
        return false;
    if (dynamic_cast<juce::AudioProcessorEditor*> (c) != nullptr)
        return true;
    if (depth >= kDeepestSearch)
        return false;
    for (auto* child : c->getChildren())
        if (holdsEditor (child, depth + 1))
            return true;
    return false;
}

bool UserInputWatch::counts (const juce::MouseEvent& e) const
{
    auto* top = topOf (e.eventComponent);
    return top == topOf (editor) || ! holdsEditor (top, 0);
}

void UserInputWatch::touched (const juce::MouseEvent& e)
{
    if (counts (e))
        editor->lastUserInputMs = editor->nowMs();
}

void UserInputWatch::mouseMove (const juce::MouseEvent& e)
{
    if (counts (e))
    {
        auto source = e.source;
        source.revealCursor();
    }
}

void UserInputWatch::mouseEnter (const juce::MouseEvent& e) { mouseMove (e); }
void UserInputWatch::mouseDown (const juce::MouseEvent& e) { touched (e); }
void UserInputWatch::mouseUp (const juce::MouseEvent& e) { touched (e); }
void UserInputWatch::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails&) { touched (e); }

void UserInputWatch::mouseDrag (const juce::MouseEvent& e)
{
    mouseMove (e);
    touched (e);
}
