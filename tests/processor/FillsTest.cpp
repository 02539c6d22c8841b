/*
 * Exercises the switch between a track's main pattern and its fill. Both share the track's live
 * pattern, so the one not playing is kept as text in state properties: fillMain while the fill
 * plays, fillData once it has stopped. The tests compare patterns as text, and also cover step
 * masks held in place of text, saved state and track numbers out of range.
 */
#include <gtest/gtest.h>
#include "support/ProcessorFixture.h"

namespace
{
class Fills : public kelvotest::ProcessorTest
{
protected:
    static constexpr int kTrack = 2;

    // State properties are kept per track, with the track index appended to the name, such as
    // fillMain2.
    juce::var property (const char* name) { return processor->getStateProperty (name + juce::String (kTrack)); }
    bool has (const char* name) { return processor->parameters.state.hasProperty (name + juce::String (kTrack)); }

    // A main pattern whose values the pattern text and the state's lists carry exactly.
    void mainPattern()
    {
        // Writes the even steps and turns on every fourth, giving the mask 0x11111111. Off steps
        // get values too, so losing those would also show. Pan moves in sixteenths, which a float
        // holds exactly, and the low byte of cyc stays below 32 and never carries into the count
        // above it.
        for (int s = 0; s < 32; s += 2)
        {
            auto d = processor->pattern.getStepData (kTrack, s);
            d.on = s % 4 == 0;
            d.vel[1] = (float) (10 + s);
            d.ratchet = 1 + s % 3;
            d.gate = 1 + s % 7;
            d.pan = -0.5f + (float) s / 32.0f;
            d.cyc = 0x0201u + (juce::uint32) s;
            d.locks[0] = (float) (s - 16);
            d.eq[1] = 440.0f + (float) s;
            processor->pattern.setStepData (kTrack, s, d);
        }
        // A length other than 32 shows that the length is swapped along with the steps.
        processor->pattern.patternLengths[kTrack].store (24);
    }
};
} // namespace

TEST_F (Fills, ToggleTwiceRestoresTheMainPatternAndKeepsTheFill)
{
    mainPattern();
    // Must be read before the toggle, which replaces the live pattern.
    const auto main = processor->pattern.patternToString (kTrack);

    processor->toggleFill (kTrack);
    EXPECT_TRUE (processor->isFillOn (kTrack));
    EXPECT_EQ (property ("fillMain").toString(), main);
    EXPECT_EQ (processor->pattern.activeMask[kTrack].load(), 0xffffffffu) << "a first fill starts with every step on";

    // Edits made while the fill plays belong to the fill.
    processor->pattern.activeMask[kTrack].store (0x0000f00fu);
    // Changes a value besides the mask, so keeping the mask alone would not pass.
    processor->pattern.plDly[kTrack][5].store (0.5f);
    const auto fill = processor->pattern.patternToString (kTrack);

    processor->toggleFill (kTrack);
    EXPECT_FALSE (processor->isFillOn (kTrack));
    EXPECT_EQ (processor->pattern.patternToString (kTrack), main);
    EXPECT_EQ (property ("fillData").toString(), fill);
    // With the main pattern live again, its kept copy and the flag are removed, and fillData is
    // what remains.
    EXPECT_FALSE (has ("fillMain"));
    EXPECT_FALSE (has ("fillOn"));

    processor->toggleFill (kTrack);
    EXPECT_EQ (processor->pattern.patternToString (kTrack), fill) << "the kept fill plays again";
    processor->toggleFill (kTrack);
    EXPECT_EQ (processor->pattern.patternToString (kTrack), main);
}

