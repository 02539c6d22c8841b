/*
 * Reads files whole under a size limit, accepting nothing but regular files. The text reader
 * builds on the byte reader, and both report a FileRead result that can be turned into a message.
 * The type and size checks are made on the open descriptor, so they hold for the very file that is
 * then read.
 */
#include "platform/SafeFiles.h"
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
bool isRegularFile (const juce::File& file)
{
    const auto path = file.getFullPathName();
    struct stat info
    {
    };
    return path.isNotEmpty() && ::stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

FileRead readWholeFile (const juce::File& file, juce::MemoryBlock& data, juce::int64 maxBytes)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return FileRead::missing;

    // O_NONBLOCK lets the open of a pipe without a writer return at once, and O_NOCTTY keeps a
    // terminal from becoming the process's controlling one.
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? FileRead::missing : FileRead::failed;

    FileRead result = FileRead::ok;
    struct stat info
    {
    };
    if (::fstat (fd, &info) != 0)
        result = FileRead::failed;
    else if (! S_ISREG (info.st_mode))
        result = FileRead::notRegular;
    else if (info.st_size > maxBytes)
        result = FileRead::tooLarge;

    juce::MemoryBlock read;
    char chunk[16384];
    while (result == FileRead::ok)
    {
        const auto got = ::read (fd, chunk, sizeof (chunk));
        // A read interrupted by a signal leaves the result at ok, so the loop tries again.
        if (got < 0)
            result = errno == EINTR ? FileRead::ok : FileRead::failed;
        else if (got == 0)
            break;
        else
        {
            read.append (chunk, (size_t) got);
            // The size from fstat may be out of date by now, so the limit is tested again after
            // each chunk.
            if ((juce::int64) read.getSize() > maxBytes) // grew while being read
                result = FileRead::tooLarge;
        }
    }
    ::close (fd);
    // The caller's block is replaced only after a complete read; on any other result it keeps its
    // old content.
    if (result == FileRead::ok)
        data = std::move (read);
    return result;
}

juce::String describeRead (FileRead result, const juce::File& file, juce::int64 maxBytes)
{
    const auto path = file.getFullPathName();
    switch (result)
    {
        case FileRead::ok:
            return {};
        case FileRead::missing:
            return "no file " + path;
        case FileRead::notRegular:
            return path + " is not a regular file";
        case FileRead::tooLarge:
            return path + " is larger than " + juce::File::descriptionOfSizeInBytes (maxBytes);
        case FileRead::failed:
            break;
    }
    return "cannot read " + path;
}

bool readWholeTextFile (const juce::File& file, juce::String& text, juce::int64 maxBytes, FileRead* why)
{
    juce::MemoryBlock data;
    const auto result = readWholeFile (file, data, maxBytes);
    if (why != nullptr)
        *why = result;
    // On failure text is left as it was; an empty file succeeds and gives an empty string.
    if (result != FileRead::ok)
        return false;
    text = juce::String::createStringFromData (data.getData(), (int) data.getSize());
    return true;
}
} // namespace platform
