/*
 * Loads hand-written root attributes into a processor and checks what arrives in the pattern, the
 * effects and the linked parameters. In the large table, a case first brings a new processor into
 * a chosen state, then load swaps the root attributes and runs loadPatternsFromState, and finally
 * the check reads the live values. Values planted before the load show whether the reader resets a
 * field or leaves it alone. The last two tests use the fixture's processor to watch version and
 * change counters, which tell other code that something was loaded.
 */
#include "state/StateFixture.h"
#include <functional>

namespace
{
using kelvotest::repeated;

class StateReader : public kelvotest::ProcessorTest
{
};

using Check = std::function<void (const KelvoProcessor&)>;
using Prepare = std::function<void (KelvoProcessor&)>;
using Attributes = std::vector<std::pair<const char*, juce::var>>;

// Steps are counted from 1 here, while the pattern arrays count from 0. stepMask ({ 1, 5 }) sets
// bits 0 and 4, which is 17. Steps must lie in 1..32, as others would shift by an invalid amount.
juce::uint32 stepMask (std::initializer_list<int> steps)
{
    juce::uint32 mask = 0;
    for (const int s : steps)
        mask |= 1u << (s - 1);
    return mask;
}

// h picks the hit within a step: 0 is the main hit, 1 and 2 are the sub-hits.
float vel (const KelvoProcessor& p, int t, int s, int h = 0) { return p.pattern.velocities[t][s][h].load(); }

// Reads the given root attributes (and nothing else) from the live state.
void load (KelvoProcessor& p, const Attributes& attributes)
{
    auto& state = p.parameters.state;
    // Only the root's own properties go; child trees stay. Attributes a setup stores on the root
    // would be lost here, so setups work on live values and parameters instead.
    state.removeAllProperties (nullptr);
    for (const auto& [key, value] : attributes)
        state.setProperty (key, value, nullptr);
    // Setting properties does not by itself fill the pattern, so the reader is called directly
    // once all attributes are in place.
    p.loadPatternsFromState();
}
} // namespace

