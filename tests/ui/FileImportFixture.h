#pragma once
#include <gtest/gtest.h>

#include "samples/SampleBank.h"
#include "support/AudioFiles.h"
#include "support/EditorFixture.h"
#include "support/Sandbox.h"

namespace kelvotest
{
// A window whose tracks take sound files from outside: files written into the sandbox, the slot loader running,
// and waits for the files the window decodes off its message thread.
class FileImportTest : public EditorTest
{
protected:
    static constexpr double kRate = 48000.0; // the engine's own rate: nothing to resample

    void SetUp() override
    {
        EditorTest::SetUp();
        SampleBank::setVolumesRoot (Sandbox::home().getChildFile ("Volumes")); // no disks to search
    }

    // A sine file of that length in the sandbox (folders below it created); its path.
    juce::File sound (const juce::String& relative, double seconds, double rate = kRate)
    {
        const auto file = Sandbox::home().getChildFile (relative);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (writeSineFile (file, rate, 1, 16, seconds, 100.0));
        return file;
    }
    // A file named like audio that holds none.
    juce::File junk (const juce::String& relative)
    {
        return writeText (Sandbox::home().getChildFile (relative), "not a sound at all");
    }

    void selectTrack (int track) { setParam ("instrumentType", (float) track); }

    // Runs the message loop until the window has every decoded file back, then until the loader settled.
    void settleFiles()
    {
        const auto until = juce::Time::getMillisecondCounter() + 10000;
        while (
            (editor().filesDecoding > 0 || (editor().cropFile != juce::File() && editor().cropOverlay.lows.empty())) &&
            juce::Time::getMillisecondCounter() < until)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        ASSERT_EQ (editor().filesDecoding, 0) << "a decode never came back";
        ASSERT_TRUE (processor->slots.samplesSettled.wait (10000)) << "the loader never settled";
    }

    void drop (const juce::StringArray& paths)
    {
        editor().filesDropped (paths, 100, 100);
        settleFiles();
    }
    void drop (const juce::File& file) { drop (juce::StringArray (file.getFullPathName())); }

    SampleRef slotRef (int track) { return processor->slots.getSlotRef (track); }
    KelvoProcessor::SampleStatus status (int track) { return processor->slots.getSlotStatus (track); }
    juce::StringArray flash() const
    {
        auto& lines = window->editor().sampleEditor.flash;
        return { lines[0], lines[1], lines[2] };
    }
};
} // namespace kelvotest
