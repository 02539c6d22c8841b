#include "support/EngineRig.h"

using kelvotest::installSound;
using kelvotest::makeBurst;
using kelvotest::VoiceCensus;

namespace
{
using kelvotest::kSixteenth;
constexpr float kNoLock = NAN;

// One track's pattern and locks, applied to track 0 before the transport starts.
struct StepSetup
{
    std::vector<int> steps;
    int length = 32;
    float shuffle = 0.0f;
    std::vector<std::pair<int, float>> swingLocks; // step, plShuffle
    std::vector<std::pair<int, float>> timeLocks;  // step, plTime in ms
    std::vector<std::pair<int, int>> ratchets;
    std::vector<std::pair<int, int>> gates; // step, gate length in steps
    std::vector<std::pair<int, juce::uint32>> cycles;
    bool gateSwitch = true; // the track's "gate": every voice shows its gate
};

struct TrackHit
{
    juce::int64 start;
    float gain;
    int gate; // samples
};

class Sequencer : public kelvotest::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        keepOnlyTracks ({ 0 });
        installSound (*processor, 0, kelvotest::makeSound (48000 * 8, [] (int) { return 0.5f; }));
    }

    void apply (const StepSetup& setup)
    {
        setSteps (0, {});
        for (int s : setup.steps)
            processor->pattern.activeMask[0].fetch_or (1u << s);
        processor->pattern.patternLengths[0].store (setup.length);
        setParam ("shuffle", setup.shuffle);
        setParam ("gate0", setup.gateSwitch ? 1.0f : 0.0f);
        for (auto [s, v] : setup.swingLocks)
            processor->pattern.plShuffle[s].store (v);
        for (auto [s, v] : setup.timeLocks)
            processor->pattern.plTime[0][s].store (v);
        for (auto [s, v] : setup.ratchets)
            processor->pattern.ratchets[0][s].store (v);
        for (auto [s, v] : setup.gates)
            processor->pattern.gateLengths[0][s].store (v);
        for (auto [s, v] : setup.cycles)
            processor->pattern.cycleFlags[0][s].store (v);
        rig->prepare (48000.0, rig->blockSize); // the shuffle smoother starts at its knob
    }

    std::vector<TrackHit> hits (int numSamples)
    {
        VoiceCensus census (*processor);
        census.render (*rig, numSamples);
        std::vector<TrackHit> out;
        for (const auto& v : census.ofTrack (0))
            out.push_back ({ v.start, v.gain, v.hold });
        return out;
    }
};

void expectHits (const std::vector<TrackHit>& seen, const std::vector<TrackHit>& expected, const std::string& name)
{
    ASSERT_EQ (seen.size(), expected.size()) << name;
    for (size_t i = 0; i < seen.size(); ++i)
    {
        EXPECT_EQ (seen[i].start, expected[i].start) << name << ", hit " << i;
        EXPECT_NEAR (seen[i].gain, expected[i].gain, 1.0e-6f) << name << ", hit " << i;
        EXPECT_EQ (seen[i].gate, expected[i].gate) << name << ", hit " << i;
    }
}
} // namespace

