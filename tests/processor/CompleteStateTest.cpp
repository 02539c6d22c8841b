/*
 * Checks the ValueTree that getCompleteState builds from the processor's live values: the text
 * form of each list, the limits on counts, attribute types and order, and what becomes of
 * attributes already in the state. The two table tests share one path: a fresh processor, a small
 * edit by the row's setup function, a save, then a look at a single attribute. The remaining tests
 * work on the fixture's processor and plant attributes or a sample reference before saving. The
 * expected strings pin decimals and separators exactly, so a change of format shows up here.
 */
#include "state/StateFixture.h"
#include <functional>

namespace
{
// Adds nothing to ProcessorTest; it gives these tests a suite name of their own.
class CompleteState : public kelvotest::ProcessorTest
{
};

using Prepare = std::function<void (KelvoProcessor&)>;

using kelvotest::repeated;

// Gives the place of an attribute in the tree's own order, or -1 when it is absent.
int propertyIndex (const juce::ValueTree& tree, const char* name)
{
    for (int i = 0; i < tree.getNumProperties(); ++i)
        if (tree.getPropertyName (i).toString() == name)
            return i;
    return -1;
}

// Counts items separated by single spaces; a doubled space would add an empty item and raise the
// count.
int itemCount (const juce::var& value)
{
    juce::StringArray items;
    items.addTokens (value.toString(), " ", "");
    return items.size();
}
} // namespace

