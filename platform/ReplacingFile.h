#pragma once
#include <juce_core/juce_core.h>

namespace platform
{
// Writes a file whole or not at all. The content goes to a new file beside the target, which is
// moved over the target only once complete, so a reader sees the old file or the new one, never a
// part. Only a regular file is ever replaced: a folder, pipe or device at the target's path is left
// as it is and the write refused. A target that is a link to a regular file has the file it links to
// replaced, keeping the link; a replaced file keeps its permissions.
//
//     ReplacingFile out (target);
//     if (! out.isReady()) ... out.getError()
//     write out.getTemporary() whole, close it
//     if (! out.commit()) ... out.getError()
class ReplacingFile
{
public:
    enum class Status
    {
        ready,   // write the temporary, then commit
        refused, // the target is there and is not a regular file
        failed,  // the folder or the temporary could not be made, or the move failed
        committed
    };

    // Checks the target, creates its folder when missing and creates the empty temporary.
    explicit ReplacingFile (const juce::File& target);

    // The check alone, for a caller that writes later but wants to refuse before its work: false,
    // with the reason, when the target is there and is not a regular file.
    static bool mayReplace (const juce::File& target, juce::String& error);
    // Removes the temporary unless it was committed.
    ~ReplacingFile();

    Status getStatus() const { return status; }
    bool isReady() const { return status == Status::ready; }
    // Why the file was refused or could not be written, naming it, on one line.
    const juce::String& getError() const { return error; }
    // The file to write while ready.
    const juce::File& getTemporary() const { return temporary; }

    // Moves the written temporary over the target; false (failed, with the reason) when it cannot.
    bool commit();

private:
    void fail (Status why, const juce::String& message);

    juce::File target, temporary;
    Status status = Status::failed;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (ReplacingFile)
};

// Replaces the target with the bytes, as above; the status is ready's successor, committed, on success.
ReplacingFile::Status replaceFileWith (const juce::File& target, const void* data, size_t size, juce::String& error);
} // namespace platform
