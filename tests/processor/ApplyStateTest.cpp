/*
 * Applies hand-built parameter trees to a processor and checks what they turn into, both in the
 * tree and in the live parameter values. The helpers build a tree of PARAM children and look
 * children up by id, so a test can state exactly what an older save contained. applyState adds
 * missing children, converts old ones and then uses that same tree as the live state, which is why
 * many checks read the caller's own handle afterwards. Other tests cover child order, sample
 * slots, invalid input and the cap on root attributes.
 */
#include "state/StateFixture.h"
#include <functional>

namespace
{
class ApplyState : public kelvotest::ProcessorTest
{
};

using Params = std::vector<std::pair<juce::String, juce::var>>;

// Children keep the order of the list, and values keep their var type, so a test can choose
// between the number 1.0 and the text "1".
juce::ValueTree stateWith (const Params& params)
{
    juce::ValueTree state ("Parameters");
    for (const auto& [id, value] : params)
    {
        juce::ValueTree child ("PARAM");
        child.setProperty ("id", id, nullptr);
        child.setProperty ("value", value, nullptr);
        state.appendChild (child, nullptr);
    }
    return state;
}

// Returns an invalid tree when no child has the id. Reading a value from that gives a void var,
// which converts to 0, so checks for absence must use isValid.
juce::ValueTree child (const juce::ValueTree& state, const juce::String& id)
{
    return state.getChildWithProperty ("id", id);
}

// Lists the ids in child order, which the order tests depend on.
std::vector<juce::String> ids (const juce::ValueTree& state)
{
    std::vector<juce::String> out;
    for (const auto& c : state)
        out.push_back (c.getProperty ("id").toString());
    return out;
}

// Looks for base0 to base7. The ASSERT ends just this helper on a missing child; the calling test
// goes on.
void expectEveryTrack (const juce::ValueTree& state, const char* base, double value)
{
    for (int t = 0; t < 8; ++t)
    {
        const auto c = child (state, base + juce::String (t));
        ASSERT_TRUE (c.isValid()) << base << t;
        EXPECT_DOUBLE_EQ ((double) c.getProperty ("value"), value) << base << t;
    }
}
} // namespace