// Lock lanes write "n" for a step without a lock and five decimals for one with a lock, while
// other lists have their own number of decimals. The step mask is written unsigned: bits 31 and 0
// give 2147483649. A slice count of 0 still leaves six leading values and one start, and a fade
// list is the fade-all flag followed by 128 values.
TEST_F (CompleteState, ListsTakeTheirWrittenForms)
{
    const struct
    {
        const char* name;
        // Runs on a new processor before the save, so a row needs to state just what differs from
        // the defaults; an empty function tests the defaults themselves.
        Prepare setup;
        const char* key;
        juce::String expected;
    } cases[] = {
        { "a lane without locks", [] (KelvoProcessor&) {}, "plRvb3", repeated ("n", 32) },
        { "a lock and the empty steps around it", [] (KelvoProcessor& p) { p.pattern.plLvl[2][1].store (-6.25f); },
          "plLvl2", "n -6.25000 " + repeated ("n", 30) },
        { "EQ lane names carry lane and track", [] (KelvoProcessor& p) { p.pattern.plEq[7][4][0].store (880.0f); },
          "plEq4_7", "880.00000 " + repeated ("n", 31) },
        { "global feedback lane", [] (KelvoProcessor& p) { p.pattern.plFdbk[31].store (0.5f); }, "plFdbk",
          repeated ("n", 31) + " 0.50000" },
        { "ratchets are held to 1..3",
          [] (KelvoProcessor& p)
          {
              // Values outside the range are moved to its nearest end on writing: 0 becomes 1, and
              // 5 becomes 3.
              p.pattern.ratchets[0][0].store (0);
              p.pattern.ratchets[0][1].store (5);
          },
          "ratchet0", "1 3 " + repeated ("1", 30) },
        { "gates are held to 1..32", [] (KelvoProcessor& p) { p.pattern.gateLengths[1][0].store (40); }, "gateLen1",
          "32 " + repeated ("1", 31) },
        { "velocities round halves to even",
          [] (KelvoProcessor& p)
          {
              // Two halves are needed to tell the rounding rule: 100.5 goes down to 100 and 101.5
              // goes up to 102, where rounding halves up would give 101 and 102.
              p.pattern.velocities[0][0][0].store (100.5f);
              p.pattern.velocities[0][1][0].store (101.5f);
          },
          "pattern0", "100 102 " + repeated ("127", 30) },
        { "sub-hits follow each step in order",
          [] (KelvoProcessor& p)
          {
              // The last index is the hit within the step. Hit 0 belongs to the pattern list, so
              // velSub holds hits 1 and 2 of each step: 32 steps make 64 items.
              p.pattern.velocities[4][0][1].store (20.0f);
              p.pattern.velocities[4][0][2].store (30.0f);
          },
          "velSub4", "20 30 " + repeated ("127", 62) },
        { "pans have four decimals", [] (KelvoProcessor& p) { p.pattern.pans[5][2].store (-0.125f); }, "pan5",
          "0.0000 0.0000 -0.1250 " + repeated ("0.0000", 29) },
        { "cycle words are signed",
          [] (KelvoProcessor& p)
          {
              // With all 32 bits set, the word reads as -1 when signed; 0x1201 is 4096 + 512 + 1 =
              // 4609.
              p.pattern.cycleFlags[6][0].store (0xffffffffu);
              p.pattern.cycleFlags[6][1].store (0x1201u);
          },
          "cyc6", "-1 4609 " + repeated ("0", 30) },
        { "the length is written as stored", [] (KelvoProcessor& p) { p.pattern.patternLengths[3].store (40); },
          "patLen3", "40" },
        { "the step mask is unsigned", [] (KelvoProcessor& p) { p.pattern.activeMask[2].store (0x80000001u); },
          "active2", "2147483649" },
        { "drive writes its band constants and width before tone",
          [] (KelvoProcessor& p)
          {
              // Width and tone get different values, so a swap of the third and fourth items would
              // be noticed.
              p.effects.driveFx[0].width.store (1.0f);
              p.effects.driveFx[0].tone.store (-0.25f);
          },
          "drvFx0", "20.0000 20000.0000 1.0000 -0.2500 0.0000" },
        { "delay with its sync flag first", [] (KelvoProcessor& p) { p.effects.delayFx[1].sync.store (false); },
          "dlyFx1", "0.0000 0.7500 375.0000 0.5200 100.0000 6000.0000" },
        { "reverb", [] (KelvoProcessor&) {}, "rvbFx2", "0.0000 0.5800 150.0000 8000.0000" },
        { "EQ with its bell count as a number", [] (KelvoProcessor& p) { p.effects.trackEq[3].bellCount.store (2); },
          "eqFx3", "20.0000 20000.0000 2.0000 1000.0000 0.0000 1.0000 1000.0000 0.0000 1.0000" },
        { "an envelope of count 1 writes two points", [] (KelvoProcessor& p) { p.effects.ampEnv[0].count.store (1); },
          "envA0", "0.0000 1.0000 1.0000 1.0000" },
        { "envelope switches", [] (KelvoProcessor& p) { p.effects.pitchEnv[1].on.store (true); }, "envOn1",
          "0.0000 1.0000" },
        { "a slice count of 0 still writes one start",
          [] (KelvoProcessor& p) { p.effects.sliceSettings[0].count.store (0); }, "slices0",
          "0.0000 0.5000 16.0000 0.0000 0.0000 0.0000 0.000000" },
        { "no strengths", [] (KelvoProcessor&) {}, "sliceStr0", "0" },
        { "a negative strength count is written as stored",
          [] (KelvoProcessor& p) { p.effects.sliceSettings[1].strengthCount.store (-1); }, "sliceStr1", "-1" },
        { "strengths have three decimals",
          [] (KelvoProcessor& p)
          {
              p.effects.sliceSettings[2].strength[0].store (0.25f);
              // The count leads the list and decides how many strengths follow; a strength stored
              // without it would not be written.
              p.effects.sliceSettings[2].strengthCount.store (1);
          },
          "sliceStr2", "1 0.250" },
        { "a fade writes the whole fade list",
          [] (KelvoProcessor& p) { p.effects.sliceSettings[3].fadeOut[63].store (0.5f); }, "sliceFade3",
          "0 " + repeated ("0.0000", 127) + " 0.5000" },
        { "fade-all alone keeps the list", [] (KelvoProcessor& p) { p.effects.sliceSettings[4].fadeAll.store (true); },
          "sliceFade4", "1 " + repeated ("0.0000", 128) },
    };

    for (const auto& c : cases)
    {
        // A processor for each row keeps one row's edits out of the next.
        KelvoProcessor p;
        c.setup (p);
        // Comparing as text lets number attributes such as patLen3 go through the same table as
        // the lists.
        EXPECT_EQ (p.getCompleteState().getProperty (c.key).toString(), c.expected) << c.name;
    }
}

