#include "processor/PluginProcessor.h"
#include "ui/EditorInstall.h"

namespace
{
// The Standalone's "--drop FILE": once its window shows the editor, FILE is handed to the editor's own drop
// target, as the window system's drag and drop hands a dropped file. A script can then load a sound by drop
// under a virtual display, where no drag between two windows can be held.
constexpr int kDropPollMs = 100;
constexpr int kDropPolls = 600;    // a minute for the window to show on a loaded machine
constexpr int kDropSettleMs = 500; // the shown window has painted by then

juce::FileDragAndDropTarget* shownEditorDropTarget (juce::Component& c)
{
    if (! c.isShowing())
        return nullptr;
    if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (&c))
        return dynamic_cast<juce::FileDragAndDropTarget*> (editor);
    for (auto* child : c.getChildren())
        if (auto* target = shownEditorDropTarget (*child))
            return target;
    return nullptr;
}

juce::FileDragAndDropTarget* shownEditorDropTarget()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* target = shownEditorDropTarget (*desktop.getComponent (i)))
            return target;
    return nullptr;
}

// Looked up afresh at each call: the window may have closed in between.
void dropWhenShown (const juce::StringArray& files, int pollsLeft)
{
    if (shownEditorDropTarget() == nullptr)
    {
        if (pollsLeft > 0)
            juce::Timer::callAfterDelay (kDropPollMs, [files, pollsLeft] { dropWhenShown (files, pollsLeft - 1); });
        return;
    }
    juce::Timer::callAfterDelay (kDropSettleMs,
                                 [files]
                                 {
                                     if (auto* target = shownEditorDropTarget();
                                         target != nullptr && target->isInterestedInFileDrag (files))
                                         target->filesDropped (files, 0, 0);
                                 });
}

void takeCommandLineDrop()
{
    static bool taken = false; // the Standalone may make its processor again (a reset); the drop is once
    if (taken || ! juce::JUCEApplicationBase::isStandaloneApp())
        return;
    taken = true;
    const auto args = juce::JUCEApplicationBase::getCommandLineParameterArray();
    const int at = args.indexOf ("--drop");
    if (at >= 0 && at + 1 < args.size())
        dropWhenShown (
            juce::StringArray (juce::File::getCurrentWorkingDirectory().getChildFile (args[at + 1]).getFullPathName()),
            kDropPolls);
}
} // namespace

// The plug-in formats create their processor through this entry; the plug-in carries the editor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    installKelvoEditor();
    takeCommandLineDrop();
    return new KelvoProcessor();
}
