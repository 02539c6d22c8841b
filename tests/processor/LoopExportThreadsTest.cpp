/*
 * Runs export jobs on the exporter's own thread and checks how they start, replace each other, end
 * early and deliver. The test body is the message thread: results arrive only while it runs the
 * dispatch loop, so each wait pumps messages instead of just sleeping. The callback therefore
 * appends to the results on the same thread that reads them, and no lock is needed. A job works on
 * the live processor, so the exporter has to be gone before the engine is torn down.
 */
#include "processor/LoopExporter.h"
#include "support/EngineRig.h"
#include <thread>

namespace
{
// Prompt is well inside the 15 s the export thread is given to stop, on a loaded machine too: a long job takes minutes.
constexpr double kPromptMs = LoopExporter::kStopWaitMs / 2.0;

class LoopExportThreads : public kelvotest::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Loops of a second: jobs that end soon unless a test makes them long.
        for (int t : { 0, 1, 3 })
        {
            kelvotest::installSound (*processor, t, kelvotest::makeBurst (4800, 300.0));
            // Eight steps of an eighth of a second each make one second at 120 BPM.
            processor->pattern.patternLengths[t].store (8);
        }
        parent = kelvotest::tempFile ("thread-exports");
        parent.deleteRecursively();
        exporter = std::make_unique<LoopExporter>();
        exporter->onExported = [this] (const ExportFiles& files)
        {
            onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            results.push_back (files);
        };
    }

    // The exporter goes first because a job still running reads the processor, which the base
    // class takes down. It also goes before the results its callback writes to.
    void TearDown() override
    {
        exporter.reset();
        EngineTest::TearDown();
    }

    // Loops of minutes: a job that runs long after it started.
    void makeJobsLong()
    {
        processor->readouts.bpmTimes100.store (2000);
        for (int t : { 0, 1, 3 })
        {
            processor->pattern.patternLengths[t].store (16);
            // The word holds a count of 8 above the low byte and the first cycle's bit below. 16
            // steps times 8 cycles are 128 steps, and at 20 BPM a step lasts 0.75 s, so the loop
            // is 96 s long.
            processor->pattern.cycleFlags[t][0].store (0x801u);
        }
    }

    // Pumps messages in slices of 10 ms until the condition holds or the time is up. A timeout is
    // not reported here, so callers must check the condition themselves afterwards.
    void dispatchUntil (const std::function<bool()>& done, double ms = 20000.0)
    {
        const auto until = juce::Time::getMillisecondCounterHiRes() + ms;
        while (! done() && juce::Time::getMillisecondCounterHiRes() < until)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    juce::File parent;
    std::unique_ptr<LoopExporter> exporter;
    std::vector<ExportFiles> results;
    bool onMessageThread = false;
};
} // namespace

TEST_F (LoopExportThreads, AJobRunsOnItsOwnThreadAndHandsItsFilesToTheMessageThread)
{
    EXPECT_EQ (exporter->getThreadName(), "Kelvo loop export");
    exporter->startExport (*processor, ExportJob::take (*processor), parent);
    dispatchUntil ([this] { return ! results.empty(); });
    // An assertion rather than an expectation, because the lines below would index an empty vector
    // after a timeout.
    ASSERT_EQ (results.size(), 1u);
    EXPECT_TRUE (onMessageThread);
    EXPECT_EQ (results[0].all.size(), 3);
    EXPECT_EQ (results[0].mix.size(), 1);
    EXPECT_TRUE (results[0].folder.isAChildOf (parent));
}

TEST_F (LoopExportThreads, ANewJobStopsTheRunningOneAndOnlyItsResultArrives)
{
    makeJobsLong();
    const auto began = juce::Time::getMillisecondCounterHiRes();
    exporter->startExport (*processor, ExportJob::take (*processor), parent);
    // Gives the first job time to get under way. Sleeping does not dispatch messages, so nothing
    // can be delivered yet.
    juce::Thread::sleep (50);

    // Back to 120 BPM and no cycle rules: 16 steps, two seconds. The tempo also marks the second
    // job, because it appears in the file names.
    processor->readouts.bpmTimes100.store (12000);
    for (int t : { 0, 1, 3 })
        processor->pattern.cycleFlags[t][0].store (0);
    const int second = exporter->startExport (*processor, ExportJob::take (*processor), parent);
    // The clock started before the 50 ms sleep, so the bound covers the sleep, the first job's
    // stop and the second one's start.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - began, kPromptMs) << "the first job stopped at once";
    EXPECT_EQ (second, exporter->jobId.load());

    dispatchUntil ([this] { return ! results.empty(); });
    // Dispatches a little longer, so that a late result of the first job would show up as a second
    // entry.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    ASSERT_EQ (results.size(), 1u);
    // The stopped job was taken at 20 BPM, so this name can only come from the second one.
    EXPECT_TRUE (results[0].mix[0].endsWith ("Kelvo MASTER 120bpm.wav"));
}

TEST_F (LoopExportThreads, ClosingDuringAJobEndsItPromptlyAndDropsItsResult)
{
    makeJobsLong();
    exporter->startExport (*processor, ExportJob::take (*processor), parent);
    juce::Thread::sleep (50);
    const auto began = juce::Time::getMillisecondCounterHiRes();
    // Destroying the exporter has to stop the job and wait for its thread; the next line measures
    // that wait.
    exporter.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - began, kPromptMs);
    // A message already queued by the job is dispatched now, after its exporter is gone, and must
    // not reach the callback.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_TRUE (results.empty());
}

TEST_F (LoopExportThreads, ExportsWhileTheAudioThreadPlaysAndTheEditorEdits)
{
    // Short tails, so the job stays brief.
    setParam ("delay3", 0.4f);
    setParam ("dlyFdbk3", 0.1f);
    setParam ("reverb0", 0.3f);
    processor->effects.driveFx[3].sidechain.store (0.5f);

    // Atomic because this thread clears it while the audio thread reads it.
    std::atomic<bool> playing { true };
    std::thread audio (
        [&]
        {
            // Blocks at about the pace of a host's audio thread.
            while (playing.load())
            {
                rig->render (512);
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });

    exporter->startExport (*processor, ExportJob::take (*processor), parent);
    // Edits until the result arrives, at most 2,000 rounds. The dispatch at the end of each round
    // is what lets the result in.
    for (int i = 0; results.empty() && i < 2000; ++i)
    {
        // What the editor does meanwhile: steps, locks, envelopes, slices, effect parameters.
        processor->setStep (i % 32, (i & 1) != 0);
        // NAN means no lock, so the step's level lock switches between -6 and none every two
        // rounds.
        processor->pattern.plLvl[3][i % 32].store ((i & 2) != 0 ? -6.0f : NAN);
        processor->effects.ampEnv[3].on.exchange ((i & 4) != 0);
        processor->effects.ampEnv[3].y[1].exchange (0.5f);
        // The version goes up last, once the switch and the point hold their new values.
        processor->effects.ampEnv[3].version.fetch_add (1);
        // The count runs through 1 to 4, so the number of slices changes under the running job.
        processor->effects.sliceSettings[1].count.exchange (1 + i % 4);
        setParam ("level1", (float) -(i % 12));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }
    dispatchUntil ([this] { return ! results.empty(); });
    // The flag must fall before the join or the join would never return. Both come before the
    // assertion: a failed one leaves the test, and destroying a thread that is still joinable ends
    // the whole program.
    playing.store (false);
    audio.join();
    ASSERT_EQ (results.size(), 1u);
    EXPECT_FALSE (results[0].mix.isEmpty());
}