// Stored counts may exceed what the arrays hold, so the writer has to stop at the capacity: 64
// slice starts, 32 envelope points of two numbers each, 64 strengths.
TEST_F (CompleteState, CountsAreHeldToWhatTheListsCanCarry)
{
    const struct
    {
        const char* name;
        Prepare setup;
        const char* key;
        // Counts all items of the attribute, leading values included: slices0 has six of them
        // before its starts.
        int items;
    } cases[] = {
        { "80 slices write 64 starts", [] (KelvoProcessor& p) { p.effects.sliceSettings[0].count.store (80); },
          "slices0", 6 + 64 },
        { "4 slices write 4 starts", [] (KelvoProcessor& p) { p.effects.sliceSettings[0].count.store (4); }, "slices0",
          6 + 4 },
        { "an envelope of 40 points writes 32", [] (KelvoProcessor& p) { p.effects.pitchEnv[2].count.store (40); },
          "envP2", 64 },
        { "70 strengths write the count and 64",
          [] (KelvoProcessor& p) { p.effects.sliceSettings[1].strengthCount.store (70); }, "sliceStr1", 65 },
        { "every step of a pattern", [] (KelvoProcessor&) {}, "pattern7", 32 },
        { "two sub-hits per step", [] (KelvoProcessor&) {}, "velSub7", 64 },
    };
    for (const auto& c : cases)
    {
        KelvoProcessor p;
        c.setup (p);
        const auto state = p.getCompleteState();
        EXPECT_EQ (itemCount (state.getProperty (c.key)), c.items) << c.name;
        // The strength count is written as stored even though the values stop at 64, hence 65
        // items with 70 in front.
        if (juce::String (c.key) == "sliceStr1")
            EXPECT_EQ (state.getProperty (c.key).toString().upToFirstOccurrenceOf (" ", false, false), "70");
    }
}

// Attributes found in the live state meet different fates on saving: sliceQ2 and an idle
// sliceFade2 are removed, while plAD1 and a name the writer does not know pass through unchanged.
TEST_F (CompleteState, OlderAttributesAreDroppedOrCarried)
{
    processor->setStateProperty ("sliceQ2", "1 2 3");
    processor->setStateProperty ("sliceFade2", "1 0.5");
    processor->setStateProperty ("plAD1", "0.3 n");
    processor->setStateProperty ("somethingNewer", 7);

    const auto state = processor->getCompleteState();
    EXPECT_FALSE (state.hasProperty ("sliceQ2"));
    // The planted text says fade-all is on, but the live settings decide, and they hold no fade at
    // all.
    EXPECT_FALSE (state.hasProperty ("sliceFade2")) << "no fades and fade-all off";
    EXPECT_EQ (state.getProperty ("plAD1").toString(), "0.3 n");
    EXPECT_EQ ((int) state.getProperty ("somethingNewer"), 7);
}

// Slot 3 gets a sample and the other seven stay empty, yet all eight must write the same set of
// attributes.
TEST_F (CompleteState, AttributesAreTypedAndSlotsAlwaysComplete)
{
    SampleRef ref;
    ref.path = "/a/b.wav";
    ref.rel = "Factory Sounds/b.wav";
    // Larger than 32 bits can hold, so a size narrowed to int on the way would come back wrong.
    ref.size = 5000000000LL;
    ref.crop = 12.5;
    processor->setSlotSample (3, ref, true);

    const auto state = processor->getCompleteState();
    // The mask needs 64 bits: an unsigned 32-bit value with its top bit set does not fit a signed
    // int.
    EXPECT_TRUE (state.getProperty ("active0").isInt64());
    EXPECT_TRUE (state.getProperty ("patLen0").isInt());
    EXPECT_TRUE (state.getProperty ("sliceGroove0").isDouble());
    EXPECT_TRUE (state.getProperty ("sliceFlow0").isBool());
    EXPECT_EQ ((int) state.getProperty ("sliceTiming"), 1);
    EXPECT_EQ ((int) state.getProperty ("sensRange"), 2);

    for (int s = 0; s < 8; ++s)
    {
        const juce::String n (s);
        const bool filled = s == 3;
        EXPECT_EQ (state.getProperty ("samplePath" + n).toString(), filled ? ref.path : "") << s;
        EXPECT_EQ (state.getProperty ("sampleRel" + n).toString(), filled ? ref.rel : "") << s;
        // The fallback of -7 differs from both expected values, so a missing attribute fails
        // instead of passing as an empty slot's 0.
        EXPECT_EQ ((juce::int64) state.getProperty ("sampleSize" + n, -7), filled ? ref.size : 0) << s;
        // An empty slot writes -1 for its crop; the fallback of 0 again exposes a missing
        // attribute.
        EXPECT_EQ ((double) state.getProperty ("sampleCrop" + n, 0.0), filled ? ref.crop : -1.0) << s;
        EXPECT_TRUE (state.hasProperty ("sampleRecipe" + n)) << s;
        EXPECT_TRUE (state.getProperty ("sampleSize" + n).isInt64()) << s;
    }
}

