/*
 * Checks how a SampleRef finds its file again: walk() follows path components down from a folder,
 * and resolveDirect() tries the relative path under a base folder, then the stored path, then the
 * recorded moves. Each test builds a small tree below root with make() and describes the lost
 * sample with ref(). Many of the refused paths lead to something that exists on disk, so an empty
 * result shows that the rule refused it and not that nothing was there.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "samples/SampleRef.h"
#include "support/AudioFiles.h"
#include "support/Sandbox.h"
#include "support/Utf8.h"

namespace
{
using kelvotest::utf8;

// Keeps the order of the list, which matters because the moves are tried in turn and the first
// that fits wins.
juce::Array<SampleRef::Mapping> movesOf (std::initializer_list<SampleRef::Mapping> list)
{
    juce::Array<SampleRef::Mapping> moves;
    for (const auto& m : list)
        moves.add (m);
    return moves;
}

// A scratch folder tree inside the sandbox home.
class FileSearch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clearing comes first, since it would otherwise remove the search folder made below.
        kelvotest::Sandbox::clearHome();
        root = kelvotest::Sandbox::home().getChildFile ("search");
        root.createDirectory();
    }
    void TearDown() override { kelvotest::Sandbox::clearHome(); }

    // The content sets the file's size in bytes, which the tests of recorded moves compare with
    // the size in the reference.
    juce::File make (const juce::String& relativePath, const juce::String& content = "audio")
    {
        auto file = root.getChildFile (relativePath);
        kelvotest::writeText (file, content);
        return file;
    }

    // A size of 0 stands for unknown: the moves then accept a file of whatever length.
    static SampleRef ref (const juce::String& path, const juce::String& rel = {}, juce::int64 size = 0)
    {
        SampleRef r;
        r.path = path;
        r.rel = rel;
        r.size = size;
        return r;
    }

    juce::File root;
};
} // namespace

TEST_F (FileSearch, WalkMatchesAccentedNamesAccentBlindOnly)
{
    // The bytes cc 80 are a combining grave accent after a plain e, while c3 a8 and c3 88 below
    // are the single letters è and È. A hex escape runs on over following hex digits, so these
    // literals work only because an m or M comes next.
    make (utf8 ("Cre\xcc\x80me/kick.wav")); // the folder is stored decomposed
    make ("Plain/snare.wav");

    const juce::String composed = utf8 ("Cr\xc3\xa8me");
    const auto found = SampleRef::walk (root, { composed, "kick.wav" }, 0);
    // The result carries the spelling found on disk, not the composed one that was asked for.
    EXPECT_EQ (found, root.getChildFile (utf8 ("Cre\xcc\x80me/kick.wav")));
    EXPECT_EQ (SampleRef::walk (root, { utf8 ("CR\xc3\x88ME"), "kick.wav" }, 0), found);

    // Plain names are probed, never looked for by listing the folder.
    EXPECT_EQ (SampleRef::walk (root, { "Creme", "kick.wav" }, 0), juce::File());
    // Only the case of the first letter differs from the folder on disk, and that is enough for no
    // match.
    EXPECT_EQ (SampleRef::walk (root, { "plain", "snare.wav" }, 0), juce::File());
    EXPECT_EQ (SampleRef::walk (root, { "Plain", "snare.wav" }, 0), root.getChildFile ("Plain/snare.wav"));
}

TEST_F (FileSearch, WalkStopsAtDotComponentsAndStartsWhereAsked)
{
    make ("a/b/c.wav");
    const juce::StringArray parts { "a", "b", "c.wav" };
    EXPECT_EQ (SampleRef::walk (root, parts, 0), root.getChildFile ("a/b/c.wav"));
    // The last argument is the index of the first component to follow: from folder a, index 1 goes
    // on with b. Index 3 leaves nothing to follow, so the start folder itself comes back.
    EXPECT_EQ (SampleRef::walk (root.getChildFile ("a"), parts, 1), root.getChildFile ("a/b/c.wav"));
    EXPECT_EQ (SampleRef::walk (root, parts, 3), root);
    // Followed literally, a/b/../b/c.wav and a/./b/c.wav both reach the file made above, so only
    // the dot component can be the cause of the empty result.
    EXPECT_EQ (SampleRef::walk (root.getChildFile ("a/b"), { "..", "b", "c.wav" }, 0), juce::File());
    EXPECT_EQ (SampleRef::walk (root.getChildFile ("a"), { ".", "b", "c.wav" }, 0), juce::File());
    // "~" is a name here, never the home folder.
    EXPECT_EQ (SampleRef::walk (root, { "~", "search" }, 0), juce::File());
}

TEST_F (FileSearch, ResolveDirectPrefersRelThenPathAndTakesOnlyRegularFiles)
{
    const auto inBase = make ("base/Kits/k.wav");
    const auto atPath = make ("elsewhere/k.wav");
    const auto base = root.getChildFile ("base");

    // Both files exist here, so the result shows the order of preference; the next line names a
    // missing relative file and falls back to the path.
    EXPECT_EQ (ref (atPath.getFullPathName(), "Kits/k.wav").resolveDirect (base, {}), inBase);
    EXPECT_EQ (ref (atPath.getFullPathName(), "Kits/gone.wav").resolveDirect (base, {}), atPath);
    // Found at rel or path, the size does not count.
    EXPECT_EQ (ref (atPath.getFullPathName(), {}, 999).resolveDirect (base, {}), atPath);

    // The three dotted entries would reach elsewhere/k.wav if the system resolved them, and the
    // two folders exist too. They are refused for their form or kind, not for being absent.
    const struct
    {
        const char* what;
        SampleRef r;
    } rejected[] = {
        { "a folder at path", ref (root.getChildFile ("elsewhere").getFullPathName()) },
        { "a folder at rel", ref ({}, "Kits") },
        { "a path through ..", ref (root.getFullPathName() + "/base/Kits/../../elsewhere/k.wav") },
        { "a path through .", ref (root.getFullPathName() + "/elsewhere/./k.wav") },
        { "a rel through ..", ref ({}, "../elsewhere/k.wav") },
        { "a relative path", ref ("elsewhere/k.wav") },
    };
    for (const auto& c : rejected)
        EXPECT_EQ (c.r.resolveDirect (base, {}), juce::File()) << c.what;

    // Without a base folder a rel leads nowhere, least of all to the root of the file system.
    make ("tmp-probe.wav");
    // Dropping the leading slash gives a relative path that would be right if it were joined to
    // the root of the file system, so an empty start folder must not be treated as that root.
    const auto fromRoot = root.getFullPathName().substring (1) + "/tmp-probe.wav";
    EXPECT_EQ (SampleRef::walk ({}, SampleRef::components (fromRoot), 0), juce::File());
    EXPECT_EQ (ref ({}, fromRoot).resolveDirect ({}, {}), juce::File());
}

TEST_F (FileSearch, PipesAndDevicesAreNeverTaken)
{
    const auto base = root.getChildFile ("base");
    base.createDirectory();
    const auto fifo = base.getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    // The pipe can be reached by both the relative and the full path, and neither may take it. The
    // last check below arrives at /dev/null through a move from /x to /dev, so the rule has to
    // hold for moved paths as well.
    EXPECT_EQ (ref (fifo.getFullPathName(), "pipe.wav").resolveDirect (base, {}), juce::File());
    EXPECT_EQ (ref ("/dev/null").resolveDirect (base, {}), juce::File());
    EXPECT_EQ (ref ("/x/null").resolveDirect (base, movesOf ({ { "/x", "/dev" } })), juce::File());
}

TEST_F (FileSearch, RecordedMovesMatchTheFolderPrefixIgnoringCaseAndCheckTheSize)
{
    // The two files share a name but hold 5 and 3 bytes, so a size in the reference can tell them
    // apart.
    const auto moved = make ("New/Samples/kick.wav", "12345");
    const auto other = make ("Other/Samples/kick.wav", "123");
    const auto newFolder = root.getChildFile ("New/Samples").getFullPathName();
    const auto otherFolder = root.getChildFile ("Other/Samples").getFullPathName();
    const juce::File base;

    const auto moves = movesOf ({ { "/Volumes/Old/Samples", newFolder } });
    // The prefix matches in spite of its case, the rest, kick.wav, is looked up in the new folder,
    // and the 5 bytes agree with the size asked for.
    EXPECT_EQ (ref ("/volumes/old/samples/kick.wav", {}, 5).resolveDirect (base, moves), moved);
    EXPECT_EQ (ref ("/Volumes/Old/Samples/kick.wav", {}, 0).resolveDirect (base, moves), moved);

    // In the first row /a/b is a prefix of the text /a/bc but not a whole folder, so it must not
    // match. In the fourth the size is 3: the first move finds 5 bytes and is passed over, and the
    // second finds 3 and is taken.
    const struct
    {
        const char* what;
        SampleRef r;
        juce::Array<SampleRef::Mapping> moves;
        juce::File expected;
    } cases[] = {
        { "prefix is a whole folder", ref ("/a/bc/kick.wav"), movesOf ({ { "/a/b", newFolder } }), {} },
        { "to must be rooted", ref ("/a/b/kick.wav"), movesOf ({ { "/a/b", "Samples" } }), {} },
        { "empty from is skipped", ref ("/a/b/kick.wav"), movesOf ({ { "", newFolder } }), {} },
        { "wrong size: next move", ref ("/a/b/kick.wav", {}, 3),
          movesOf ({ { "/a/b", newFolder }, { "/a/b", otherFolder } }), other },
        { "size 0: first found", ref ("/a/b/kick.wav"), movesOf ({ { "/a/b", newFolder }, { "/a/b", otherFolder } }),
          moved },
        { "no move through ..", ref ("/a/b/../kick.wav"), movesOf ({ { "/a/b", newFolder } }), {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.r.resolveDirect (base, c.moves), c.expected) << c.what;
}

TEST_F (FileSearch, MovesAndPathsMayStartAtTheHomeFolder)
{
    const auto moved = make ("Kit/kick.wav");
    // The root folder is named search and lies in the sandbox home, so ~/search/Kit is the folder
    // made above. A target that starts with ~ thus counts as rooted, unlike the bare "Samples"
    // refused in the test before.
    const auto moves = movesOf ({ { "/Old", "~/search/Kit" } });
    EXPECT_EQ (ref ("/Old/kick.wav").resolveDirect ({}, moves), moved);
    EXPECT_EQ (ref ("~/search/Kit/kick.wav").resolveDirect ({}, {}), moved);
}
