/*
 * Writes files through ReplacingFile and replaceFileWith and checks that a target is either
 * replaced whole or left as it was. A ReplacingFile hands out a temporary to fill, commit puts it
 * in the target's place, and destruction without a commit discards it. replaceFileWith does the
 * whole sequence in one call and reports committed, refused or failed. The tests count the entries
 * in the fixture's folder to find leftover temporaries.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/ReplacingFile.h"
#include "support/AudioFiles.h"
#include "support/FolderTest.h"

namespace
{
using platform::ReplacingFile;

class ReplacingFiles : public kelvotest::FolderTest
{
protected:
    ReplacingFiles() : FolderTest ("out") {}

    // Folders count as well as files, so any stray entry directly inside the test folder changes
    // the number.
    int filesInFolder() const { return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"); }
};
} // namespace

TEST_F (ReplacingFiles, TheTargetChangesOnlyWhenTheWholeFileIsCommitted)
{
    const auto target = kelvotest::writeText (folder.getChildFile ("a.txt"), "old");
    {
        ReplacingFile out (target);
        ASSERT_TRUE (out.isReady()) << out.getError();
        // A temporary beside its target is on the same file system, which a rename over the target
        // requires.
        EXPECT_EQ (out.getTemporary().getParentDirectory(), folder);
        ASSERT_TRUE (out.getTemporary().replaceWithText ("new"));
        EXPECT_EQ (target.loadFileAsString(), "old") << "a reader sees the old file while the new one is written";
        ASSERT_TRUE (out.commit()) << out.getError();
        EXPECT_EQ (out.getStatus(), ReplacingFile::Status::committed);
    }
    EXPECT_EQ (target.loadFileAsString(), "new");
    EXPECT_EQ (filesInFolder(), 1);

    {
        // The inner scope matters: the destructor has to run before the checks below look at the
        // folder.
        ReplacingFile abandoned (target);
        ASSERT_TRUE (abandoned.getTemporary().replaceWithText ("half"));
    }
    EXPECT_EQ (target.loadFileAsString(), "new") << "a write never committed changes nothing";
    EXPECT_EQ (filesInFolder(), 1) << "and leaves no temporary behind";

    // A missing folder is made.
    juce::String error;
    const auto nested = folder.getChildFile ("deeper/b.bin");
    EXPECT_EQ (platform::replaceFileWith (nested, "xyz", 3, error), ReplacingFile::Status::committed) << error;
    EXPECT_EQ (nested.getSize(), 3);
}

TEST_F (ReplacingFiles, OnlyRegularFilesAreReplaced)
{
    // Three kinds of target that must survive: a pipe, an empty folder, and a link whose
    // destination is a device. A rename could replace the pipe or the link without any error, so
    // the type has to be checked first.
    const auto pipe = folder.getChildFile ("pipe");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto empty = folder.getChildFile ("empty");
    ASSERT_TRUE (empty.createDirectory());
    const auto device = folder.getChildFile ("null");
    ASSERT_TRUE (juce::File ("/dev/null").createSymbolicLink (device, false));

    for (const auto& target : { pipe, empty, device })
    {
        juce::String error;
        EXPECT_FALSE (ReplacingFile::mayReplace (target, error));
        // For the device the message names the link the caller passed, not /dev/null behind it.
        EXPECT_EQ (error, target.getFullPathName() + " is not a regular file");
        EXPECT_EQ (platform::replaceFileWith (target, "x", 1, error), ReplacingFile::Status::refused)
            << target.getFileName();
    }
    struct stat info
    {
    };
    EXPECT_TRUE (::stat (pipe.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode));
    EXPECT_TRUE (empty.isDirectory());
    EXPECT_TRUE (device.isSymbolicLink());
    // The pipe, the folder and the link make three, so the refusals left no temporary.
    EXPECT_EQ (filesInFolder(), 3);

    // Failures to write are told apart from refusals.
    const auto blocker = kelvotest::writeText (folder.getChildFile ("blocker"), "a file");
    juce::String error;
    // The parent of this path is a regular file, so no folder can be made there. The target itself
    // breaks no rule, which is why the status is failed and not refused.
    EXPECT_EQ (platform::replaceFileWith (blocker.getChildFile ("x.txt"), "x", 1, error),
               ReplacingFile::Status::failed);
    EXPECT_TRUE (error.contains (blocker.getChildFile ("x.txt").getFullPathName())) << error;
}

TEST_F (ReplacingFiles, AReplacedFileKeepsItsPermissionsAndItsLinks)
{
    const auto target = kelvotest::writeText (folder.getChildFile ("kept.txt"), "old");
    // Owner-only access is narrower than what a new file gets under a common umask, so a
    // replacement that forgot to copy the mode would be noticed.
    ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0600), 0);
    const auto link = folder.getChildFile ("link.txt");
    ASSERT_TRUE (target.createSymbolicLink (link, false));

    juce::String error;
    // Writing through the link must replace the file it points to. Replacing the link's own path
    // would leave a regular file there and the old text in the target.
    ASSERT_EQ (platform::replaceFileWith (link, "new", 3, error), ReplacingFile::Status::committed) << error;
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (target.loadFileAsString(), "new");
    struct stat info
    {
    };
    ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ (info.st_mode & 0777, 0600u);
}
