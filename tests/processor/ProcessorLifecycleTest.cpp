/*
 * Checks what a freshly built processor tells a host and what state it holds before playback is
 * prepared: its fixed answers, the bus layouts it takes, default values, the starting pattern,
 * envelopes and sample slots. The ProcessorAnswers tests use the processor that the fixture
 * provides, while the later tests build their own after emptying the sandbox home, since
 * construction itself looks for factory sounds and starts the worker threads. Whatever a test
 * wants found there must be on disk before the constructor runs.
 */
#include <gtest/gtest.h>

#include "processor/EditorSeam.h"
#include "processor/PluginProcessor.h"
#include "samples/SampleBank.h"
#include "support/AudioFiles.h"
#include "support/ProcessorFixture.h"

using kelvotest::ProcessorTest;
using kelvotest::Sandbox;
using Status = KelvoProcessor::SampleStatus;

namespace
{
// Builds a layout bus by bus in list order, the first set of each list becoming the main bus. An
// empty list leaves that direction without a bus, which is how the cases below express no input or
// no output.
juce::AudioProcessor::BusesLayout layoutWith (std::initializer_list<juce::AudioChannelSet> inputs,
                                              std::initializer_list<juce::AudioChannelSet> outputs)
{
    juce::AudioProcessor::BusesLayout layout;
    for (const auto& set : inputs)
        layout.inputBuses.add (set);
    for (const auto& set : outputs)
        layout.outputBuses.add (set);
    return layout;
}
} // namespace

using ProcessorAnswers = ProcessorTest;

TEST_F (ProcessorAnswers, ConstantAnswersToTheHost)
{
    EXPECT_EQ (processor->getName(), "Kelvo");
    EXPECT_DOUBLE_EQ (processor->getTailLengthSeconds(), 2.0);
    EXPECT_TRUE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
    EXPECT_FALSE (processor->isMidiEffect());
    EXPECT_TRUE (processor->hasEditor());
    EXPECT_EQ (processor->getNumPrograms(), 1);
    // The index lies beyond the single program: a host that asks for it still gets the one name.
    EXPECT_EQ (processor->getProgramName (5), "Default");
    // Selecting and renaming are accepted without effect: program 3 does not exist, so the current
    // one stays 0, and the new name for program 0 is dropped.
    processor->setCurrentProgram (3);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    processor->changeProgramName (0, "Other");
    EXPECT_EQ (processor->getProgramName (0), "Default");
    EXPECT_FALSE (processor->supportsDoublePrecisionProcessing());
    // The default layout has no input, although the layout test below shows that adding one is
    // accepted.
    EXPECT_EQ (processor->getTotalNumInputChannels(), 0);
    EXPECT_EQ (processor->getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor->getBus (false, 0)->getName(), "Output");
}

