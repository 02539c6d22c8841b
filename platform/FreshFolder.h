#pragma once
#include <juce_core/juce_core.h>

namespace platform
{
// Creates a folder that did not exist before, inside parent (made when missing): named `name`, or
// when that exists "name (2)", "name (3)" and so on. The folder is created in one step that fails
// when the name is taken, so nothing another process put there (a folder, a link) is ever used.
// Returns the folder, or an empty file when none could be created.
juce::File createFreshFolder (const juce::File& parent, const juce::String& name);
} // namespace platform
