/*
 * Makes a folder by letting mkdir test and claim each candidate name in one step, moving on while
 * a name is taken and stopping at any other error.
 */
#include "platform/FreshFolder.h"
#include <cerrno>
#include <sys/stat.h>

namespace platform
{
namespace
{
// The last name tried ends in "(100)".
constexpr int kMostTries = 100;
constexpr mode_t kOwnerOnly = 0700;
} // namespace

juce::File createFreshFolder (const juce::File& parent, const juce::String& name)
{
    if (! parent.createDirectory())
        return {};
    for (int n = 1; n <= kMostTries; ++n)
    {
        const auto folder = parent.getChildFile (n == 1 ? name : name + " (" + juce::String (n) + ")");
        if (::mkdir (folder.getFullPathName().toRawUTF8(), kOwnerOnly) == 0)
            return folder;
        if (errno != EEXIST)
            return {};
    }
    return {};
}
} // namespace platform
