#pragma once
#include <juce_core/juce_core.h>

// kelvo-host's subcommands; each receives the arguments after its own name and prints its own --help.
int runParamsCommand (const juce::StringArray& args);
int runRenderCommand (const juce::StringArray& args);
int runStateCommand (const juce::StringArray& args);
int runPresetCommand (const juce::StringArray& args);
int runGenerateCommand (const juce::StringArray& args);
int runSlicesCommand (const juce::StringArray& args);
int runExportCommand (const juce::StringArray& args);
int runSnapshotCommand (const juce::StringArray& args);
int runWindowCommand (const juce::StringArray& args);
