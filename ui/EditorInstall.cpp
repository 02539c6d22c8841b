/*
 * Registers two plain function pointers; each call of the first allocates a new KelvoEditor bound
 * to the processor passed in.
 */
#include "ui/EditorInstall.h"
#include "processor/EditorSeam.h"
#include "ui/OrvaneLookAndFeel.h"
#include "ui/PluginEditor.h"

namespace
{
juce::AudioProcessorEditor* createKelvoEditor (KelvoProcessor& processor) { return new KelvoEditor (processor); }
} // namespace

void installKelvoEditor() { installEditorSeam ({ &createKelvoEditor, &OrvaneLookAndFeel::releaseSharedTypefaces }); }
