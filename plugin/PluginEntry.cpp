#include "processor/PluginProcessor.h"
#include "ui/EditorInstall.h"

// The plug-in formats create their processor through this entry; the plug-in carries the editor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    installKelvoEditor();
    return new KelvoProcessor();
}
