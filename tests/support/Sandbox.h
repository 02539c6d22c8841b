#pragma once
#include <juce_core/juce_core.h>

namespace kelvotest
{
// The processor creates and reads folders in the user's home (documents, application data), so every
// test process runs with HOME and the XDG folders pointing into a temporary directory of its own.
struct Sandbox
{
    static void enterFreshHome();
    static void removeHome();
    static juce::File home();
    static juce::File documents(); // ~/Documents, as the framework resolves it inside the sandbox
    static juce::File appData();   // the XDG config folder
    // Empties the sandbox home (between tests that need a clean one).
    static void clearHome();
};

// A file (or folder) of that name in the sandbox home.
juce::File tempFile (const juce::String& name);
} // namespace kelvotest