TEST_F (Fills, OlderFillMasksAreReadAndDropped)
{
    const struct
    {
        const char* name;
        std::vector<std::pair<const char*, juce::var>> properties;
        // Expected masks after the first toggle and after the second. The text 4294967297 is 2^32
        // + 1, so its low word is 1. Unreadable text gives the same full mask as a first fill.
        juce::uint32 fillMask;
        juce::uint32 mainMaskAfter;
    } cases[] = {
        { "a kept step mask plays as the fill", { { "fillMask", (juce::int64) 0x0f0f } }, 0x0f0fu, 0x11111111u },
        { "a mask above 32 bits keeps its low word", { { "fillMask", "4294967297" } }, 1u, 0x11111111u },
        { "kept text in another form counts as no fill", { { "fillData", "old" } }, 0xffffffffu, 0x11111111u },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Clears what the previous case left behind, since its second toggle kept a fill that
        // would otherwise play here.
        processor->forgetFill (0);
        processor->pattern.activeMask[0].store (0x11111111u);
        for (const auto& [name, value] : c.properties)
            processor->setStateProperty (name + juce::String (0), value);

        processor->toggleFill (0);
        EXPECT_EQ (processor->pattern.activeMask[0].load(), c.fillMask);
        processor->toggleFill (0);
        EXPECT_EQ (processor->pattern.activeMask[0].load(), c.mainMaskAfter);
        // After the round trip the old mask property is gone.
        EXPECT_FALSE (processor->parameters.state.hasProperty ("fillMask0"));
    }
}

TEST_F (Fills, AnOlderMainMaskIsRestoredAsAStepMask)
{
    processor->setStateProperty ("fillOn1", true);
    // 1431655765 is 0x55555555, every other step, given as decimal text.
    processor->setStateProperty ("fillMain1", "1431655765");
    processor->endFill (1);
    EXPECT_EQ (processor->pattern.activeMask[1].load(), 0x55555555u);

    // The text "1" counts as on, just like true. The first endFill used up fillMain1, so there is
    // nothing to restore and the mask is cleared; had the flag been read as off, it would have
    // stayed 0x55555555.
    processor->setStateProperty ("fillOn1", "1");
    processor->endFill (1);
    EXPECT_EQ (processor->pattern.activeMask[1].load(), 0u) << "no kept main pattern";
}

TEST_F (Fills, EndAndForgetFill)
{
    mainPattern();
    const auto main = processor->pattern.patternToString (kTrack);
    processor->endFill (kTrack);
    EXPECT_EQ (processor->pattern.patternToString (kTrack), main);
    EXPECT_FALSE (has ("fillData")) << "ending a fill that does not play changes nothing";

    processor->toggleFill (kTrack);
    processor->pattern.activeMask[kTrack].store (0x3u);
    const auto fill = processor->pattern.patternToString (kTrack);
    // Unlike endFill, this drops the kept main pattern and leaves the live one alone, so there is
    // no way back to the main pattern afterwards.
    processor->forgetFill (kTrack);
    EXPECT_EQ (processor->pattern.patternToString (kTrack), fill) << "the fill stays as the pattern";
    for (const char* name : { "fillOn", "fillMain", "fillMask", "fillData" })
        EXPECT_FALSE (has (name)) << name;
    EXPECT_FALSE (processor->isFillOn (kTrack));
}

TEST_F (Fills, FillPropertiesSurviveASavedState)
{
    mainPattern();
    const auto main = processor->pattern.patternToString (kTrack);
    processor->toggleFill (kTrack);
    processor->pattern.activeMask[kTrack].store (0x00ff00ffu);
    const auto fill = processor->pattern.patternToString (kTrack);

    // Saved while the fill plays, so the state has to carry the live fill, the kept main pattern
    // and the flag. Toggling the second processor both ways shows that all of them arrived.
    juce::MemoryBlock block;
    processor->getStateInformation (block);
    KelvoProcessor restored;
    restored.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_TRUE (restored.isFillOn (kTrack));
    EXPECT_EQ (restored.pattern.patternToString (kTrack), fill);
    restored.toggleFill (kTrack);
    EXPECT_EQ (restored.pattern.patternToString (kTrack), main);
    restored.toggleFill (kTrack);
    EXPECT_EQ (restored.pattern.patternToString (kTrack), fill);
}

TEST_F (Fills, TracksOutsideTheKitAreIgnored)
{
    // The whole state is compared as XML, so a stray property such as fillOn8 would be noticed.
    // The tracks tried, -1 and 8, lie just outside the range 0 to 7.
    const auto before = processor->getCompleteState().createXml()->toString();
    for (const int track : { -1, 8 })
    {
        processor->toggleFill (track);
        processor->endFill (track);
        processor->forgetFill (track);
        EXPECT_FALSE (processor->isFillOn (track));
    }
    EXPECT_EQ (processor->getCompleteState().createXml()->toString(), before);
}
