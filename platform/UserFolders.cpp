#include "platform/UserFolders.h"
#include <cstdlib>

namespace platform
{
juce::File applicationDataFolder()
{
#if JUCE_LINUX || JUCE_BSD
    // The framework only reads user-dirs.dirs; the base-directory variable wins when it is set.
    if (const char* configHome = std::getenv ("XDG_CONFIG_HOME"))
    {
        const auto path = juce::String::fromUTF8 (configHome);
        if (path.startsWithChar ('/'))
            return juce::File (path);
    }
#endif
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}
} // namespace platform
