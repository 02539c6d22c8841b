#include "support/DecimalCommaLocale.h"

#include "support/Sandbox.h"

#if defined(__SANITIZE_ADDRESS__)
    #include <sanitizer/lsan_interface.h>
#endif

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <string>

namespace kelvotest
{
namespace
{
const char* const kCandidates[] = { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8" };

bool writesDecimalComma()
{
    char text[16];
    std::snprintf (text, sizeof (text), "%.1f", 0.5);
    return std::strcmp (text, "0,5") == 0;
}

bool trySwitch()
{
    for (const char* name : kCandidates)
    {
        try
        {
            std::locale::global (std::locale (name));
        }
        catch (const std::runtime_error&)
        {
            continue;
        }
        if (writesDecimalComma())
            return true;
    }
    return false;
}

// Compiles a German locale into the sandbox and points the C library at it.
bool compileIntoSandbox()
{
    const auto folder = Sandbox::home().getChildFile ("locales");
    if (! folder.createDirectory())
        return false;
    juce::ChildProcess localedef;
    if (! localedef.start (juce::StringArray { "localedef", "-i", "de_DE", "-f", "UTF-8",
                                               folder.getChildFile ("de_DE.UTF-8").getFullPathName() },
                           0))
        return false;
    localedef.waitForProcessToFinish (60000);
    ::setenv ("LOCPATH", folder.getFullPathName().toRawUTF8(), 1);
    return true;
}

std::string s_savedC;

// The C library keeps the locale search path it reads from LOCPATH for the rest of the process; the
// leak checker is told not to count it.
struct LeakCheckPause
{
#if defined(__SANITIZE_ADDRESS__)
    LeakCheckPause() { __lsan_disable(); }
    ~LeakCheckPause() { __lsan_enable(); }
#endif
};
} // namespace

ScopedDecimalCommaLocale::ScopedDecimalCommaLocale()
{
    const LeakCheckPause pause;
    s_savedC = std::setlocale (LC_ALL, nullptr);
    switched = trySwitch() || (compileIntoSandbox() && trySwitch());
    if (! switched)
        std::setlocale (LC_ALL, s_savedC.c_str());
}

ScopedDecimalCommaLocale::~ScopedDecimalCommaLocale()
{
    const LeakCheckPause pause;
    std::locale::global (std::locale::classic());
    std::setlocale (LC_ALL, s_savedC.c_str());
}
} // namespace kelvotest
