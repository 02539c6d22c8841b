/*
 * Follows state blocks through the host: printing one as XML, refusing damaged ones, and restoring
 * one in a second run. Damaged blocks are put together byte by byte and given to the state, render
 * and preset commands, which must all refuse them with the same line. The round trip renders once
 * with settings and once from the saved block alone, then compares both the audio and the blocks.
 */
#include <gtest/gtest.h>

#include "support/AudioFiles.h"
#include "support/HostRun.h"
#include "support/Sandbox.h"
#include "support/SignalMeasures.h"

namespace
{
using kelvotest::runHost;
using kelvotest::sameSamples;
using kelvotest::tempFile;

// A file that can't be read gives an empty block, and two of those would compare equal, so callers
// check first that the runs succeeded.
juce::MemoryBlock fileBytes (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

juce::File writeBytes (const juce::String& name, const juce::MemoryBlock& data)
{
    const auto file = tempFile (name);
    file.replaceWithData (data.getData(), data.getSize());
    return file;
}

// The layout is a 4-byte magic, a 4-byte length that leaves out the final zero, the UTF-8 text and
// a zero byte. writeInt puts the low byte first, so 0x21324356 appears in the file as "VC2!". For
// "<Preset/>" the length is 9 and the whole block 18 bytes.
juce::MemoryBlock blockAround (juce::uint32 magic, const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) magic);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// Shared by the printing and the restoring test; level3 is the one looked up in the printed tree.
const juce::StringArray kSettings { "--set", "level3=-20",   "--set", "pitch0=5",     "--set", "dlyTime2=250",
                                    "--set", "rvbSize1=0.3", "--set", "eq1Gain0=4.5", "--set", "shuffle=0.25" };
} // namespace

TEST (KelvoHostState, PrintsTheTreeOfASavedBlock)
{
    const auto state = tempFile ("printed.bin");
    juce::StringArray render { "render",
                               "-o",
                               tempFile ("printed.wav").getFullPathName(),
                               "--seconds",
                               "0.05",
                               "--save-state",
                               state.getFullPathName() };
    render.addArray (kSettings);
    ASSERT_EQ (runHost (render).exitCode, 0);

    const auto run = runHost ({ "state", state.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto xml = juce::parseXML (run.output);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("Parameters"));
    // An exact count: adding or removing a parameter, or any other child of the tree, changes it.
    EXPECT_EQ (xml->getNumChildElements(), 464);
    EXPECT_EQ (xml->getStringAttribute ("sliceTiming"), "1");
    EXPECT_TRUE (xml->hasAttribute ("plShuffle"));
    // Stays false both when level3 is missing and when its value is not -20, so one check covers
    // the two.
    bool found = false;
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == "level3")
            found = std::abs (param->getDoubleAttribute ("value") + 20.0) < 1.0e-4;
    EXPECT_TRUE (found);
}

TEST (KelvoHostState, UnreadableBlocksGiveOneLineAndExitTwo)
{
    // The command takes exactly one file; none and two are both refused.
    for (const auto& words : { juce::StringArray { "state" }, juce::StringArray { "state", "a", "b" } })
        EXPECT_TRUE (kelvotest::failedInOneLine (runHost (words))) << words.joinIntoString (" ");

    // A block the processor would ignore stops every command that reads one, with the same words:
    // a render or a preset made from the default state instead would pass for the one asked for.
    const auto valid = "<?xml version=\"1.0\"?> <Parameters/>";
    // Each block breaks a different rule. "other magic" holds valid XML, so only its first four
    // bytes are wrong. "zero length" passes its size of 12 explicitly, because a string function
    // would stop at the first zero after "VC2!". The deep one would take a parser that recurses
    // for each element 30,000 calls down.
    const struct
    {
        const char* name;
        juce::String path;
    } blocks[] = {
        { "missing file", "/nonexistent/state.bin" },
        { "empty file", writeBytes ("empty.bin", {}).getFullPathName() },
        { "short block", writeBytes ("short.bin", juce::MemoryBlock ("VC2!", 4)).getFullPathName() },
        { "other magic", writeBytes ("magic.bin", blockAround (0x12345678, valid)).getFullPathName() },
        { "zero length", writeBytes ("zero.bin", juce::MemoryBlock ("VC2!\0\0\0\0<a/>", 12)).getFullPathName() },
        { "not XML", writeBytes ("text.bin", blockAround (0x21324356, "plain words")).getFullPathName() },
        { "other root", writeBytes ("root.bin", blockAround (0x21324356, "<Preset/>")).getFullPathName() },
        { "nested 30,000 deep",
          writeBytes ("deep.bin",
                      blockAround (0x21324356, "<Parameters>" + juce::String::repeatedString ("<a>", 30000)))
              .getFullPathName() },
    };
    // One path for all cases: no run may create it, so a render has to refuse the state before it
    // writes its output.
    const auto wav = tempFile ("refused.wav");
    for (const auto& b : blocks)
    {
        const auto printed = runHost ({ "state", b.path });
        EXPECT_TRUE (kelvotest::failedInOneLine (printed)) << b.name;
        for (const auto& words :
             { juce::StringArray { "render", "-o", wav.getFullPathName(), "--seconds", "0.01", "--state", b.path },
               juce::StringArray { "preset", "list", "--state", b.path } })
        {
            const auto run = runHost (words);
            EXPECT_TRUE (kelvotest::failedInOneLine (run)) << b.name << ": " << words[0];
            // The state command's message is the reference for the other two.
            EXPECT_EQ (run.output, printed.output) << b.name << ": " << words[0];
        }
        EXPECT_FALSE (wav.exists()) << b.name;
    }

    const auto help = runHost ({ "state", "--help" });
    EXPECT_EQ (help.exitCode, 0);
    EXPECT_TRUE (help.output.contains ("usage: kelvo-host state"));
}

// The second run gets no --set, so whatever it has in common with the first must come from the
// block.
TEST (KelvoHostRender, RestoredStateRendersExactlyAsTheRunThatSavedIt)
{
    const auto first = tempFile ("first.wav"), second = tempFile ("second.wav");
    const auto savedFirst = tempFile ("first.bin"), savedSecond = tempFile ("second.bin");

    juce::StringArray a { "render", "-o",        first.getFullPathName(), "--bars",
                          "1",      "--offline", "--save-state",          savedFirst.getFullPathName() };
    a.addArray (kSettings);
    auto run = runHost (a);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    run = runHost ({ "render", "-o", second.getFullPathName(), "--bars", "1", "--offline", "--state",
                     savedFirst.getFullPathName(), "--save-state", savedSecond.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto audioFirst = kelvotest::readWav (first).audio;
    // Two empty buffers would count as the same, so the first one must hold samples.
    ASSERT_GT (audioFirst.getNumSamples(), 0);
    EXPECT_TRUE (sameSamples (audioFirst, kelvotest::readWav (second).audio));
    // The blocks also reveal a setting that was lost but can't be heard in this one bar.
    EXPECT_TRUE (fileBytes (savedFirst) == fileBytes (savedSecond)) << "the restored run saves the same block";
}
