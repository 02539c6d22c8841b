/*
 * Checks how the processor's state travels through the binary block a host stores: an 8-byte
 * header, single-line XML and a closing 0 byte. Blocks are either saved by a processor or built by
 * hand with blockOf, wrap and rawBlock, then passed to setStateInformation or straight to
 * HostStateBlock::read. The results are judged by comparing the complete state text and by looking
 * at engine fields. Damaged input falls into two groups: blocks refused as a whole, which must
 * change nothing, and blocks that are applied with their bad items treated as damaged.
 */
#include "state/HostStateBlock.h"
#include "state/StateFixture.h"

namespace
{
using kelvotest::completeStateText;
using kelvotest::saveBlock;

class HostState : public kelvotest::ProcessorTest
{
};

// Written low byte first, this gives the bytes 56 43 32 21 that the layout test expects at the
// start of a saved block.
constexpr juce::uint32 kMagic = 0x21324356;

// A block with the given header fields, the text's bytes as they are (malformed UTF-8 included) and
// (unless told otherwise) the closing 0 byte.
juce::MemoryBlock blockOf (juce::uint32 magic, juce::uint32 length, const std::string& text, bool nul = true)
{
    // The length field is taken from the caller and not from the text, so a block can claim more
    // or less than it holds. writeInt stores little-endian on any platform.
    juce::MemoryOutputStream out;
    out.writeInt ((int) magic);
    out.writeInt ((int) length);
    out.write (text.data(), text.size());
    if (nul)
        out.writeByte (0);
    return out.getMemoryBlock();
}

// A well-formed block around text.
juce::MemoryBlock wrap (const std::string& text) { return blockOf (kMagic, (juce::uint32) text.size(), text); }

// For blocks too short to hold the two header fields, which blockOf cannot make.
juce::MemoryBlock rawBlock (std::initializer_list<juce::uint8> bytes)
{
    juce::MemoryBlock block;
    for (const auto b : bytes)
        block.append (&b, 1);
    return block;
}

// Its two values are easy to recognise: active0 of 3 sets steps 0 and 1 in the mask of track 0,
// and patLen0 of 5 sets that track's length.
const std::string kOtherState = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Parameters active0=\"3\" patLen0=\"5\"/>";
} // namespace

TEST_F (HostState, RestoredBlockGivesAnEqualStateAndTheSameBytes)
{
    // Moves the state away from its defaults first; a restore that did nothing would otherwise
    // compare equal.
    kelvotest::configureEverything (*processor);
    const auto saved = saveBlock (*processor);
    const auto before = completeStateText (*processor);

    KelvoProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());

    EXPECT_EQ (kelvotest::firstDifference (completeStateText (restored), before), "");
    EXPECT_TRUE (saveBlock (restored) == saved);

    // Spot checks that the tree really reached the engine, not only the tree.
    EXPECT_EQ (restored.pattern.patternToString (6), processor->pattern.patternToString (6));
    // The literal values from here on are those configureEverything gave the saved processor.
    EXPECT_TRUE (restored.isFillOn (1));
    EXPECT_EQ (restored.chromaticMask.load(), 0x21);
    EXPECT_EQ (restored.getSlotName (6), "Toms");
    EXPECT_EQ (restored.effects.sliceSettings[2].count.load(), 4);
    EXPECT_FLOAT_EQ (restored.effects.ampEnv[1].y[1].load(), 0.5f);
    EXPECT_TRUE (restored.effects.ampEnv[1].on.load());
    EXPECT_FALSE (restored.effects.delayFx[5].sync.load());
    EXPECT_FLOAT_EQ (restored.effects.delayFx[5].beats.load(), 1.0f);
    EXPECT_NEAR (restored.parameters.getRawParameterValue ("level3")->load(), -20.0f, 1.0e-4f);
    EXPECT_EQ (restored.slots.getSlotRef (5).recipe, "kvdrum 3\nkind=fm\n");
}

TEST_F (HostState, BlockIsMagicLengthSingleLineXmlAndNul)
{
    const auto block = saveBlock (*processor);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    // Eight header bytes and the closing 0 make 9, so a larger block has some text, and the fixed
    // offsets read below lie inside it.
    ASSERT_GT (block.getSize(), 9u);

    const juce::uint8 magic[] = { 0x56, 0x43, 0x32, 0x21 };
    EXPECT_TRUE (std::equal (std::begin (magic), std::end (magic), bytes));
    // Put together byte by byte, so the check does not depend on the byte order of the machine. A
    // text of 300 bytes is stored as 2C 01 00 00 in a block of 309 bytes.
    const juce::uint32 length = (juce::uint32) bytes[4] | ((juce::uint32) bytes[5] << 8) |
                                ((juce::uint32) bytes[6] << 16) | ((juce::uint32) bytes[7] << 24);
    EXPECT_EQ ((size_t) length, block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = juce::String::fromUTF8 ((const char*) bytes + 8, (int) length);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Parameters ")) << text.substring (0, 80);
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_EQ (text.indexOfChar (0), -1);

    // The framework's own reader agrees with the layout.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    // Printing the parsed XML again in single-line form must give the same text, so the layout can
    // be read by JUCE's own function as well.
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->toString (juce::XmlElement::TextFormat().singleLine()), text);
}

