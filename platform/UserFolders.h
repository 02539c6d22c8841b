#pragma once
#include <juce_core/juce_core.h>

// The user's folders as this platform names them.
namespace platform
{
// Where Kelvo keeps its own small files ("Kelvo" is a folder inside it): ~/Library on macOS; on Linux
// $XDG_CONFIG_HOME when it names an absolute folder, else the framework's ~/.config.
juce::File applicationDataFolder();
} // namespace platform
