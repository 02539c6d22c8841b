#include <gtest/gtest.h>

#include "support/AudioFiles.h"
#include "support/HostRun.h"
#include "support/Sandbox.h"

namespace
{
using kelvotest::runHost;
using kelvotest::tempFile;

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

juce::MemoryBlock blockAround (juce::uint32 magic, const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) magic);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

const juce::StringArray kSettings { "--set", "level3=-20", "--set", "pitch0=5", "--set", "dlyTime2=250",
                                    "--set", "rvbSize1=0.3", "--set", "eq1Gain0=4.5", "--set", "shuffle=0.25" };
} // namespace

TEST (KelvoHostState, PrintsTheTreeOfASavedBlock)
{
    const auto state = tempFile ("printed.bin");
    juce::StringArray render { "render", "-o", tempFile ("printed.wav").getFullPathName(), "--seconds", "0.05",
                               "--save-state", state.getFullPathName() };
    render.addArray (kSettings);
    ASSERT_EQ (runHost (render).exitCode, 0);

    const auto run = runHost ({ "state", state.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto xml = juce::parseXML (run.output);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("Parameters"));
    EXPECT_EQ (xml->getNumChildElements(), 464);
    EXPECT_EQ (xml->getStringAttribute ("sliceTiming"), "1");
    EXPECT_TRUE (xml->hasAttribute ("plShuffle"));
    bool found = false;
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == "level3")
            found = std::abs (param->getDoubleAttribute ("value") + 20.0) < 1.0e-4;
    EXPECT_TRUE (found);
}

TEST (KelvoHostState, UnreadableBlocksGiveOneLineAndExitTwo)
{
    const auto valid = "<?xml version=\"1.0\"?> <Parameters/>";
    const struct
    {
        const char* name;
        juce::StringArray args;
    } cases[] = {
        { "no file", { "state" } },
        { "two files", { "state", "a", "b" } },
        { "missing file", { "state", "/nonexistent/state.bin" } },
        { "empty file", { "state", writeBytes ("empty.bin", {}).getFullPathName() } },
        { "short block", { "state", writeBytes ("short.bin", juce::MemoryBlock ("VC2!", 4)).getFullPathName() } },
        { "other magic", { "state", writeBytes ("magic.bin", blockAround (0x12345678, valid)).getFullPathName() } },
        { "zero length", { "state", writeBytes ("zero.bin", juce::MemoryBlock ("VC2!\0\0\0\0<a/>", 12)).getFullPathName() } },
        { "not XML", { "state", writeBytes ("text.bin", blockAround (0x21324356, "plain words")).getFullPathName() } },
        { "other root", { "state", writeBytes ("root.bin", blockAround (0x21324356, "<Preset/>")).getFullPathName() } },
        { "nested 30,000 deep", { "state", writeBytes ("deep.bin", blockAround (0x21324356, "<Parameters>"
                                  + juce::String::repeatedString ("<a>", 30000))).getFullPathName() } },
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE (kelvotest::failedInOneLine (runHost (c.args))) << c.name;
    }

    const auto help = runHost ({ "state", "--help" });
    EXPECT_EQ (help.exitCode, 0);
    EXPECT_TRUE (help.output.contains ("usage: kelvo-host state"));
}

TEST (KelvoHostRender, RestoredStateRendersExactlyAsTheRunThatSavedIt)
{
    const auto first = tempFile ("first.wav"), second = tempFile ("second.wav");
    const auto savedFirst = tempFile ("first.bin"), savedSecond = tempFile ("second.bin");

    juce::StringArray a { "render", "-o", first.getFullPathName(), "--bars", "1", "--offline", "--save-state",
                          savedFirst.getFullPathName() };
    a.addArray (kSettings);
    auto run = runHost (a);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    run = runHost ({ "render", "-o", second.getFullPathName(), "--bars", "1", "--offline", "--state",
                     savedFirst.getFullPathName(), "--save-state", savedSecond.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto audioFirst = kelvotest::readWav (first).audio;
    ASSERT_GT (audioFirst.getNumSamples(), 0);
    EXPECT_TRUE (sameSamples (audioFirst, kelvotest::readWav (second).audio));
    EXPECT_TRUE (fileBytes (savedFirst) == fileBytes (savedSecond)) << "the restored run saves the same block";
}
