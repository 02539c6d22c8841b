#include "platform/SafeFiles.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
bool isRegularFile (const juce::File& file)
{
    const auto path = file.getFullPathName();
    struct stat info {};
    return path.isNotEmpty() && ::stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

bool readWholeTextFile (const juce::File& file, juce::String& text, juce::int64 maxBytes)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return false;

    // Opening without blocking and checking the opened file itself: a pipe swapped in after a check
    // by name can neither hang the reader nor be read.
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;

    bool ok = false;
    struct stat info {};
    if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size <= maxBytes)
    {
        juce::MemoryBlock data;
        char chunk[16384];
        ok = true;
        for (;;)
        {
            const auto got = ::read (fd, chunk, sizeof (chunk));
            if (got < 0)
            {
                ok = false;
                break;
            }
            if (got == 0)
                break;
            data.append (chunk, (size_t) got);
            if ((juce::int64) data.getSize() > maxBytes)  // grew while being read
            {
                ok = false;
                break;
            }
        }
        if (ok)
            text = juce::String::createStringFromData (data.getData(), (int) data.getSize());
    }
    ::close (fd);
    return ok;
}
} // namespace platform
