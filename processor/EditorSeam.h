#pragma once
#include <juce_audio_processors/juce_audio_processors.h>

class KelvoProcessor;

// The engine knows no windows. A program that has the editor (the plug-in formats, kelvo-host, the editor
// tests) installs it here before it makes a processor: how to open the editor over a processor, and how to
// let go of the typefaces its windows share once the last processor is gone.
struct EditorSeam
{
    using CreateEditor = juce::AudioProcessorEditor* (*) (KelvoProcessor&);
    using ReleaseSharedTypefaces = void (*)();

    CreateEditor createEditor = nullptr;
    ReleaseSharedTypefaces releaseSharedTypefaces = nullptr;
};

// Installing again with the same functions is harmless: every plug-in instance does it.
void installEditorSeam (const EditorSeam& seam);
EditorSeam installedEditorSeam();
