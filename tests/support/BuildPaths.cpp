/*
 * Turns path macros set at build time into functions the tests call.
 */
#include "support/BuildPaths.h"

namespace kelvotest
{
juce::File sourceFolder() { return juce::File (KELVO_SOURCE_DIR); }
const char* hostBinary() { return KELVO_HOST_BINARY; }
const char* artworkBinary() { return KELVO_ARTWORK_BINARY; }
} // namespace kelvotest