TEST_F (HostState, UnusableBlocksLeaveTheStateUnchanged)
{
    // The mask is also read straight from the processor after each block, so a change in the
    // engine that the state text missed would still be seen.
    processor->setChromaticMask (5);
    const auto before = completeStateText (*processor);
    const auto length = (juce::uint32) kOtherState.size();

    // Most header cases carry the usable kOtherState, so it is the header that gets them refused.
    // The length 0xfffffff0 is -16 when read as signed, and the other magic differs in a single
    // byte. Cutting the text to 30 characters ends it inside the XML declaration, just after the
    // opening quote of the encoding.
    const struct
    {
        const char* name;
        juce::MemoryBlock block;
    } cases[] = {
        { "empty", {} },
        { "eight bytes", blockOf (kMagic, length, {}, false) },
        { "zero length", blockOf (kMagic, 0, kOtherState) },
        { "negative length", blockOf (kMagic, 0xfffffff0u, kOtherState) },
        { "other magic", blockOf (0x22324356, length, kOtherState) },
        { "not XML", wrap ("this is no XML text") },
        { "XML cut short", blockOf (kMagic, length, kOtherState.substr (0, 30), false) },
        { "other root", wrap ("<?xml version=\"1.0\"?> <Preset active0=\"3\"/>") },
        { "root with a prefix", wrap ("<?xml version=\"1.0\"?> <ParametersX active0=\"3\"/>") },
        { "nested 30,000 deep",
          wrap (("<Parameters>" + juce::String::repeatedString ("<a>", 30000) + "</Parameters>").toStdString()) },
    };

    // The same processor takes the blocks in turn without a reset, so whatever one of them changed
    // would fail the later cases too.
    for (const auto& c : cases)
    {
        processor->setStateInformation (c.block.getData(), (int) c.block.getSize());
        EXPECT_EQ (completeStateText (*processor), before) << c.name;
        EXPECT_EQ (processor->chromaticMask.load(), 5) << c.name;
    }
}

TEST_F (HostState, OtherCaseRootAndOverlongLengthAreApplied)
{
    // The limits of tolerance: the root's name is compared without regard to case, and a length
    // beyond the end of the block is cut to the bytes that are there.
    const struct
    {
        const char* name;
        juce::MemoryBlock block;
    } cases[] = {
        { "root in lower case",
          wrap (juce::String (kOtherState).replace ("<Parameters", "<parameters").toStdString()) },
        { "length claims a million bytes", blockOf (kMagic, 1000000, kOtherState) },
    };

    for (const auto& c : cases)
    {
        // Puts back a length other than 5, so the second case cannot pass on what the first one
        // stored.
        processor->pattern.patternLengths[0].store (32);
        processor->setStateInformation (c.block.getData(), (int) c.block.getSize());
        EXPECT_EQ (processor->pattern.activeMask[0].load(), 3u) << c.name;
        EXPECT_EQ (processor->pattern.patternLengths[0].load(), 5) << c.name;
    }
}

TEST_F (HostState, ReaderNamesWhyABlockIsRefused)
{
    // Each block gets past the checks of the cases before it and fails at a later one: size,
    // magic, length, parsing, depth, root name. "<a/>" is 4 bytes long, so in the magic case the
    // length field is right.
    const struct
    {
        juce::MemoryBlock block;
        const char* reasonWord;
    } cases[] = {
        { rawBlock ({ 0x56, 0x43, 0x32 }), "short" },
        { blockOf (0, 4, "<a/>"), "magic" },
        { blockOf (kMagic, 0, "<a/>"), "length" },
        { wrap ("<<<<<"), "XML" },
        { wrap (("<Parameters>" + juce::String::repeatedString ("<a>", 30000) + "</Parameters>").toStdString()),
          "deeper" },
        { wrap ("<a/>"), "<a>" },
    };
    for (const auto& c : cases)
    {
        juce::String error;
        // A refusal shows as a null result together with a text in error; the last case expects
        // that text to name the root that was found.
        EXPECT_EQ (HostStateBlock::read (c.block.getData(), (int) c.block.getSize(), "Parameters", error), nullptr);
        EXPECT_TRUE (error.contains (c.reasonWord)) << error;
    }
}

TEST_F (HostState, WriterReplacesWhatTheBlockHeld)
{
    // Starts far larger than a saved state. A writer that appended, or that left the old tail in
    // place, would give a block unequal to a fresh one in size or content.
    juce::MemoryBlock block (100000, true);
    processor->getStateInformation (block);
    const auto fresh = saveBlock (*processor);
    EXPECT_TRUE (block == fresh);
}