// Follows the order through its joints, where one group of attributes ends and the next begins,
// instead of listing each name.
TEST_F (CompleteState, FreshTreesListAttributesInWritingOrder)
{
    const auto state = processor->getCompleteState();
    const auto indexOf = [&state] (const char* name) { return propertyIndex (state, name); };

    EXPECT_EQ (indexOf ("active0"), 0);
    // A setting written once sits inside track 0's group, between its pans and its first lock
    // lane.
    EXPECT_EQ (indexOf ("sliceTiming"), indexOf ("pan0") + 1);
    EXPECT_EQ (indexOf ("plPitch0"), indexOf ("sliceTiming") + 1);
    EXPECT_EQ (indexOf ("plSlice0"), indexOf ("plRvb0") + 1);
    EXPECT_EQ (indexOf ("plEq0_0"), indexOf ("plSlice0") + 1);
    // Track 0's group closes with its sixth EQ lane, and track 1's begins right after it.
    EXPECT_EQ (indexOf ("active1"), indexOf ("plEq5_0") + 1);
    EXPECT_EQ (indexOf ("plFdbk"), indexOf ("plEq5_7") + 1);
    EXPECT_EQ (indexOf ("cyc0"), indexOf ("plFdbk") + 1);
    EXPECT_EQ (indexOf ("plShuffle"), indexOf ("cyc7") + 1);
    EXPECT_EQ (indexOf ("dlyFx0"), indexOf ("plShuffle") + 1);
    // Another one-off setting, placed straight after track 0's slices rather than at the end.
    EXPECT_EQ (indexOf ("sensRange"), indexOf ("slices0") + 1);
    EXPECT_EQ (indexOf ("masterEq"), indexOf ("sliceStr7") + 1);
    EXPECT_EQ (indexOf ("samplePath0"), indexOf ("masterEq") + 1);
    // The sample references close the tree, so slot 7's recipe is the last attribute.
    EXPECT_EQ (indexOf ("sampleRecipe7"), state.getNumProperties() - 1);
}

// Setting an existing property replaces its value in place, so the two planted names stay in
// front, although a fresh tree would have them much later.
TEST_F (CompleteState, ReplacedAttributesKeepTheirPlace)
{
    // A live state that already holds attributes (restored earlier) keeps their order on the next save.
    processor->setStateProperty ("masterEq", "old");
    processor->setStateProperty ("pattern3", "old");
    const auto state = processor->getCompleteState();
    EXPECT_EQ (propertyIndex (state, "masterEq"), 0);
    EXPECT_EQ (propertyIndex (state, "pattern3"), 1);
    // The place is kept but the planted text is not: the value comes from the live settings.
    EXPECT_NE (state.getProperty ("masterEq").toString(), "old");
}

// Changes go both ways here, one to the copy and one to the live parameter, and neither may reach
// the other side.
TEST_F (CompleteState, CopyIsIndependentOfTheLiveTree)
{
    auto state = processor->getCompleteState();
    state.setProperty ("chromaticMask", 9, nullptr);
    kelvotest::setParameter (*processor, "level2", -30.0f);
    // Saving must not write its attributes back into the live tree either.
    EXPECT_FALSE (processor->parameters.state.hasProperty ("active0"));
    EXPECT_FALSE (processor->parameters.state.hasProperty ("chromaticMask"));
    // The copy still holds level2 as it was at the save, -4, and not the -30 set afterwards.
    EXPECT_NEAR ((float) state.getChildWithProperty ("id", "level2").getProperty ("value"), -4.0f, 1.0e-5f);
}
