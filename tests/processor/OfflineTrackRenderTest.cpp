/*
 * Renders one track offline and checks where its hits fall. The fixture leaves no active steps,
 * installs a short click and sets a pattern of 4 steps, so one cycle lasts 24000 samples at 120
 * BPM and 48 kHz. Each test then writes steps, locks and flags straight into the pattern, and the
 * hit positions are read back from the left channel. The start argument says where cycle 0 begins,
 * which lets a render also cover the cycles before it.
 */
#include "support/EngineRig.h"

namespace
{
using kelvotest::kSixteenth;

class OfflineTrackRender : public kelvotest::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        keepOnlyTracks ({});
        // A short click: onsets closer than a step apart still stand apart.
        kelvotest::installSound (*processor, 0, kelvotest::makeBurst (400, 1000.0, 0.8f));
        processor->pattern.patternLengths[0].store (4);
    }

    // Where the track's hits start in a render of numSamples frames whose cycle 0 begins at start.
    std::vector<int> onsets (int numSamples, int start)
    {
        std::vector<float> left ((size_t) numSamples), right ((size_t) numSamples);
        EXPECT_TRUE (
            processor->renderTrackInto (0, 120.0, 48000.0, numSamples, start, left.data(), right.data(), nullptr));
        // Above the filters' faint ringing, a voice's declick shows its start two frames late.
        auto starts = kelvotest::voiceStarts (left.data(), numSamples, 0.01f, 900);
        // At this threshold the helper reports each start one frame late, so a hit at frame 0
        // comes back as 1.
        for (auto& s : starts)
            --s;
        return starts;
    }
};
} // namespace

TEST_F (OfflineTrackRender, HitsFollowThePatternRulesBeforeAndAfterCycleZero)
{
    struct Case
    {
        const char* name;
        std::function<void (KelvoProcessor&)> program;
        int numSamples, start;
        std::vector<int> expected;
    };
    using P = KelvoProcessor&;
    // A sixteenth is 6000 samples. With cycle 0 at 8 sixteenths, a render of 16 covers cycles -2
    // to 1; every second one, counted back from 0, means cycles -2 and 0.
    const Case cases[] = {
        { "every second cycle, counted back from cycle 0",
          [] (P p) { p.pattern.cycleFlags[0][0].store (0x201u); },
          16 * kSixteenth,
          8 * kSixteenth,
          { 0, 8 * kSixteenth } },
        { "a count of 1 plays on every cycle",
          [] (P p) { p.pattern.cycleFlags[0][0].store (0x100u); },
          16 * kSixteenth,
          8 * kSixteenth,
          { 0, 4 * kSixteenth, 8 * kSixteenth, 12 * kSixteenth } },
        { "swing delays the second step by a quarter step",
          [] (P p)
          {
              p.pattern.patternLengths[0].store (2);
              p.pattern.activeMask[0].store (3u);
              // Half shuffle moves the second step by 6000 / 4 = 1500 samples, to 7500. The
              // pattern of 2 steps then repeats from 12000.
              p.parameters.getParameter ("shuffle")->setValueNotifyingHost (0.5f);
          },
          4 * kSixteenth,
          0,
          { 0, kSixteenth + kSixteenth / 4, 2 * kSixteenth, 3 * kSixteenth + kSixteenth / 4 } },
        { "a swing lock of 0 takes it away",
          [] (P p)
          {
              p.pattern.patternLengths[0].store (2);
              p.pattern.activeMask[0].store (3u);
              p.parameters.getParameter ("shuffle")->setValueNotifyingHost (0.5f);
              // The lock on the second step takes the place of the shuffle parameter, so the hit
              // returns to 6000.
              p.pattern.plShuffle[1].store (0.0f);
          },
          4 * kSixteenth,
          0,
          { 0, kSixteenth, 2 * kSixteenth, 3 * kSixteenth } },
        { "a time lock before the span's start drops that hit",
          [] (P p) { p.pattern.plTime[0][0].store (-10.0f); },
          8 * kSixteenth,
          0,
          { 4 * kSixteenth - 480 } },
        { "ratchets split the step",
          [] (P p) { p.pattern.ratchets[0][0].store (3); },
          4 * kSixteenth,
          0,
          { 0, 2000, 4000 } },
    };
    for (const auto& c : cases)
    {
        // Undoes whatever the case before has changed, and so has to come before the case's own
        // program. In the lock arrays NAN means that no lock is set.
        processor->pattern.patternLengths[0].store (4);
        processor->pattern.activeMask[0].store (1u);
        processor->pattern.cycleFlags[0][0].store (0);
        processor->parameters.getParameter ("shuffle")->setValueNotifyingHost (0.0f);
        processor->pattern.plShuffle[1].store (NAN);
        processor->pattern.plTime[0][0].store (NAN);
        processor->pattern.ratchets[0][0].store (1);
        c.program (*processor);
        EXPECT_EQ (onsets (c.numSamples, c.start), c.expected) << c.name;
    }
}

TEST_F (OfflineTrackRender, AFailingCycleWithItsFlagPlaysWithoutLocks)
{
    // Every second cycle plays with a trim lock that leaves nothing; the others play with their locks off.
    processor->pattern.activeMask[0].store (1u);
    // This is the 0x201 of the test above plus the bit 0x1000, which lets a cycle that fails the
    // condition play with its locks off.
    processor->pattern.cycleFlags[0][0].store (0x1201u);
    processor->pattern.plTrimE[0][0].store (0.0f);
    // Cycles -2 and 0 meet the condition, but their trim end of 0 leaves nothing to hear. Cycles
    // -1 and 1 fail it and are heard at 4 and 12 sixteenths.
    EXPECT_EQ (onsets (16 * kSixteenth, 8 * kSixteenth), (std::vector<int> { 4 * kSixteenth, 12 * kSixteenth }));
}

TEST_F (OfflineTrackRender, NothingToPlayAddsNothing)
{
    std::vector<float> left (4 * kSixteenth, 0.0f), right (4 * kSixteenth, 0.0f);
    EXPECT_FALSE (processor->renderTrackInto (0, 120.0, 48000.0, 4 * kSixteenth, 0, left.data(), right.data(), nullptr))
        << "no active step";
    processor->pattern.activeMask[0].store (1u);
    EXPECT_FALSE (processor->renderTrackInto (1, 120.0, 48000.0, 4 * kSixteenth, 0, left.data(), right.data(), nullptr))
        << "no sound";

    // A hit that falls outside the span still leaves a rendered, silent span.
    processor->pattern.plTime[0][0].store (-10.0f);
    // The span is one step long, so the next cycle's hit at 23520 lies beyond it too. The result
    // is true because there was something to render.
    EXPECT_TRUE (processor->renderTrackInto (0, 120.0, 48000.0, kSixteenth, 0, left.data(), right.data(), nullptr));
    EXPECT_EQ (*std::max_element (left.begin(), left.end()), 0.0f);
}

TEST_F (OfflineTrackRender, AStopRequestEndsTheRenderBetweenBlocks)
{
    processor->pattern.activeMask[0].store (1u);
    std::vector<float> left (100 * 512), right (100 * 512);
    int asked = 0;
    processor->renderTrackInto (0, 120.0, 48000.0, 100 * 512, 0, left.data(), right.data(), nullptr,
                                [&] { return ++asked > 3; });
    EXPECT_EQ (asked, 4) << "the request is seen at the next block";

    asked = 0;
    processor->renderTrackInto (0, 120.0, 48000.0, 100 * 512, 0, left.data(), right.data(), nullptr,
                                [&] { return ++asked < 0; });
    EXPECT_EQ (asked, 100) << "asked once a block";
}