TEST_F (StateReader, ReadsEveryFormOfTheTree)
{
    // For cases that need no planted values and start from a newly built processor.
    const Prepare none = [] (KelvoProcessor&) {};
    const struct
    {
        const char* name;
        Attributes attributes;
        Prepare setup;
        Check check;
    } cases[] = {
        { "a tree without attributes gives every default",
          {},
          [] (KelvoProcessor& p) { kelvotest::configureEverything (p); },
          [] (const KelvoProcessor& p)
          {
              // configureEverything has run before the load, so these defaults have to be written
              // by the reader and cannot simply be left over from construction.
              for (int t = 0; t < 8; ++t)
              {
                  EXPECT_EQ (p.pattern.activeMask[t].load(), PatternModel::kDefaultPattern[t]) << t;
                  EXPECT_EQ (p.pattern.patternLengths[t].load(), 32);
                  for (int s = 0; s < 32; ++s)
                  {
                      for (int h = 0; h < 3; ++h)
                          EXPECT_EQ (vel (p, t, s, h), 127.0f);
                      EXPECT_EQ (p.pattern.ratchets[t][s].load(), 1);
                      EXPECT_EQ (p.pattern.gateLengths[t][s].load(), 1);
                      EXPECT_EQ (p.pattern.pans[t][s].load(), 0.0f);
                      EXPECT_EQ (p.pattern.cycleFlags[t][s].load(), 0u);
                      // NaN stands for "no lock" in the lock lanes. It has to be tested with
                      // isnan, since NaN compares unequal even to itself.
                      for (int k = 0; k < KelvoProcessor::kNumTrackLocks; ++k)
                          EXPECT_TRUE (std::isnan (p.pattern.trackLockLane (k)[t][s].load()));
                      for (int k = 0; k < KelvoProcessor::kNumEqLocks; ++k)
                          EXPECT_TRUE (std::isnan (p.pattern.plEq[t][k][s].load()));
                  }
                  EXPECT_TRUE (p.effects.delayFx[t].sync.load());
                  EXPECT_EQ (p.effects.delayFx[t].beats.load(), 0.75f);
                  // 375 ms is the length of 0.75 beats at 120 beats per minute: 0.75 * 500 ms.
                  EXPECT_NEAR (p.effects.delayFx[t].timeMs.load(), 375.0f, 1.0e-3f);
                  EXPECT_NEAR (p.effects.delayFx[t].feedback.load(), 0.52f, 1.0e-6f);
                  EXPECT_NEAR (p.effects.reverbFx[t].size.load(), 0.58f, 1.0e-6f);
                  EXPECT_EQ (p.effects.driveFx[t].width.load(), 1.0f);
                  EXPECT_EQ (p.effects.driveFx[t].tone.load(), 0.0f);
                  EXPECT_EQ (p.effects.trackEq[t].bellCount.load(), 0);
                  EXPECT_NEAR (p.effects.trackEq[t].gain[0].load(), 0.0f, 1.0e-6f);
                  EXPECT_FALSE (p.effects.ampEnv[t].on.load());
                  EXPECT_EQ (p.effects.ampEnv[t].count.load(), 2);
                  EXPECT_EQ (p.effects.ampEnv[t].y[1].load(), 1.0f);
                  EXPECT_EQ (p.effects.pitchEnv[t].y[1].load(), 0.0f);
                  const auto& slices = p.effects.sliceSettings[t];
                  EXPECT_EQ (slices.count.load(), 1);
                  EXPECT_EQ (slices.start[0].load(), 0.0f);
                  EXPECT_EQ (slices.sensitivity.load(), 0.5f);
                  EXPECT_EQ (slices.gridDivisions, 16);
                  EXPECT_EQ (slices.bars.load(), 0);
                  EXPECT_EQ (slices.groove.load(), 1.0f);
                  EXPECT_TRUE (slices.flow.load());
                  EXPECT_FALSE (slices.fadeAll.load());
                  EXPECT_EQ (slices.strengthCount.load(), 0);
                  // Runs over all 64 slice places, not just the one slice in use, so stale fades
                  // behind the count would show up too.
                  for (int i = 0; i < 64; ++i)
                      EXPECT_EQ (slices.fadeIn[i].load() + slices.fadeOut[i].load(), 0.0f);
              }
              EXPECT_EQ (p.chromaticMask.load(), 0);
              // The shuffle lane has a step index but no track index; it is shared by the whole
              // pattern.
              EXPECT_TRUE (std::isnan (p.pattern.plShuffle[4].load()));
          } },
        { "older velocity list without a step mask",
          { { "pattern0", "100 0 0 0 64" } },
          [] (KelvoProcessor& p) { p.pattern.velocities[0][9][0].store (50.0f); },
          [] (const KelvoProcessor& p)
          {
              // Without a step mask the non-zero velocities decide which steps are on: 100 and 64
              // stand at places 1 and 5.
              EXPECT_EQ (p.pattern.activeMask[0].load(), stepMask ({ 1, 5 }));
              EXPECT_EQ (vel (p, 0, 0), 100.0f);
              EXPECT_EQ (vel (p, 0, 4), 64.0f);
              // A zero only switches the step off. Its stored velocity becomes the full 127, not
              // 0.
              EXPECT_EQ (vel (p, 0, 2), 127.0f);
              EXPECT_EQ (vel (p, 0, 9), 50.0f) << "steps past the list keep their velocity";
          } },
        { "older velocities are held to the velocity range",
          { { "pattern0", "500 -3 abc 2" } },
          none,
          [] (const KelvoProcessor& p)
          {
              // 500 is cut to 127 and 2 is kept, so steps 1 and 4 are on. The negative and the
              // unreadable item count as 0 and leave steps 2 and 3 off.
              EXPECT_EQ (p.pattern.activeMask[0].load(), stepMask ({ 1, 4 }));
              EXPECT_EQ (vel (p, 0, 0), 127.0f);
              EXPECT_EQ (vel (p, 0, 3), 2.0f);
          } },
        { "neither step mask nor velocities gives the default pattern",
          { { "active0", 5 } },
          [] (KelvoProcessor& p)
          {
              // Track 1 gets values that differ from the default. The attribute belongs to track
              // 0, which shows that the fallback is chosen for each track by itself.
              p.pattern.activeMask[1].store (0);
              p.pattern.velocities[1][2][0].store (3.0f);
          },
          [] (const KelvoProcessor& p)
          {
              // Bits 2, 6, 10 and so on are set: every fourth step, starting with the third.
              EXPECT_EQ (p.pattern.activeMask[1].load(), 0x44444444u);
              EXPECT_EQ (vel (p, 1, 2), 127.0f);
          } },
        { "a short velocity list beside a step mask changes only its own steps",
          { { "active2", "4294967295" }, { "pattern2", "1 2 3 4 5 6 7 8 9 10" } },
          [] (KelvoProcessor& p) { p.pattern.velocities[2][10][0].store (77.0f); },
          [] (const KelvoProcessor& p)
          {
              // The mask 4294967295 is 2^32 - 1, so all 32 steps are on, and it is accepted as
              // text.
              EXPECT_EQ (p.pattern.activeMask[2].load(), 0xffffffffu);
              EXPECT_EQ (vel (p, 2, 9), 10.0f);
              // The list has ten items, for indices 0 to 9, so index 10 keeps the planted 77. This
              // differs from a track with a mask and no list at all, as in the next case, where
              // the planted value is replaced by 127.
              EXPECT_EQ (vel (p, 2, 10), 77.0f);
          } },
        { "a step mask without velocities gives full velocity",
          { { "active3", (juce::int64) 3 } },
          [] (KelvoProcessor& p) { p.pattern.velocities[3][20][0].store (77.0f); },
          [] (const KelvoProcessor& p) { EXPECT_EQ (vel (p, 3, 20), 127.0f); } },
        { "step masks saturate and keep their low word",
          { { "active4", "99999999999999999999" }, { "active5", "-1" }, { "active6", "abc" } },
          none,
          [] (const KelvoProcessor& p)
          {
              // The number is too large for 64 bits and stops at the largest signed value, whose
              // low 32 bits are all ones.
              EXPECT_EQ (p.pattern.activeMask[4].load(), 0xffffffffu);
              // -1 also has all of its low 32 bits set.
              EXPECT_EQ (p.pattern.activeMask[5].load(), 0xffffffffu);
              // An unreadable mask is still a mask: the track gets no steps, and the default
              // pattern is not used.
              EXPECT_EQ (p.pattern.activeMask[6].load(), 0u);
          } },
        { "gates: long lists are cut, bad items give 1",
          { { "gateLen0", repeated ("7", 40) }, { "gateLen1", "0 abc 40 -2" } },
          none,
          [] (const KelvoProcessor& p)
          {
              // Of the 40 items only the first 32 have a step to go to. Index 31 is the last one
              // and still gets its 7.
              EXPECT_EQ (p.pattern.gateLengths[0][31].load(), 7);
              EXPECT_EQ (p.pattern.gateLengths[1][0].load(), 1);
              EXPECT_EQ (p.pattern.gateLengths[1][1].load(), 1);
              // Gates are held to 1..32, so 40 becomes 32, while 0, -2, unreadable text and the
              // places after the list all become 1.
              EXPECT_EQ (p.pattern.gateLengths[1][2].load(), 32);
              EXPECT_EQ (p.pattern.gateLengths[1][3].load(), 1);
              EXPECT_EQ (p.pattern.gateLengths[1][4].load(), 1);
          } },
        { "sub-hits default to the first hit",
          { { "active0", 1 }, { "pattern0", "90 80" }, { "velSub0", "10 500" }, { "ratchet0", "3 9 0" } },
          none,
          [] (const KelvoProcessor& p)
          {
              // velSub0 holds two values for each step, the second and the third hit. Step 0 gets
              // 10 and 500, and 500 is cut to 127.
              EXPECT_EQ (vel (p, 0, 0, 1), 10.0f);
              EXPECT_EQ (vel (p, 0, 0, 2), 127.0f);
              // The sub-hit list ends after step 0, so both sub-hits of step 1 copy its main
              // velocity of 80.
              EXPECT_EQ (vel (p, 0, 1, 1), 80.0f);
              EXPECT_EQ (vel (p, 0, 1, 2), 80.0f);
              EXPECT_EQ (p.pattern.ratchets[0][0].load(), 3);
              // Ratchets are held to 1..3: 9 becomes 3 and 0 becomes 1.
              EXPECT_EQ (p.pattern.ratchets[0][1].load(), 3);
              EXPECT_EQ (p.pattern.ratchets[0][2].load(), 1);
          } },
        { "pans are held to -1..1 and unreadable ones are centred",
          { { "pan0", "0.5 -3 nan inf x" } },
          [] (KelvoProcessor& p) { p.pattern.pans[0][6].store (0.9f); },
          [] (const KelvoProcessor& p)
          {
              EXPECT_EQ (p.pattern.pans[0][0].load(), 0.5f);
              EXPECT_EQ (p.pattern.pans[0][1].load(), -1.0f);
              EXPECT_EQ (p.pattern.pans[0][2].load(), 0.0f);
              // Infinity is treated as unreadable and gives the centre; it is not cut to 1 as a
              // large finite number would be.
              EXPECT_EQ (p.pattern.pans[0][3].load(), 0.0f);
              EXPECT_EQ (p.pattern.pans[0][4].load(), 0.0f);
              // Steps after the end of a pan list are reset to the centre, so the planted 0.9 is
              // gone. A short velocity list, in contrast, leaves later steps alone.
              EXPECT_EQ (p.pattern.pans[0][6].load(), 0.0f);
          } },
        { "pattern lengths are held to 1..32",
          { { "patLen0", 0 }, { "patLen1", "99999999999999999999" }, { "patLen2", "12" } },
          none,
          [] (const KelvoProcessor& p)
          {
              // A stored 0 is raised to 1, so the length is never zero after a load.
              EXPECT_EQ (p.pattern.patternLengths[0].load(), 1);
              // The number overflows, and the result is the upper limit of 32 rather than a
              // wrapped value.
              EXPECT_EQ (p.pattern.patternLengths[1].load(), 32);
              EXPECT_EQ (p.pattern.patternLengths[2].load(), 12);
              EXPECT_EQ (p.pattern.patternLengths[3].load(), 32);
          } },
        { "lock lists: n is no lock, values keep to the lane's range",
          { { "plLvl1", "n 0.5 n" },
            { "plLvl2", "-100 inf nan 1e39" },
            { "plTime3", "-5000 12.5" },
            { "plSlice4", "70 3" },
            { "plEq1_5", "50000" },
            { "plShuffle", "2 0.25" },
            { "plFdbk", "-1" } },
          none,
          [] (const KelvoProcessor& p)
          {
              // Both "n" and the places after the end of the list mean no lock.
              EXPECT_TRUE (std::isnan (p.pattern.plLvl[1][0].load()));
              EXPECT_EQ (p.pattern.plLvl[1][1].load(), 0.5f);
              EXPECT_TRUE (std::isnan (p.pattern.plLvl[1][2].load()));
              EXPECT_TRUE (std::isnan (p.pattern.plLvl[1][31].load()));
              // A finite value outside the range is moved to the nearest limit, here from -100 to
              // -60, and remains a lock.
              EXPECT_EQ (p.pattern.plLvl[2][0].load(), -60.0f);
              EXPECT_TRUE (std::isnan (p.pattern.plLvl[2][1].load()));
              EXPECT_TRUE (std::isnan (p.pattern.plLvl[2][2].load()));
              // 1e39 is above the largest float, about 3.4e38, so it is handled like infinity and
              // gives no lock.
              EXPECT_TRUE (std::isnan (p.pattern.plLvl[2][3].load()));
              EXPECT_EQ (p.pattern.plTime[3][0].load(), -735.0f);
              EXPECT_EQ (p.pattern.plTime[3][1].load(), 12.5f);
              // 70 is cut to 63, the last index when there are 64 slices.
              EXPECT_EQ (p.pattern.plSlice[4][0].load(), 63.0f);
              // The attribute name puts the lane before the track, plEq1_5, while the array is
              // indexed by track first.
              EXPECT_EQ (p.pattern.plEq[5][1][0].load(), 20000.0f);
              // Shuffle and feedback locks have no track number in their names; 2 is cut to 1
              // here, and -1 is raised to 0 below.
              EXPECT_EQ (p.pattern.plShuffle[0].load(), 1.0f);
              EXPECT_EQ (p.pattern.plShuffle[1].load(), 0.25f);
              EXPECT_EQ (p.pattern.plFdbk[0].load(), 0.0f);
          } },
        { "older attack/decay lane",
          { { "plAD2", "0.3 -0.4 n" } },
          none,
          [] (const KelvoProcessor& p)
          {
              // The older lane packs both values into one signed number. A positive one is the
              // attack, and the decay is then 1.
              EXPECT_FLOAT_EQ (p.pattern.plAtk[2][0].load(), 0.3f);
              EXPECT_FLOAT_EQ (p.pattern.plDec[2][0].load(), 1.0f);
              EXPECT_FLOAT_EQ (p.pattern.plAtk[2][1].load(), 0.0f);
              // A negative number shortens the decay instead: 1 - 0.4 = 0.6, with the attack at 0.
              EXPECT_FLOAT_EQ (p.pattern.plDec[2][1].load(), 0.6f);
              // "n" in the older lane leaves both newer lanes without a lock.
              EXPECT_TRUE (std::isnan (p.pattern.plAtk[2][2].load()));
              EXPECT_TRUE (std::isnan (p.pattern.plDec[2][2].load()));
          } },
        { "the older lane is ignored beside an attack lane",
          { { "plAD2", "0.3" }, { "plAtk2", "n" } },
          none,
          [] (const KelvoProcessor& p) { EXPECT_TRUE (std::isnan (p.pattern.plAtk[2][0].load())); } },
        { "without the timing marker, slice-mode tracks lose their time locks",
          { { "plTime0", "10 20" }, { "plTime1", "10 20" } },
          [] (KelvoProcessor& p) { kelvotest::setParameter (p, "sliceMode1", 1.0f); },
          [] (const KelvoProcessor& p)
          {
              // Track 0 is not in slice mode and keeps its time locks even though the marker is
              // absent.
              EXPECT_EQ (p.pattern.plTime[0][1].load(), 20.0f);
              // The slice mode comes from a parameter set before the load, which survives because
              // load removes only root attributes. The reader needs that parameter to decide that
              // these locks are dropped.
              EXPECT_TRUE (std::isnan (p.pattern.plTime[1][0].load()));
              EXPECT_TRUE (std::isnan (p.pattern.plTime[1][1].load()));
          } },
        { "with the timing marker they keep them",
          { { "plTime1", "10 20" }, { "sliceTiming", 1 } },
          [] (KelvoProcessor& p) { kelvotest::setParameter (p, "sliceMode1", 1.0f); },
          [] (const KelvoProcessor& p) { EXPECT_EQ (p.pattern.plTime[1][1].load(), 20.0f); } },
        { "cycle words, signed or unsigned, and the chromatic mask",
          { { "cyc0", "-1 4294967295 4609 x" }, { "chromaticMask", "33" } },
          none,
          [] (const KelvoProcessor& p)
          {
              // The signed and the unsigned spelling of the same 32 bits, -1 and 4294967295, load
              // alike.
              EXPECT_EQ (p.pattern.cycleFlags[0][0].load(), 0xffffffffu);
              EXPECT_EQ (p.pattern.cycleFlags[0][1].load(), 0xffffffffu);
              // 4609 is 4096 + 512 + 1, which is 0x1201.
              EXPECT_EQ (p.pattern.cycleFlags[0][2].load(), 0x1201u);
              EXPECT_EQ (p.pattern.cycleFlags[0][3].load(), 0u);
              // 33 is 32 + 1, so bits 0 and 5 are set.
              EXPECT_EQ (p.chromaticMask.load(), 33);
          } },
        { "sensitivity on the scale of its marker (none)",
          { { "slices0", "0 0.3" } },
          none,
          [] (const KelvoProcessor& p) { EXPECT_FLOAT_EQ (p.effects.sliceSettings[0].sensitivity.load(), 0.5f); } },
        { "sensitivity on the scale of its marker (1)",
          { { "slices0", "0 0.3" }, { "sensRange", "1" } },
          none,
          [] (const KelvoProcessor& p) { EXPECT_FLOAT_EQ (p.effects.sliceSettings[0].sensitivity.load(), 0.15f); } },
        { "sensitivity on the scale of its marker (2)",
          { { "slices0", "0 0.3" }, { "sensRange", 2 } },
          none,
          [] (const KelvoProcessor& p) { EXPECT_FLOAT_EQ (p.effects.sliceSettings[0].sensitivity.load(), 0.3f); } },
        { "slices: starts past the list are 0, start 0 is always 0",
          { { "slices1", "3 0.5 16 2 1 4 0.9 0.25" }, { "sensRange", 2 } },
          [] (KelvoProcessor& p)
          {
              // Start 2 lies inside the loaded count of 4 but after the end of the list; start 5
              // lies beyond the count. The two are treated differently below.
              p.effects.sliceSettings[1].start[2].store (0.7f);
              p.effects.sliceSettings[1].start[5].store (0.8f);
          },
          [] (const KelvoProcessor& p)
          {
              const auto& s = p.effects.sliceSettings[1];
              // The first item, 3, is not accepted as a mode and gives 0.
              EXPECT_EQ (s.mode, 0);
              // The count is the sixth item, after the bars and the hand-edited flag; the starts
              // follow it.
              EXPECT_EQ (s.count.load(), 4);
              EXPECT_EQ (s.bars.load(), 2);
              EXPECT_TRUE (s.handEdited.load());
              // The list gives 0.9 for the first slice, but the first slice has to begin at 0.
              EXPECT_EQ (s.start[0].load(), 0.0f);
              EXPECT_EQ (s.start[1].load(), 0.25f);
              EXPECT_EQ (s.start[2].load(), 0.0f);
              EXPECT_EQ (s.start[3].load(), 0.0f);
              EXPECT_EQ (s.start[5].load(), 0.8f) << "starts beyond the count keep their values";
          } },
        { "slice counts and bars are held to what the slicer can use",
          { { "slices2", "0 0.5 16 1000 0 1e30 0 1.5 -2" }, { "slices3", "0 0.5 16 -4 0 0" }, { "sensRange", 2 } },
          none,
          [] (const KelvoProcessor& p)
          {
              // 1e30 is held to the 64 places the arrays have. On the next track a count of 0 is
              // raised to 1, so there is at least one slice.
              EXPECT_EQ (p.effects.sliceSettings[2].count.load(), 64);
              EXPECT_EQ (p.effects.sliceSettings[2].bars.load(), 8);
              // Starts are held to 0..1: 1.5 becomes 1 and -2 becomes 0.
              EXPECT_EQ (p.effects.sliceSettings[2].start[1].load(), 1.0f);
              EXPECT_EQ (p.effects.sliceSettings[2].start[2].load(), 0.0f);
              EXPECT_EQ (p.effects.sliceSettings[3].count.load(), 1);
              EXPECT_EQ (p.effects.sliceSettings[3].bars.load(), 0);
          } },
        { "strengths, fades, groove and flow",
          { { "sliceStr0", "3 0.5 2" },
            { "sliceFade0", "1 0.25 1.5" },
            { "sliceGroove0", "0.4" },
            { "sliceFlow0", "0" },
            { "sliceStr1", "-5" },
            { "sliceGroove1", "nan" },
            { "sliceGroove2", 7.0 } },
          none,
          [] (const KelvoProcessor& p)
          {
              const auto& s = p.effects.sliceSettings[0];
              // The first item is the count and the strengths follow. 0.5 is kept, 2 is cut to 1,
              // and the third is not in the list.
              EXPECT_EQ (s.strengthCount.load(), 3);
              EXPECT_EQ (s.strength[0].load(), 0.5f);
              EXPECT_EQ (s.strength[1].load(), 1.0f);
              EXPECT_EQ (s.strength[2].load(), 1.0f) << "missing strengths are 1";
              // The first item of the fade list is the fadeAll switch; after it come pairs of
              // fade-in and fade-out, with 1.5 cut to 1.
              EXPECT_TRUE (s.fadeAll.load());
              EXPECT_EQ (s.fadeIn[0].load(), 0.25f);
              EXPECT_EQ (s.fadeOut[0].load(), 1.0f);
              // Slices after the end of the fade list get no fade, unlike missing strengths, which
              // are 1.
              EXPECT_EQ (s.fadeIn[1].load(), 0.0f);
              EXPECT_FLOAT_EQ (s.groove.load(), 0.4f);
              EXPECT_FALSE (s.flow.load());
              // A negative count becomes 0, so no strengths are in use.
              EXPECT_EQ (p.effects.sliceSettings[1].strengthCount.load(), 0);
              // The same result has two causes: "nan" falls back to the default of 1, while 7 on
              // the next track is cut to the upper limit of 1.
              EXPECT_EQ (p.effects.sliceSettings[1].groove.load(), 1.0f);
              EXPECT_EQ (p.effects.sliceSettings[2].groove.load(), 1.0f);
          } },
        { "drive lists of the constants only",
          { { "drvFx0", "20 20000" }, { "drvFx1", "20 20000 3 -2 0.5" } },
          [] (KelvoProcessor& p)
          {
              p.effects.driveFx[0].width.store (0.2f);
              p.effects.driveFx[0].tone.store (0.4f);
          },
          [] (const KelvoProcessor& p)
          {
              // A list with only the first two items gives defaults for the rest, so the planted
              // 0.2 and 0.4 do not survive.
              EXPECT_EQ (p.effects.driveFx[0].width.load(), 1.0f);
              EXPECT_EQ (p.effects.driveFx[0].tone.load(), 0.0f);
              EXPECT_EQ (p.effects.driveFx[0].sidechain.load(), 0.0f);
              // Width has an upper limit of 1.5, so 3 is cut to it; tone is held to -1..1, so -2
              // becomes -1.
              EXPECT_EQ (p.effects.driveFx[1].width.load(), 1.5f);
              EXPECT_EQ (p.effects.driveFx[1].tone.load(), -1.0f);
              EXPECT_EQ (p.effects.driveFx[1].sidechain.load(), 0.5f);
          } },
        { "envelopes: three items give the flat default, five give two points",
          { { "envA0", "0 0.5 1" }, { "envA1", "0 0.25 1 0.75 0.5" }, { "envOn1", "1 0" } },
          [] (KelvoProcessor& p) { p.effects.ampEnv[0].y[0].store (0.1f); },
          [] (const KelvoProcessor& p)
          {
              // Three items hold one whole point and half of another, which is too little for an
              // envelope. The flat default with two points replaces it, along with the planted
              // 0.1.
              EXPECT_EQ (p.effects.ampEnv[0].count.load(), 2);
              EXPECT_EQ (p.effects.ampEnv[0].y[0].load(), 1.0f);
              // Items are read in pairs of position and level: (0, 0.25) and (1, 0.75). The fifth
              // item has no partner and is ignored.
              EXPECT_EQ (p.effects.ampEnv[1].count.load(), 2);
              EXPECT_EQ (p.effects.ampEnv[1].y[0].load(), 0.25f);
              EXPECT_EQ (p.effects.ampEnv[1].x[1].load(), 1.0f);
              EXPECT_EQ (p.effects.ampEnv[1].y[1].load(), 0.75f);
              // The two items of envOn are the amplitude switch and then the pitch switch.
              EXPECT_TRUE (p.effects.ampEnv[1].on.load());
              EXPECT_FALSE (p.effects.pitchEnv[1].on.load());
          } },
        { "envelope points keep to the ranges the voices read",
          { { "envA2", "-1 2 0.5 inf 7 -3 nan 0.5" }, { "envP2", "0 -4 1 4" } },
          none,
          [] (const KelvoProcessor& p)
          {
              const auto& env = p.effects.ampEnv[2];
              // Eight items make four points, and a bad value does not remove its point.
              EXPECT_EQ (env.count.load(), 4);
              EXPECT_EQ (env.x[0].load(), 0.0f);
              EXPECT_EQ (env.y[0].load(), 1.0f);
              EXPECT_EQ (env.x[1].load(), 0.5f);
              EXPECT_EQ (env.y[1].load(), 1.0f) << "an unreadable level is the flat level";
              // Position 7 is cut to 1. The next point, whose position is unreadable, takes this 1
              // as well, so positions do not run backwards.
              EXPECT_EQ (env.x[2].load(), 1.0f);
              EXPECT_EQ (env.y[2].load(), 0.0f);
              EXPECT_EQ (env.x[3].load(), 1.0f) << "an unreadable position sits on the one before";
              // Pitch levels range from -1 to 1, while amplitude levels stop at 0, as the -3 above
              // shows.
              EXPECT_EQ (p.effects.pitchEnv[2].y[0].load(), -1.0f);
              EXPECT_EQ (p.effects.pitchEnv[2].y[1].load(), 1.0f);
          } },
        { "the master EQ keeps to its narrower bells, a track EQ keeps its own",
          { { "masterEq", "20 20000 2 1000 9 5 1000 -8 5" },
            { "eqFx0", "20 20000 2 1000 9 5 1000 -8 5" },
            { "eqFx1", "5 1e9 7.9 1000 50 0.01 nan" } },
          none,
          [] (const KelvoProcessor& p)
          {
              // After the two cut-offs and the bell count, a bell is written as frequency, gain
              // and Q. The master holds gain to -6..6 and Q to at most 3, so 9, -8 and 5 are all
              // cut.
              EXPECT_EQ (p.effects.masterEq.gain[0].load(), 6.0f);
              EXPECT_EQ (p.effects.masterEq.gain[1].load(), -6.0f);
              EXPECT_EQ (p.effects.masterEq.q[0].load(), 3.0f);
              EXPECT_EQ (p.effects.masterEq.q[1].load(), 3.0f);
              // The same text on a track keeps 9, -8 and 5, because the track limits are wider.
              EXPECT_NEAR (p.effects.trackEq[0].gain[0].load(), 9.0f, 1.0e-5f);
              EXPECT_NEAR (p.effects.trackEq[0].gain[1].load(), -8.0f, 1.0e-5f);
              EXPECT_NEAR (p.effects.trackEq[0].q[0].load(), 5.0f, 1.0e-5f);
              EXPECT_EQ (p.effects.trackEq[1].hp.load(), 20.0f);
              EXPECT_EQ (p.effects.trackEq[1].lp.load(), 20000.0f);
              // The written count of 7.9 loads as 2.
              EXPECT_EQ (p.effects.trackEq[1].bellCount.load(), 2);
              EXPECT_EQ (p.effects.trackEq[1].gain[0].load(), 12.0f);
              EXPECT_NEAR (p.effects.trackEq[1].q[0].load(), 0.3f, 1.0e-6f);
              // The second bell's frequency is unreadable and falls back to 1000.
              EXPECT_EQ (p.effects.trackEq[1].freq[1].load(), 1000.0f);
          } },
        { "delay divisions go to the nearest division by logarithmic distance",
          { { "dlyFx0", "1 0.8" }, { "dlyFx1", "1 0.7" }, { "dlyFx2", "1 1.25" }, { "dlyFx3", "0 -1 5 5 1 1e9" } },
          none,
          [] (const KelvoProcessor& p)
          {
              // Reads the division's index from the parameter, so that the parameter and the beats
              // field are both checked.
              const auto division = [&p] (int t)
              { return (int) p.parameters.getRawParameterValue ("dlyDiv" + juce::String (t))->load(); };
              EXPECT_EQ (division (0), 4);
              // 0.7 goes to 2/3 because the ratio of 1.05 is smaller than the ratio of about 1.07
              // to 0.75.
              EXPECT_EQ (division (1), 3);
              // 1.25 is equally far from 1 and 1.5 by subtraction, but 1.5 / 1.25 = 1.2 is a
              // smaller ratio than 1.25 / 1, so 1.5 wins.
              EXPECT_EQ (division (2), 1);
              EXPECT_EQ (p.effects.delayFx[0].beats.load(), 0.75f);
              EXPECT_EQ (p.effects.delayFx[1].beats.load(), 2.0f / 3.0f);
              EXPECT_EQ (p.effects.delayFx[2].beats.load(), 1.5f);
              EXPECT_FALSE (p.effects.delayFx[3].sync.load());
              // -1 has no logarithm to compare; it loads as 2 beats.
              EXPECT_EQ (p.effects.delayFx[3].beats.load(), 2.0f);
              EXPECT_EQ (p.effects.delayFx[3].timeMs.load(), 10.0f);
              // Feedback is held below 1: 5 becomes 0.99.
              EXPECT_NEAR (p.effects.delayFx[3].feedback.load(), 0.99f, 1.0e-6f);
              EXPECT_EQ (p.effects.delayFx[3].hp.load(), 20.0f);
              EXPECT_EQ (p.effects.delayFx[3].lp.load(), 20000.0f);
              EXPECT_LT (p.parameters.getRawParameterValue ("dlySync3")->load(), 0.5f);
          } },
        { "fields keep to their parameter's range when the parameter does not change",
          { { "dlyFx0", "1 0.75 375 5" }, { "rvbFx0", "900 -2" } },
          [] (KelvoProcessor& p)
          {
              // Both parameters already stand where the loaded values will be cut to. The load
              // then does not change them, so the fields cannot rely on a parameter change to
              // correct the 5 and the 900.
              kelvotest::setParameter (p, "dlyFdbk0", 0.99f);
              kelvotest::setParameter (p, "rvbPre0", 250.0f);
          },
          [] (const KelvoProcessor& p)
          {
              EXPECT_NEAR (p.effects.delayFx[0].feedback.load(), 0.99f, 1.0e-6f);
              EXPECT_EQ (p.effects.reverbFx[0].preDelayMs.load(), 250.0f);
              // The size does change its parameter here, and field and parameter must both end at
              // 0 for a loaded -2.
              EXPECT_EQ (p.effects.reverbFx[0].size.load(), 0.0f);
              EXPECT_EQ (p.parameters.getRawParameterValue ("rvbSize0")->load(), 0.0f);
          } },
        { "linked parameters follow the loaded records",
          { { "rvbFx4", "10 0.25 300 5000" }, { "drvFx4", "20 20000 0.5 0.75 0.25" } },
          none,
          [] (const KelvoProcessor& p)
          {
              // Returns the parameter's plain value, not the normalised 0..1 one.
              const auto raw = [&p] (const char* id) { return p.parameters.getRawParameterValue (id)->load(); };
              EXPECT_NEAR (raw ("rvbPre4"), 10.0f, 1.0e-4f);
              EXPECT_NEAR (raw ("rvbSize4"), 0.25f, 1.0e-6f);
              EXPECT_NEAR (raw ("rvbHp4"), 300.0f, 0.01f);
              // The drive record feeds three parameters whose names share no prefix: items three
              // to five are width, tone and sidechain amount.
              EXPECT_NEAR (raw ("trkWidth4"), 0.5f, 1.0e-6f);
              EXPECT_NEAR (raw ("drvTone4"), 0.75f, 1.0e-6f);
              EXPECT_NEAR (raw ("sc4"), 0.25f, 1.0e-6f);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new processor for each case keeps values of one case out of the next. The setup must
        // come before the load, since the checks ask what the load did to the planted values.
        KelvoProcessor p;
        c.setup (p);
        load (p, c.attributes);
        c.check (p);
    }
}

TEST_F (StateReader, PublishesEqualisersAndEnvelopesThroughTheirVersions)
{
    // The versions are read before the load, as only their growth matters and not their starting
    // values.
    const int eq = processor->effects.trackEq[2].version.load();
    const int master = processor->effects.masterEq.version.load();
    const int amp = processor->effects.ampEnv[2].version.load();
    // No equaliser attribute is given, yet both equaliser versions must rise, because the defaults
    // are written and published too.
    load (*processor, { { "envOn2", "1 0" } });
    EXPECT_GT (processor->effects.trackEq[2].version.load(), eq);
    EXPECT_GT (processor->effects.masterEq.version.load(), master);
    // The switch goes from off to on in this load, which adds a second step to the one for the
    // points.
    EXPECT_GE (processor->effects.ampEnv[2].version.load(), amp + 2) << "points, then the switch that changed";
}

TEST_F (StateReader, LinkedParameterChangesReachTheEffectLinks)
{
    // Counts reports of changed effect parameters; the exact number per load is left open.
    const int before = processor->effects.fxChangeCount.load();
    load (*processor, { { "rvbFx1", "20 0.1" } });
    EXPECT_GT (processor->effects.fxChangeCount.load(), before);

    // A second load of the same values changes no parameter and so reports no change.
    const int after = processor->effects.fxChangeCount.load();
    // load removes and sets the attributes again, but the parameters already hold 20 and 0.1, and
    // the records without attributes were brought to their defaults by the first load.
    load (*processor, { { "rvbFx1", "20 0.1" } });
    EXPECT_EQ (processor->effects.fxChangeCount.load(), after);
}