TEST_F (ProcessorAnswers, AcceptsExactlyAStereoMainOutput)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        const char* what;
        juce::AudioProcessor::BusesLayout layout;
        bool supported;
    };
    // The first three cases vary the input and must all pass, so an input bus has no say. The last
    // three must fail on their output: a stereo input does not make up for a missing output bus,
    // and that case also makes the check cope with an empty output list.
    const Case cases[] = {
        { "stereo out", layoutWith ({}, { Set::stereo() }), true },
        { "stereo out with a mono input", layoutWith ({ Set::mono() }, { Set::stereo() }), true },
        { "stereo out with a stereo input", layoutWith ({ Set::stereo() }, { Set::stereo() }), true },
        { "mono out", layoutWith ({}, { Set::mono() }), false },
        { "surround out", layoutWith ({}, { Set::create5point1() }), false },
        { "no output bus", layoutWith ({ Set::stereo() }, {}), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (processor->isBusesLayoutSupported (c.layout), c.supported) << c.what;
}

TEST_F (ProcessorAnswers, MembersStartAtTheirDefaults)
{
    auto& p = *processor;
    // Tempo is held as an integer in hundredths, so 12000 is 120 BPM.
    EXPECT_EQ (p.readouts.bpmTimes100.load(), 12000);
    EXPECT_DOUBLE_EQ (p.hostRate, 44100.0);
    EXPECT_EQ (p.editorMode.load(), 0);
    EXPECT_EQ (p.chromaticMask.load(), 0);
    EXPECT_EQ (p.noteDiceMask, 0);
    // Zero is a real slot or track, so -1 stands for nothing waiting. A default of 0 would read as
    // a request for the first one.
    EXPECT_EQ (p.mailboxes.auditionSlot.load(), -1);
    EXPECT_EQ (p.mailboxes.padHitTrack.load(), -1);
    EXPECT_EQ (p.mailboxes.sliceAudition.load(), -1);
    EXPECT_EQ (p.slots.pendingAuditionSlot.load(), -1);
    EXPECT_FALSE (p.mailboxes.releaseHeld.load());
    EXPECT_FALSE (p.mailboxes.recordArmed.load());
    EXPECT_FALSE (p.mailboxes.stopPreview.load());
    EXPECT_EQ (p.mailboxes.spectrumTap.source.load(), -1);
    // This rate has its own default, unlike hostRate at 44100 above.
    EXPECT_FLOAT_EQ (p.mailboxes.spectrumTap.sampleRate.load(), 48000.0f);
    EXPECT_FLOAT_EQ (p.readouts.playheadTap.position.load(), -1.0f);
    EXPECT_FLOAT_EQ (p.readouts.playheadTap.blockSeconds.load(), 0.01f);
    EXPECT_EQ (p.effects.fxLinks.size(), 176u);
    for (int t = 0; t < 8; ++t)
    {
        EXPECT_EQ (p.readouts.playStep[t].load(), -1);
        EXPECT_EQ (p.readouts.lastVoicedStep[t].load(), -1);
        EXPECT_EQ (p.readouts.loopStep[t].load(), -1);
        // No position is smaller than this value, so nothing counts as already fired, not even at
        // a negative position.
        EXPECT_EQ (p.sequencer.firedUpTo[t], std::numeric_limits<juce::int64>::min());
        EXPECT_FLOAT_EQ (p.effects.sliceSettings[t].groove.load(), 1.0f);
        EXPECT_EQ (p.effects.sliceSettings[t].count.load(), 1);
        EXPECT_TRUE (p.effects.sliceSettings[t].flow.load());
    }
}

TEST_F (ProcessorAnswers, DefaultPatternAndEmptyLocks)
{
    auto& p = *processor;
    for (int t = 0; t < 8; ++t)
    {
        EXPECT_EQ (p.pattern.activeMask[t].load(), PatternModel::kDefaultPattern[t]);
        EXPECT_EQ (p.pattern.patternLengths[t].load(), 32);
        for (int s = 0; s < 32; ++s)
        {
            // NaN stands for no lock, since 0 is itself a usable lock value. NaN does not compare
            // equal even to itself, so the checks need std::isnan: EXPECT_EQ against NAN would
            // fail on a correct step.
            const auto d = p.pattern.getStepData (t, s);
            EXPECT_EQ (d.vel[0], 127.0f);
            EXPECT_EQ (d.vel[2], 127.0f);
            EXPECT_EQ (d.ratchet, 1);
            EXPECT_EQ (d.gate, 1);
            EXPECT_EQ (d.pan, 0.0f);
            EXPECT_EQ (d.cyc, 0u);
            for (float lock : d.locks)
                EXPECT_TRUE (std::isnan (lock));
            for (float lock : d.eq)
                EXPECT_TRUE (std::isnan (lock));
            EXPECT_TRUE (std::isnan (d.shuffle));
            EXPECT_TRUE (std::isnan (d.fdbk));
        }
    }
    // Kick on 1, 5, 9 ...; closed hat on 3, 7 ...; snare on 5, 13, 21, 29 (numbered from 1).
    EXPECT_EQ (PatternModel::kDefaultPattern[0], 0x11111111u);
    // The lowest bit is the first step. 0x44444444 sets bits 2, 6, 10 and so on, which are steps
    // 3, 7, 11 counted from 1.
    EXPECT_EQ (PatternModel::kDefaultPattern[1], 0x44444444u);
    // One bit in every eight, beginning at bit 4: bits 4, 12, 20 and 28.
    EXPECT_EQ (PatternModel::kDefaultPattern[3], 0x10101010u);
}

TEST_F (ProcessorAnswers, EnvelopesStartFlatAtVersionOne)
{
    for (int t = 0; t < 8; ++t)
    {
        for (auto* env : { &processor->effects.ampEnv[t], &processor->effects.pitchEnv[t] })
        {
            // The flat level differs by kind: full level for amplitude, no offset for pitch. Both
            // points, at x 0 and 1, share it.
            const float level = env == &processor->effects.ampEnv[t] ? 1.0f : 0.0f;
            EXPECT_EQ (env->version.load(), 1);
            EXPECT_EQ (env->count.load(), 2);
            EXPECT_FALSE (env->on.load());
            EXPECT_EQ (env->x[0].load(), 0.0f);
            EXPECT_EQ (env->x[1].load(), 1.0f);
            EXPECT_EQ (env->y[0].load(), level);
            EXPECT_EQ (env->y[1].load(), level);
        }
    }
}

TEST_F (ProcessorAnswers, WithoutFactorySoundsEverySlotIsEmptyAndTheFoldersExist)
{
    for (int s = 0; s < 8; ++s)
    {
        EXPECT_EQ (processor->slots.getSlotStatus (s), Status::empty);
        EXPECT_TRUE (processor->slots.getSlotRef (s).isEmpty());
    }
    for (int s = 0; s < 6; ++s)
        EXPECT_TRUE (SampleBank::factoryFolder (s).isDirectory()) << s;
}

TEST (ProcessorFactory, SlotsWithAValidFactorySoundStartLoading)
{
    // The home must be empty first: leftovers from another test would turn up as factory sounds.
    Sandbox::clearHome();
    // Kick: a valid file; snare: only an invalid one (96 kHz); clap: an invalid first file then a valid one.
    ASSERT_TRUE (kelvotest::writeSineFile (SampleBank::factoryFolder (0).getChildFile ("kick.wav"), 48000, 1, 24, 0.5));
    // Written like the kick apart from the rate, so the rate alone makes it invalid, and with no
    // other file in the folder the slot has to stay empty.
    ASSERT_TRUE (
        kelvotest::writeSineFile (SampleBank::factoryFolder (3).getChildFile ("snare.wav"), 96000, 1, 24, 0.5));
    // The 32 is what sets this file apart from the kick. Slot 4 shows that a rejected file makes
    // the search go on to the next one instead of giving up.
    ASSERT_TRUE (kelvotest::writeSineFile (SampleBank::factoryFolder (4).getChildFile ("a.wav"), 48000, 1, 32, 0.5));
    ASSERT_TRUE (kelvotest::writeSineFile (SampleBank::factoryFolder (4).getChildFile ("b.aif"), 44100, 2, 16, 0.5));

    // Construction picks the files and requests the loads; no further call is made before the
    // statuses are read.
    KelvoProcessor processor;

    // Requested slots are loading until the loader installs their sound.
    const bool requested[8] = { true, false, false, false, true, false, false, false };
    for (int s = 0; s < 8; ++s)
    {
        const auto status = processor.slots.getSlotStatus (s);
        // The loader runs on its own thread and may finish before this line, so both states are
        // correct. Expecting loading alone would make the test depend on timing.
        if (requested[s])
            EXPECT_TRUE (status == Status::loading || status == Status::ready) << "slot " << s;
        else
            EXPECT_EQ (status, Status::empty) << "slot " << s;
    }
    // The reference is in place as soon as the load is requested, so it can be read here without
    // waiting for the loader.
    EXPECT_EQ (processor.slots.getSlotRef (0).rel, "Factory Sounds/Kick/kick.wav");
    EXPECT_EQ (processor.slots.getSlotRef (4).rel, "Factory Sounds/Clap/b.aif");
    EXPECT_EQ (processor.slots.getSlotRef (0).size, SampleBank::factoryFolder (0).getChildFile ("kick.wav").getSize());
    EXPECT_DOUBLE_EQ (processor.slots.getSlotRef (0).crop, -1.0);
    // Removes the written sounds so that later tests do not find them.
    Sandbox::clearHome();
}

// The engine's own programs carry no editor library: a host asking them for a window gets plain controls.
TEST (ProcessorEditor, WithoutTheEditorLibraryOpensPlainControls)
{
    Sandbox::clearHome();
    // Guards the premise: with an editor library installed, the check below would say nothing
    // about the fallback.
    ASSERT_EQ (installedEditorSeam().createEditor, nullptr);
    KelvoProcessor processor;
    EXPECT_TRUE (processor.hasEditor());
    // The caller owns the editor. Being declared after the processor, it is destroyed first, which
    // JUCE requires because an editor refers to its processor.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    EXPECT_NE (dynamic_cast<juce::GenericAudioProcessorEditor*> (editor.get()), nullptr);
}

TEST (ProcessorThreads, TwentyProcessorsStartAndStopTheirWorkers)
{
    Sandbox::clearHome();
    for (int i = 0; i < 20; ++i)
    {
        // Built and destroyed in turn, so one of these instances lives at a time. Both threads
        // must already run when the constructor returns, with no call to prepare playback.
        auto processor = std::make_unique<KelvoProcessor>();
        EXPECT_TRUE (processor->sampleLoader.isThreadRunning());
        EXPECT_TRUE (processor->slotRenderer.isThreadRunning());
        processor.reset();
    }
    // The loop has destroyed each instance it made, so the count must be back at zero.
    EXPECT_EQ (kelvoInstanceCount(), 0);
}

TEST (ProcessorThreads, WorkersHaveTheirNames)
{
    Sandbox::clearHome();
    KelvoProcessor processor;
    EXPECT_EQ (processor.sampleLoader.getThreadName(), "Kelvo samples");
    EXPECT_EQ (processor.slotRenderer.getThreadName(), "Kelvo renders");
}