TEST_F (ApplyState, OlderParametersAreBroughtUpToTheCurrentSet)
{
    // Each check gets the processor and its live tree. In the case with reverse and reverse0,
    // track 5 reads 0 and not 1: a single per-track child stops the global value from being copied
    // to the other tracks too.
    const struct
    {
        const char* name;
        Params params;
        std::function<void (const KelvoProcessor&, const juce::ValueTree&)> check;
    } cases[] = {
        { "a positive envelope amount becomes attack",
          { { "adEnv", 0.3 } },
          [] (const KelvoProcessor& p, const juce::ValueTree& s)
          {
              // The expected value is 0.3 rounded to float and widened again, about 0.30000001.
              // EXPECT_DOUBLE_EQ would reject the plain double 0.3 here.
              EXPECT_DOUBLE_EQ ((double) child (s, "attack").getProperty ("value"), (double) 0.3f);
              EXPECT_DOUBLE_EQ ((double) child (s, "decay").getProperty ("value"), 1.0);
              expectEveryTrack (s, "attack", (double) 0.3f);
              expectEveryTrack (s, "decay", 1.0);
              EXPECT_NEAR (p.parameters.getRawParameterValue ("attack5")->load(), 0.3f, 1.0e-6f);
          } },
        { "a negative envelope amount shortens the decay, in single precision",
          { { "adEnv", "-0.4" } },
          [] (const KelvoProcessor& p, const juce::ValueTree& s)
          {
              expectEveryTrack (s, "attack", 0.0);
              // The amount -0.4 leaves attack at 0 and gives a decay of 1 - 0.4. Subtracting in
              // float gives about 0.60000002, which is not the double result, so the expectation
              // repeats the float arithmetic.
              expectEveryTrack (s, "decay", (double) (1.0f - 0.4f));
              EXPECT_NEAR (p.parameters.getRawParameterValue ("decay0")->load(), 0.6f, 1.0e-6f);
          } },
        { "an envelope amount beside an attack is left alone",
          { { "adEnv", 0.3 }, { "attack", 0.1 } },
          [] (const KelvoProcessor&, const juce::ValueTree& s)
          {
              // An attack child marks the state as already converted, so no global decay is
              // derived, yet the attack of 0.1 still spreads to the tracks.
              EXPECT_FALSE (child (s, "decay").isValid());
              expectEveryTrack (s, "attack", 0.1);
          } },
        { "an envelope amount without a value counts as 0",
          { { "adEnv", juce::var() } },
          [] (const KelvoProcessor&, const juce::ValueTree& s)
          {
              expectEveryTrack (s, "attack", 0.0);
              expectEveryTrack (s, "decay", 1.0);
          } },
        { "an unreadable envelope amount counts as 0",
          { { "adEnv", "inf" } },
          [] (const KelvoProcessor&, const juce::ValueTree& s) { expectEveryTrack (s, "decay", 1.0); } },
        { "a global reverse is copied to every track",
          { { "reverse", "1" } },
          [] (const KelvoProcessor& p, const juce::ValueTree& s)
          {
              // Compared as text because the copy keeps the original "1" and does not turn it into
              // a number.
              for (int t = 0; t < 8; ++t)
                  EXPECT_EQ (child (s, "reverse" + juce::String (t)).getProperty ("value").toString(), "1");
              EXPECT_EQ (p.parameters.getRawParameterValue ("reverse7")->load(), 1.0f);
              EXPECT_TRUE (child (s, "reverse").isValid()) << "the global child stays";
          } },
        { "a global value is not copied over a per-track one",
          { { "reverse", 1.0 }, { "reverse0", 0.0 } },
          [] (const KelvoProcessor& p, const juce::ValueTree&)
          { EXPECT_EQ (p.parameters.getRawParameterValue ("reverse5")->load(), 0.0f); } },
        { "the looper and the tape stop never come back engaged",
          { { "repeat3", 1.0 }, { "tapeStop1", "1" }, { "trkPan2", -0.5 }, { "slStretch4", 0.5 } },
          [] (const KelvoProcessor& p, const juce::ValueTree& s)
          {
              // Both are forced to 0 while the pan and the stretch from the same tree survive, so
              // the reset is limited to these controls.
              EXPECT_EQ (p.parameters.getRawParameterValue ("repeat3")->load(), 0.0f);
              EXPECT_EQ (p.parameters.getRawParameterValue ("tapeStop1")->load(), 0.0f);
              EXPECT_NEAR (p.parameters.getRawParameterValue ("trkPan2")->load(), -0.5f, 1.0e-6f);
              EXPECT_NEAR (p.parameters.getRawParameterValue ("slStretch4")->load(), 0.5f, 1.0e-3f);
              // The child is rewritten as well as the parameter, otherwise a later save would
              // carry the engaged value on.
              EXPECT_DOUBLE_EQ ((double) child (s, "repeat3").getProperty ("value"), 0.0);
          } },
        { "values that are not finite numbers leave their parameter at its default",
          { { "level0", "nan" },
            { "level1", "inf" },
            { "level2", "1e400" },
            { "level3", 1.0e300 },
            { "level4", "abc" },
            { "level5", -12.0 } },
          [] (const KelvoProcessor& p, const juce::ValueTree&)
          {
              const auto level = [&p] (int t)
              { return p.parameters.getRawParameterValue ("level" + juce::String (t))->load(); };
              // 1e400 overflows a double to infinity, while 1.0e300 is a finite double that
              // overflows in float. Both must be caught, so finiteness has to hold after the
              // conversion to float.
              for (int t = 0; t < 4; ++t)
                  EXPECT_EQ (level (t), -4.0f) << t;
              EXPECT_EQ (level (4), 0.0f) << "text without a number reads as 0";
              EXPECT_NEAR (level (5), -12.0f, 1.0e-4f);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new processor for each case, since values left from the case before could hide a
        // missing default.
        KelvoProcessor p;
        auto state = stateWith (c.params);
        p.applyState (state);
        // ValueTree equality compares the shared node and not the contents, so an equal copy would
        // fail here.
        EXPECT_TRUE (state == p.parameters.state) << "the applied tree itself becomes live";
        c.check (p, p.parameters.state);
        kelvotest::expectEngineRecordsSound (p);
    }
}

TEST_F (ApplyState, AddedChildrenFollowInTheOrderOfTheSteps)
{
    auto state = stateWith ({ { "adEnv", 0.5 }, { "level0", -6.0 } });
    processor->applyState (state);
    const auto order = ids (state);

    // First the children as given, then the two globals derived from adEnv, then their per-track
    // copies.
    std::vector<juce::String> expected { "adEnv", "level0", "attack", "decay" };
    for (const char* base : { "attack", "decay" })
        for (int t = 0; t < 8; ++t)
            expected.push_back (base + juce::String (t));
    // The loops swap places here: these four are added track by track, whereas attack and decay
    // above are added one name at a time. That gives 4 + 16 + 32 = 52 expected ids.
    for (int t = 0; t < 8; ++t)
        for (const char* base : { "trkPan", "repeat", "tapeStop", "slStretch" })
            expected.push_back (base + juce::String (t));

    // Guards the iterator range below, which would run past the end of a shorter list.
    ASSERT_GE (order.size(), expected.size());
    // Just the leading part is compared; children for the remaining parameters may follow in any
    // order.
    EXPECT_EQ (std::vector<juce::String> (order.begin(), order.begin() + (long) expected.size()), expected);
}

TEST_F (ApplyState, AnEmptyTreeGetsEveryParameterAtItsDefault)
{
    // Runs before the empty tree is applied, so that settings surviving from it would show in the
    // checks below.
    kelvotest::configureEverything (*processor);
    juce::ValueTree empty ("Parameters");
    processor->applyState (empty);

    EXPECT_EQ (empty.getNumChildren(), processor->getParameters().size());
    const auto order = ids (empty);
    // With no adEnv or attack to convert, the per-track group comes first. Eight tracks with four
    // names each fill places 0 to 31, ending at slStretch7.
    EXPECT_EQ (order[0], "trkPan0");
    EXPECT_EQ (order[31], "slStretch7");
    EXPECT_NEAR (processor->parameters.getRawParameterValue ("level3")->load(), -4.0f, 1.0e-5f);
    // Pattern, fill and chromatic mask are not PARAM children, but a tree that lacks them resets
    // them as well.
    EXPECT_EQ (processor->pattern.activeMask[0].load(), PatternModel::kDefaultPattern[0]);
    EXPECT_FALSE (processor->isFillOn (1));
    EXPECT_EQ (processor->chromaticMask.load(), 0);
}

TEST_F (ApplyState, LegacyChildrenAreSavedAgain)
{
    // The attack child keeps adEnv from being converted, and all four old ids must still reach the
    // next save.
    processor->applyState (stateWith ({ { "adEnv", 0.2 }, { "reverse", 1.0 }, { "attack", 0.1 }, { "decay", 0.9 } }));
    const auto saved = processor->getCompleteState();
    for (const char* id : { "adEnv", "reverse", "attack", "decay" })
        EXPECT_TRUE (child (saved, id).isValid()) << id;
}

TEST_F (ApplyState, LaterChangesShowThroughTheCallersHandle)
{
    // A ValueTree is a handle to a shared node, so this variable sees changes the processor makes
    // after applyState.
    auto state = stateWith ({});
    processor->applyState (state);
    processor->setChromaticMask (6);
    kelvotest::setParameter (*processor, "level1", -9.0f);
    EXPECT_EQ ((int) state.getProperty ("chromaticMask"), 6);
    // Read from a complete state and not from the handle, because an AudioProcessorValueTreeState
    // passes parameter changes on to its tree later, on a timer or when its state is copied.
    EXPECT_NEAR ((float) processor->getCompleteState().getChildWithProperty ("id", "level1").getProperty ("value"),
                 -9.0f, 1.0e-4f);
}

TEST_F (ApplyState, SlotsAreRequestedFromTheAppliedState)
{
    auto state = stateWith ({});
    // The digit at the end of each property picks the slot. The crop is given as text and must
    // arrive as the number 2.5.
    state.setProperty ("sampleRecipe2", "kvdrum 3\nkind=snare\n", nullptr);
    state.setProperty ("samplePath4", "/nowhere/x.wav", nullptr);
    state.setProperty ("sampleCrop4", "2.5", nullptr);
    processor->applyState (state);
    EXPECT_EQ (processor->slots.getSlotRef (2).recipe, "kvdrum 3\nkind=snare\n");
    EXPECT_EQ (processor->slots.getSlotRef (4).path, "/nowhere/x.wav");
    EXPECT_DOUBLE_EQ (processor->slots.getSlotRef (4).crop, 2.5);
    EXPECT_TRUE (processor->slots.getSlotRef (6).isEmpty());
}

TEST_F (ApplyState, AnInvalidTreeChangesNothing)
{
    processor->setChromaticMask (3);
    const auto before = kelvotest::completeStateText (*processor);
    // The empty braces make an invalid tree, which has to be turned away before it can become the
    // live state.
    processor->applyState ({});
    EXPECT_EQ (kelvotest::completeStateText (*processor), before);
}

TEST_F (ApplyState, AttributesOfOtherVersionsAreCarriedUpToTheLimit)
{
    // A state from another version is carried whole, attributes this version does not know
    // included; one with thousands of them keeps the first kMaxRootAttributes in their order.
    auto state = processor->getCompleteState();
    // The known attributes come first in property order, so the added ones are what the cap cuts
    // off.
    const int known = state.getNumProperties();
    for (int i = 0; i < 6000; ++i)
        state.setProperty ("future" + juce::String (i), i, nullptr);
    processor->applyState (state);

    const auto saved = processor->getCompleteState();
    ASSERT_EQ (saved.getNumProperties(), KelvoProcessor::kMaxRootAttributes);
    EXPECT_TRUE (saved.hasProperty ("plShuffle"));
    // With a cap of 100 and 20 known attributes, for example, future0 to future79 would stay and
    // future80 would be the first one dropped.
    const int kept = KelvoProcessor::kMaxRootAttributes - known;
    // Property indexes start at 0, so index known is the first place after the known attributes.
    EXPECT_EQ (saved.getPropertyName (known), juce::Identifier ("future0"));
    EXPECT_EQ ((int) saved.getProperty ("future" + juce::String (kept - 1)), kept - 1);
    EXPECT_FALSE (saved.hasProperty ("future" + juce::String (kept)));

    // A few are carried unchanged.
    processor->applyState (juce::ValueTree ("Parameters"));
    // Starts from a state without the thousands of extra attributes, which leaves room below the
    // cap for one more.
    auto fewer = processor->getCompleteState();
    fewer.setProperty ("futureKept", "kept as it is", nullptr);
    processor->applyState (fewer);
    EXPECT_EQ (processor->getCompleteState().getProperty ("futureKept").toString(), "kept as it is");
}