TEST_F (Sequencer, StepTimingFollowsSwingLocksAndRatchets)
{
    const float third = (64.0f / 127.0f) * (64.0f / 127.0f);
    struct Case
    {
        const char* name;
        StepSetup setup;
        std::vector<TrackHit> expected;
    };
    const Case cases[] = {
        // A shuffle of 0.5 delays odd sixteenths by 0.0625 beat; even ones stay on the grid.
        { "swing", { { 1, 2 }, 32, 0.5f }, { { 7500, 1.0f, kSixteenth }, { 12000, 1.0f, kSixteenth } } },
        // A swing lock of 0 on a step keeps it straight whatever the knob says.
        { "swing lock",
          { { 1, 3 }, 32, 0.5f, { { 1, 0.0f } } },
          { { 6000, 1.0f, kSixteenth }, { 18000 + 1500, 1.0f, kSixteenth } } },
        // -20 ms at 120 BPM is 0.04 beat early.
        { "timing lock", { { 4 }, 32, 0.0f, {}, { { 4, -20.0f } } }, { { 24000 - 960, 1.0f, kSixteenth } } },
        // Three ratchet hits a twelfth of a beat apart, each with its own velocity.
        { "ratchets",
          { { 2 }, 32, 0.0f, {}, {}, { { 2, 3 } } },
          { { 12000, 1.0f, 2000 }, { 14000, third, 2000 }, { 16000, 1.0f, 2000 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor->pattern.velocities[0][2][1].store (64.0f);
        apply (c.setup);
        rig->transport = {};
        expectHits (hits (30000), c.expected, c.name);
        processor->pattern.plShuffle[1].store (kNoLock);
        processor->pattern.plShuffle[3].store (kNoLock);
        processor->pattern.plTime[0][4].store (kNoLock);
        processor->pattern.ratchets[0][2].store (1);
    }
}

TEST_F (Sequencer, GatesTieToTheNextActiveStep)
{
    struct Case
    {
        const char* name;
        StepSetup setup;
        std::vector<TrackHit> expected;
    };
    const Case cases[] = {
        // Gate 4 with the next active step two later: the gate stops there.
        { "cut by step",
          { { 0, 2 }, 32, 0.0f, {}, {}, {}, { { 0, 4 } }, {}, false },
          { { 0, 1.0f, 2 * kSixteenth }, { 12000, 1.0f, -1 } } },
        // Nothing in the next three steps: three steps and one hit's share of the fourth.
        { "free", { { 0 }, 32, 0.0f, {}, {}, {}, { { 0, 4 } }, {}, false }, { { 0, 1.0f, 4 * kSixteenth } } },
        // Ratchets: the last hit ties over, with 1/h of a sixteenth of its own.
        { "ratchet",
          { { 0, 3 }, 32, 0.0f, {}, {}, { { 0, 2 } }, { { 0, 4 } }, {}, false },
          { { 0, 1.0f, -1 }, { 3000, 1.0f, 2 * kSixteenth + kSixteenth / 2 }, { 18000, 1.0f, -1 } } },
        // Near the end of a pattern the gate stops at its last step.
        { "pattern end", { { 6 }, 8, 0.0f, {}, {}, {}, { { 6, 4 } }, {}, false }, { { 36000, 1.0f, 2 * kSixteenth } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        apply (c.setup);
        rig->transport = {};
        expectHits (hits (40000), c.expected, c.name);
        processor->pattern.gateLengths[0][0].store (1);
        processor->pattern.gateLengths[0][6].store (1);
        processor->pattern.ratchets[0][0].store (1);
    }
}

TEST_F (Sequencer, CycleWordsChoosePassesAndLocks)
{
    // A pattern of one beat: step 0 of pass p sounds at p x 24000, an octave up by its pitch lock and
    // 10 ms early by its timing lock.
    struct Case
    {
        const char* name;
        juce::uint32 word;
        std::vector<juce::int64> starts;
        std::vector<double> rates;
    };
    const Case cases[] = {
        { "every pass", 0x0000, { -480, 23520, 47520, 71520 }, { 2, 2, 2, 2 } },
        { "count 1", 0x0100, { -480, 23520, 47520, 71520 }, { 2, 2, 2, 2 } },
        { "even passes", 0x0201, { -480, 47520 }, { 2, 2 } },
        { "second of three", 0x0302, { 23520 }, { 2 } },
        { "count above 8 reads as 8", 0x0f81, { -480, 7 * 24000 - 480, 8 * 24000 - 480 }, { 2, 2, 2 } },
        // Locks-off flag: failing passes still play, without the pitch lock but with the timing lock.
        { "locks off", 0x1201, { -480, 23520, 47520, 71520 }, { 2, 1, 2, 1 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StepSetup setup { { 0 }, 4 };
        setup.cycles = { { 0, c.word } };
        setup.gateSwitch = false;
        apply (setup);
        processor->pattern.plPitch[0][0].store (12.0f);
        processor->pattern.plTime[0][0].store (-10.0f);

        rig->transport = {};
        rig->transport.ppq = -0.5;
        VoiceCensus census (*processor);
        census.render (*rig, 12000 + 8 * 24000);

        std::vector<juce::int64> starts;
        std::vector<double> rates;
        for (const auto& v : census.ofTrack (0))
        {
            if (c.word != 0x0f81 && v.start - 12000 > 90000)
                continue; // the first four passes tell all but the longest cycle
            starts.push_back (v.start - 12000);
            rates.push_back (v.rate);
        }
        EXPECT_EQ (starts, c.starts);
        EXPECT_EQ (rates, c.rates);
    }
}

TEST_F (Sequencer, EveryHitFiresOnceWhateverTheBlockSize)
{
    // At 121 BPM the grid falls between samples, so hits meet block edges inside rounding range.
    StepSetup setup { { 0, 1, 2, 4, 5, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30 }, 32, 0.3f };
    setup.ratchets = { { 1, 3 } };
    setup.timeLocks = { { 5, 7.0f } };
    setup.gateSwitch = false;
    apply (setup);
    constexpr int kHits = 17 + 3;

    std::vector<juce::int64> reference;
    for (int blockSize : { 4096, 333, 64, 7, 1 })
    {
        rig->prepare (48000.0, blockSize);
        rig->transport = {};
        rig->transport.bpm = 121.0;
        const int before = processor->readouts.triggerCount[0].load();
        VoiceCensus census (*processor);
        census.render (*rig, (int) (8 * rig->samplesPerBeat()) - 100);

        std::vector<juce::int64> starts;
        for (const auto& v : census.ofTrack (0))
            starts.push_back (v.start);
        EXPECT_EQ ((int) starts.size(), kHits) << "block " << blockSize;
        EXPECT_EQ (processor->readouts.triggerCount[0].load() - before, kHits) << "block " << blockSize;
        if (reference.empty())
            reference = starts;
        EXPECT_EQ (starts, reference) << "block " << blockSize;
    }
}

TEST_F (Sequencer, SilencedHitsAreConsumedAndNotReplayed)
{
    setSteps (0, { 0, 4, 8 });
    setParam ("mute0", 1.0f);
    VoiceCensus census (*processor);
    census.render (*rig, 36000); // beats 0 and 1 pass while muted
    EXPECT_TRUE (census.started.empty());
    EXPECT_EQ (processor->readouts.triggerCount[0].load(), 0);

    setParam ("mute0", 0.0f);
    census.render (*rig, 24000);
    ASSERT_EQ (census.started.size(), 1u);
    EXPECT_EQ (census.started[0].start, 48000);
    EXPECT_EQ (processor->readouts.triggerCount[0].load(), 1);
}

TEST_F (Sequencer, PreRollCountsStepsAndPassesBackwards)
{
    setSteps (0, { 31 });
    rig->transport.ppq = -0.25; // sixteenth -1: the last step of pass -1
    VoiceCensus census (*processor);
    census.render (*rig, 512);
    EXPECT_EQ (processor->readouts.playStep[0].load(), 31);
    EXPECT_EQ (processor->readouts.playCycle[0].load(), -1);
    ASSERT_EQ (census.started.size(), 1u);
    EXPECT_EQ (census.started[0].start, 0);
}

TEST_F (Sequencer, PositionJumpsFireStepsAgain)
{
    struct Case
    {
        double jumpBack;
        int triggers;
    };
    for (const auto& c : { Case { 0.125, 2 }, Case { 0.2, 2 }, Case { 0.1, 1 }, Case { 0.0, 1 } })
    {
        setSteps (0, { 1 });
        rig->prepare (48000.0, 480);
        rig->transport = {};
        rig->transport.ppq = -1.0;  // every case starts after a jump
        rig->render (24000 + 7200); // up to beat 0.3: step 1 (beat 0.25) has fired
        const int before = processor->readouts.triggerCount[0].load();
        rig->transport.ppq -= c.jumpBack + 1.0;
        rig->transport.ppq += 1.0;
        rig->render (4800);
        EXPECT_EQ (processor->readouts.triggerCount[0].load() - before, c.triggers - 1) << "jump back " << c.jumpBack;
    }
}
