#include "platform/ReplacingFile.h"
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{
// Attempts at a temporary name before giving up; a clash needs another writer in the same folder.
constexpr int kNameAttempts = 64;

juce::String resolvedPath (const juce::String& path)
{
    char resolved[PATH_MAX];
    return ::realpath (path.toRawUTF8(), resolved) != nullptr ? juce::String::fromUTF8 (resolved) : path;
}
} // namespace

bool ReplacingFile::mayReplace (const juce::File& target, juce::String& error)
{
    const auto path = target.getFullPathName();
    struct stat info
    {
    };
    if (path.isNotEmpty() && ::stat (path.toRawUTF8(), &info) == 0 && ! S_ISREG (info.st_mode))
    {
        error = path + " is not a regular file";
        return false;
    }
    return true;
}

ReplacingFile::ReplacingFile (const juce::File& requested) : target (requested)
{
    const auto path = target.getFullPathName();
    if (path.isEmpty())
    {
        fail (Status::failed, "no file to write");
        return;
    }
    if (! mayReplace (target, error))
    {
        status = Status::refused;
        return;
    }
    struct stat info
    {
    };
    const bool exists = ::stat (path.toRawUTF8(), &info) == 0;
    // Through a link, the file linked to is the one replaced; the link stays.
    if (exists)
        target = juce::File (resolvedPath (path));

    // Another writer may make the folder at the same moment: its mkdir winning is no failure of ours.
    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory() && ! folder.createDirectory() && ! folder.isDirectory())
    {
        fail (Status::failed, "cannot write " + path + ": its folder cannot be made");
        return;
    }

    // Created exclusively, so nothing else's file is ever written; the umask applies as to any new file.
    const mode_t mode = exists ? (info.st_mode & 07777) : 0666;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt)
    {
        const auto name = "." + target.getFileName() + "." +
                          juce::String::toHexString (juce::Random::getSystemRandom().nextInt()) + ".part";
        const auto candidate = folder.getChildFile (name);
        const int fd = ::open (candidate.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;
            break;
        }
        // A replaced file keeps its permissions.
        if (exists)
            ::fchmod (fd, mode);
        ::close (fd);
        temporary = candidate;
        status = Status::ready;
        return;
    }
    fail (Status::failed, "cannot write " + path);
}

ReplacingFile::~ReplacingFile()
{
    if (status != Status::committed && temporary != juce::File())
        ::unlink (temporary.getFullPathName().toRawUTF8());
}

void ReplacingFile::fail (Status why, const juce::String& message)
{
    status = why;
    error = message;
}

bool ReplacingFile::commit()
{
    if (status != Status::ready)
        return false;

    // On the disk before it takes the target's name, so a crash leaves the old file or the new one.
    const int fd = ::open (temporary.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync (fd) == 0;
    if (fd >= 0)
        ::close (fd);
    if (! synced || ::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        fail (Status::failed, "cannot write " + target.getFullPathName());
        return false;
    }
    status = Status::committed;
    return true;
}

ReplacingFile::Status replaceFileWith (const juce::File& target, const void* data, size_t size, juce::String& error)
{
    ReplacingFile out (target);
    if (out.isReady())
    {
        bool written = false;
        {
            juce::FileOutputStream stream (out.getTemporary());
            written = stream.openedOk() && stream.write (data, size);
            stream.flush();
            written = written && stream.getStatus().wasOk();
        }
        if (! written)
            error = "cannot write " + target.getFullPathName();
        else if (out.commit())
            return ReplacingFile::Status::committed;
        else
            error = out.getError();
        return ReplacingFile::Status::failed;
    }
    error = out.getError();
    return out.getStatus();
}
} // namespace platform
