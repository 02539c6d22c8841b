#pragma once
#include <juce_core/juce_core.h>

namespace kelvotest
{
// Where the tests find the source tree and the programs they run. Only BuildPaths.cpp is compiled with these
// paths, so every other test file compiles the same in any checkout and a compiler cache can share it.
juce::File sourceFolder();
const char* hostBinary();
const char* artworkBinary();
} // namespace kelvotest
