/*
 * Renders loops offline and compares them with the live engine, with each other and with silence.
 * A render plays enough loops ahead for tails to build up, then keeps the last one, so the result
 * can repeat without a gap. The fixture starts with no track playing; each test installs its
 * sounds, sets steps and effects, and asks for a loop at 120 BPM and the test rate. A render that
 * is stopped returns a buffer without channels, whereas one with nothing to play returns silence
 * of full length.
 */
#include "support/EngineRig.h"
#include "support/Signals.h"

namespace
{
using kelvotest::kTestRate;

// A decaying stereo tone with a sharp start.
SampleBuffer::Ptr toneHit (double hz, double seconds, double decaySeconds = 0.08)
{
    return kelvotest::makeSound (
        (int) (seconds * kTestRate),
        [=] (int i)
        {
            // The envelope falls to about 37 percent after decaySeconds, so a short decay leaves
            // the end of the sound nearly silent.
            return 0.7f * (float) (std::sin (juce::MathConstants<double>::twoPi * hz * i / kTestRate) *
                                   std::exp (-i / (decaySeconds * kTestRate)));
        },
        2);
}

class LoopRender : public kelvotest::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        keepOnlyTracks ({});
    }

    juce::AudioBuffer<float> loopOf (std::initializer_list<int> tracks, bool withMaster = false)
    {
        return processor->renderLoop (juce::Array<int> (tracks), withMaster, 120.0, kTestRate);
    }

    // Sums the squared samples of all channels from `from` up to, but not including, `to`. It
    // compares loudness over a stretch without depending on where single peaks fall.
    static double energyIn (const juce::AudioBuffer<float>& b, int from, int to)
    {
        double sum = 0.0;
        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int i = from; i < to; ++i)
                sum += (double) b.getSample (c, i) * b.getSample (c, i);
        return sum;
    }
};
} // namespace

