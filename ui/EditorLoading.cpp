#include "ui/PluginEditor.h"
#include "processor/PluginProcessor.h"

// Loading a picked or stepped sample file, locating a missing one, and the trims of a new sound.

void KelvoEditor::useSampleFile (const juce::File&, bool)
{
    // Not built yet: loads the file into the selected slot, auditioning it when asked
}

void KelvoEditor::locateSample (int)
{
    // Not built yet: asks where the missing sample went and reloads it from there
}

void KelvoEditor::resetTrim (int track)
{
    // A new sound starts whole: each trim end as one complete host gesture.
    if (auto* k = kelvo())
        for (const auto& [id, value] : { std::pair<juce::String, float> { "trimStart", 0.0f }, { "trimEnd", 1.0f } })
            if (auto* p = k->parameters.getParameter (id + juce::String (track)))
            {
                p->beginChangeGesture();
                p->setValueNotifyingHost (value);
                p->endChangeGesture();
            }
}