TEST_F (HostState, StrayUtf8BytesReadAsTheDamagedItemsTheyAre)
{
    // A byte that may only continue a UTF-8 sequence, met on its own, decodes to a character equal to
    // a separator (0xA0 to ' ', 0xAF to '/', 0xBB to ';'). Such an item must read like any other
    // damaged item, never make the split step back before the item's start.
    const auto blockAround = [] (const std::string& attributes)
    { return wrap ("<?xml version=\"1.0\"?> <Parameters " + attributes + "/>"); };
    // Reads the value from the complete state the processor builds, so what is compared is how the
    // item was understood and not the text that came in.
    const auto stored = [this] (const char* key) { return processor->getCompleteState().getProperty (key).toString(); };

    // The plain version has an ordinary x where the damaged one has the stray byte: "90x" is a bad
    // step item, and "90\xa0" must end up stored the same way.
    const struct
    {
        const char* key;
        std::string damaged, plain;
    } cases[] = {
        { "plDly1", "plDly1=\"n\xa0n 0.5\"", "plDly1=\"nxn 0.5\"" },
        { "pattern2", "active2=\"7\" pattern2=\"90\xa0 90 \xa0\"", "active2=\"7\" pattern2=\"90x 90 x\"" },
    };
    for (const auto& c : cases)
    {
        const auto plain = blockAround (c.plain);
        processor->setStateInformation (plain.getData(), (int) plain.getSize());
        const auto expected = stored (c.key);

        const auto damaged = blockAround (c.damaged);
        processor->setStateInformation (damaged.getData(), (int) damaged.getSize());
        EXPECT_EQ (stored (c.key), expected) << c.key;
        kelvotest::expectEngineRecordsSound (*processor);
    }

    // A slot path whose folder names end in a stray byte still names its file.
    const auto path = blockAround ("samplePath6=\"/no/such\xaf/dir\xaf\"");
    processor->setStateInformation (path.getData(), (int) path.getSize());
    EXPECT_TRUE (processor->slots.getSlotRef (6).fileName().startsWith ("dir"));

    // A fill's pattern text whose separators are stray bytes is refused as a damaged text.
    auto fill = processor->pattern.patternToString (1).toStdString();
    std::replace (fill.begin(), fill.end(), ';', '\xbb');
    const auto withFill = blockAround ("fillData4=\"" + fill + "\"");
    processor->setStateInformation (withFill.getData(), (int) withFill.getSize());
    // The pattern is noted before the fill is toggled. The engine is checked with the fill toggled
    // once, and the second toggle must bring the noted pattern back.
    const auto before = processor->pattern.patternToString (4);
    processor->toggleFill (4);
    kelvotest::expectEngineRecordsSound (*processor);
    processor->toggleFill (4);
    EXPECT_EQ (processor->pattern.patternToString (4), before);
}

TEST_F (HostState, ThousandsOfUnknownAttributesAreCappedAndTensOfThousandsRefused)
{
    const auto withUnknown = [] (int count)
    {
        juce::MemoryOutputStream text;
        text << "<?xml version=\"1.0\"?> <Parameters patLen0=\"5\"";
        for (int i = 0; i < count; ++i)
            text << " other" << i << "=\"" << i << "\"";
        text << "/>";
        return wrap (text.toString().toStdString());
    };

    // An empty state gives the number of root attributes the writer produces by itself, which the
    // count further down builds on.
    processor->applyState (juce::ValueTree ("Parameters"));
    const int written = processor->getCompleteState().getNumProperties();

    // The first attributes are carried (patLen0, which this version knows, among them), the
    // rest dropped; the writer adds the attributes of its own that the block lacked.
    const auto capped = withUnknown (10000);
    processor->setStateInformation (capped.getData(), (int) capped.getSize());
    EXPECT_EQ (processor->pattern.patternLengths[0].load(), 5);
    const auto saved = saveBlock (*processor);
    juce::String error;
    const auto xml = HostStateBlock::read (saved.getData(), (int) saved.getSize(), "Parameters", error);
    ASSERT_NE (xml, nullptr) << error;
    // The carried attributes fill the cap and the writer adds its own. The 1 is taken off because
    // patLen0 is in both groups.
    EXPECT_EQ (xml->getNumAttributes(), KelvoProcessor::kMaxRootAttributes + written - 1);
    // patLen0 comes first, so other0 to other4094 are the next 4095 attributes and bring the total
    // to 4096; other4095 is the first one dropped.
    EXPECT_TRUE (xml->hasAttribute ("other4094"));
    EXPECT_FALSE (xml->hasAttribute ("other4095"));

    // Beyond what the reader takes in, the block is not a state: nothing changes.
    const auto before = completeStateText (*processor);
    // With patLen0 this makes 80,001 attributes. The limit met here is the reader's, which refuses
    // the block, unlike the cap above, which trims it.
    const auto refused = withUnknown (80000);
    processor->setStateInformation (refused.getData(), (int) refused.getSize());
    EXPECT_EQ (completeStateText (*processor), before);
}
