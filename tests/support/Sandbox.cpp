/*
 * Gives the test process a throwaway home: a new directory under /tmp is made, HOME and the XDG
 * variables are pointed at it, and the other functions work from the path kept in sandboxRoot().
 * enterFreshHome() has to run before anything looks up a home folder, since that path is empty
 * until then.
 */
#include "support/Sandbox.h"
#include <cstdlib>
#include <unistd.h>

namespace kelvotest
{
static juce::File& sandboxRoot()
{
    static juce::File root;
    return root;
}

void Sandbox::enterFreshHome()
{
    char pattern[] = "/tmp/kelvo-test-home-XXXXXX";
    const char* made = ::mkdtemp (pattern);
    if (made == nullptr)
        std::abort();
    sandboxRoot() = juce::File (made);
    const auto path = sandboxRoot().getFullPathName();
    ::setenv ("HOME", path.toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", (path + "/.config").toRawUTF8(), 1);
    ::setenv ("XDG_DATA_HOME", (path + "/.local/share").toRawUTF8(), 1);
    ::setenv ("XDG_CACHE_HOME", (path + "/.cache").toRawUTF8(), 1);
    ::unsetenv ("XDG_DOCUMENTS_DIR");
}

void Sandbox::removeHome()
{
    // The prefix check keeps the recursive delete off an unset root, whose path is empty.
    if (sandboxRoot().getFullPathName().startsWith ("/tmp/kelvo-test-home-"))
        sandboxRoot().deleteRecursively();
}

juce::File Sandbox::home() { return sandboxRoot(); }
juce::File Sandbox::documents() { return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory); }
juce::File Sandbox::appData() { return sandboxRoot().getChildFile (".config"); }

void Sandbox::clearHome()
{
    for (const auto& child :
         sandboxRoot().findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        child.deleteRecursively();
}

juce::File tempFile (const juce::String& name) { return Sandbox::home().getChildFile (name); }
} // namespace kelvotest