// The offline render and the audio thread play the same pattern through the same chain: the loop an
// export returns is what the live engine plays at the same point in its song, from a fresh start.
TEST_F (LoopRender, ASingleTrackLoopSoundsAsTheLiveEngineAtTheSamePoint)
{
    struct Case
    {
        const char* name;
        std::function<void()> program;
        // Small enough to mean the same signal apart from rounding; a case with a known timing
        // difference sets its own.
        double tolerance = 1.0e-5;
    };
    const auto common = [this]
    {
        kelvotest::installSound (*processor, 3, toneHit (220.0, 0.4));
        processor->pattern.patternLengths[3].store (16);
        setSteps (3, { 0, 3, 4, 6, 9, 11, 14 });
    };
    const Case cases[] = {
        { "steps, ratchets, gates, cycles, locks and every effect",
          [&]
          {
              common();
              processor->pattern.ratchets[3][3].store (3);
              processor->pattern.velocities[3][3][1].store (64.0f);
              processor->pattern.gateLengths[3][6].store (3);
              processor->pattern.pans[3][9].store (-0.5f);
              // Two cycles of a 16-step pattern make this case's loop 32 steps long, so both the
              // cycle with the locks and the one without are compared.
              processor->pattern.cycleFlags[3][11].store (0x1202u); // on the second of two cycles, else locks off
              processor->pattern.plLP[3][11].store (900.0f);
              processor->pattern.plTime[3][14].store (12.0f);
              processor->pattern.plEq[3][3][4].store (6.0f);
              processor->pattern.plDly[3][9].store (0.8f);
              setParam ("shuffle", 0.3f);
              setParam ("gate3", 1.0f);
              setParam ("decay3", 0.6f);
              setParam ("hpCutoff3", 80.0f);
              setParam ("eq3", 1.0f);
              setParam ("eqLp3", 9000.0f);
              setParam ("drive3", 0.4f);
              setParam ("delay3", 0.3f);
              setParam ("reverb3", 0.25f);
              setParam ("trkPan3", 0.3f);
              setParam ("trkWidth3", 0.7f);
          } },
        { "mono with a loop",
          [&]
          {
              common();
              setParam ("mono3", 1.0f);
              setParam ("loopOn3", 1.0f);
              setParam ("loopStart3", 0.1f);
              setParam ("loopEnd3", 0.3f);
          } },
        { "slices with their groove",
          [&]
          {
              common();
              auto& slices = processor->effects.sliceSettings[3];
              slices.count.store (3);
              slices.start[1].store (0.262f);
              slices.start[2].store (0.61f);
              processor->pattern.plSlice[3][4].store (1.0f);
              processor->pattern.plSlice[3][9].store (2.0f);
              setParam ("sliceMode3", 1.0f);
          },
          // The groove puts steps between frames: the audio thread starts such a slice at its exact
          // fraction of a frame, an export on the frame before it.
          0.01 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case gets a new engine, so no setting, lock or ringing tail from the previous one
        // leaks in.
        TearDown();
        SetUp();
        c.program();
        // Prepared after the settings are in place, so that the live engine starts its song from
        // the beginning with them.
        rig->prepare (kTestRate, 512);

        // Made with the same arguments as the render, because its numbers are used below to find
        // the loop in the live output.
        const auto plan = processor->planLoop ({ 3 }, false, 120.0, kTestRate);
        const auto loop = loopOf ({ 3 });
        ASSERT_EQ (loop.getNumSamples(), plan.loopSamples);
        // Without a pre-roll the loop would start at the song's first frame, and the comparison
        // would say nothing about tails carried into it.
        ASSERT_GT (plan.preRollLoops, 0);
        // The live engine plays the whole span, pre-roll included, so that both sides have the
        // same past when the loop begins.
        const auto live = rig->render ((int) plan.spanFrames);

        const int start = (int) plan.loopStart();
        double diff = 0.0;
        // Finds the largest difference over both channels. Frame i of the loop belongs to live
        // frame start + i: with one pre-roll loop of 96,000 frames, frame 0 is compared with frame
        // 96,000.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < plan.loopSamples; ++i)
                diff = std::max (diff, (double) std::abs (loop.getSample (ch, i) - live.getSample (ch, start + i)));
        // Two silent buffers would agree perfectly, so the loop must also be audible.
        EXPECT_GT (loop.getMagnitude (0, plan.loopSamples), 0.05f);
        EXPECT_LT (diff, c.tolerance) << "largest difference";
    }
}

TEST_F (LoopRender, TailsOfTheRollBeforeTheLoopRingIntoItsStart)
{
    kelvotest::installSound (*processor, 0, toneHit (300.0, 0.3, 0.03));
    processor->pattern.patternLengths[0].store (32);
    // The hit falls at sample 48,000 of 192,000, which leaves three seconds of echoes before the
    // loop comes round.
    setSteps (0, { 8 }); // step 9, a quarter of the way in
    setParam ("delay0", 0.5f);
    setParam ("dlySync0", 1.0f);
    setParam ("dlyFdbk0", 0.5f);

    const auto loop = loopOf ({ 0 });
    ASSERT_EQ (loop.getNumSamples(), 192000);
    // The loop's own hit comes much later, so sound in the first tenth of a second can only be
    // left over from the pass before.
    EXPECT_GT (energyIn (loop, 0, 4800), 1.0e-4) << "the echoes of the hit before the loop reach its start";

    for (int ch = 0; ch < 2; ++ch)
    {
        const float* x = loop.getReadPointer (ch);
        float largest = 0.0f;
        for (int i = 1; i < loop.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (x[i] - x[i - 1]));
        // The step from the last sample back to the first may be no larger than the largest one
        // inside the loop. A bigger jump would click at every repeat.
        EXPECT_LE (std::abs (x[0] - x[loop.getNumSamples() - 1]), largest) << "channel " << ch;
    }
}

TEST_F (LoopRender, ATrackDucksUnderTheKickThatIsNotExported)
{
    kelvotest::installSound (*processor, 0, toneHit (60.0, 0.3, 0.1));
    kelvotest::installSound (*processor, 3,
                             kelvotest::makeSound (
                                 48000, [] (int i) { return 0.3f * (float) std::sin (i * 0.05); }, 2));
    setSteps (0, { 0, 8, 16, 24 });
    setSteps (3, { 0 });
    processor->pattern.patternLengths[3].store (32);

    // Rendered before the sidechain is set, as the reference for the ducked loop.
    const auto plain = loopOf ({ 3 });
    processor->effects.driveFx[3].sidechain.store (0.5f);
    const auto ducked = loopOf ({ 3 });
    ASSERT_EQ (ducked.getNumSamples(), plain.getNumSamples());

    // Under the kick on step 9 the track is pulled down; the kick itself is nowhere.
    const int beat = 8 * 6000;
    EXPECT_LT (energyIn (ducked, beat, beat + 2400), 0.3 * energyIn (plain, beat, beat + 2400));
    const auto kickAlone = loopOf ({ 0 });
    // Shows that the kick is loud in this stretch when it is exported itself.
    EXPECT_GT (energyIn (kickAlone, beat, beat + 2400), 1.0);
    EXPECT_LT (energyIn (ducked, beat, beat + 2400), energyIn (plain, beat, beat + 2400));

    processor->effects.driveFx[0].sidechain.store (1.0f); // the kick never ducks itself
    // Exact equality: even at full sidechain the kick's own loop must not change by a single bit
    // of energy.
    EXPECT_EQ (energyIn (loopOf ({ 0 }), 0, 96000), energyIn (kickAlone, 0, 96000));
}

TEST_F (LoopRender, TheMixRunsTheMasterChainOverEveryTrack)
{
    kelvotest::installSound (*processor, 0, toneHit (100.0, 0.2));
    kelvotest::installSound (*processor, 1, toneHit (900.0, 0.2));
    setSteps (0, { 0, 16 });
    // The two tracks play on different steps, but both fit the same 32-step loop, so their files
    // line up sample for sample.
    setSteps (1, { 8, 24 });

    const auto kick = loopOf ({ 0 }), hat = loopOf ({ 1 });
    auto sum = loopOf ({ 0, 1 });
    ASSERT_EQ (sum.getNumSamples(), kick.getNumSamples());
    double apart = 0.0;
    // Subtracts both single loops from the mix; whatever remains is what rendering the tracks
    // together changed.
    for (int i = 0; i < sum.getNumSamples(); ++i)
        apart = std::max (apart,
                          (double) std::abs (sum.getSample (0, i) - kick.getSample (0, i) - hat.getSample (0, i)));
    EXPECT_LT (apart, 1.0e-5) << "without the master the tracks just add";

    setParam ("masterVolume", -6.0f);
    const auto master = loopOf ({ 0, 1 }, true);
    // -6 dB is a factor of about 0.501, and the tolerance leaves room for what else the master
    // chain does to the peak.
    EXPECT_NEAR (master.getMagnitude (0, 48000), 0.5f * sum.getMagnitude (0, 48000), 0.02f);

    // No track sounds: the master chain does not run and the loop is silence of the loop's length.
    keepOnlyTracks ({});
    const auto silent = loopOf ({ 0, 1 }, true);
    EXPECT_EQ (silent.getNumSamples(), 6000 * 32);
    EXPECT_EQ (silent.getMagnitude (0, silent.getNumSamples()), 0.0f);
    // An empty track list still has a length of one step, 6,000 samples, even though there is no
    // pattern to take it from.
    EXPECT_EQ (loopOf ({}).getNumSamples(), 6000) << "no tracks: one step of silence";
}

TEST_F (LoopRender, AStopRequestReturnsNoLoop)
{
    kelvotest::installSound (*processor, 0, toneHit (100.0, 0.2));
    setSteps (0, { 0 });
    int asked = 0;
    // The answer turns to yes at the 11th question, so the bound below allows one more before the
    // render gives up.
    const auto loop = processor->renderLoop ({ 0, 1 }, true, 120.0, kTestRate, [&] { return ++asked > 10; });
    EXPECT_EQ (loop.getNumChannels(), 0);
    EXPECT_LE (asked, 12);
}
