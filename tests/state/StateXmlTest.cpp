/*
 * Holds stateXml::write to the exact text that JUCE produces for the same ValueTree. Each tree
 * goes through both writers into memory streams, under several text formats, and the two strings
 * must be equal. A second test bounds the time for a root with very many attributes, where only
 * the new writer is run.
 */
#include "state/StateFixture.h"
#include "state/StateXml.h"

namespace
{
class StateXml : public kelvotest::ProcessorTest
{
};

// The reference text: the tree is first converted to an XmlElement, which then writes itself.
juce::String frameworks (const juce::ValueTree& tree, const juce::XmlElement::TextFormat& format)
{
    juce::MemoryOutputStream out;
    tree.createXml()->writeTo (out, format);
    return out.toUTF8();
}

juce::String ours (const juce::ValueTree& tree, const juce::XmlElement::TextFormat& format)
{
    juce::MemoryOutputStream out;
    stateXml::write (tree, out, format);
    return out.toUTF8();
}

// A small width forces breaks between attributes, so the wrapping rule is compared too.
juce::XmlElement::TextFormat wrappedAt (int columns)
{
    juce::XmlElement::TextFormat f;
    f.lineWrapLength = columns;
    return f;
}

juce::XmlElement::TextFormat headed()
{
    juce::XmlElement::TextFormat f;
    f.customHeader = "<?xml version=\"1.0\"?>";
    f.dtd = "<!-- kelvo -->";
    return f;
}
} // namespace

TEST_F (StateXml, WritesTheFrameworksTextByteForByte)
{
    kelvotest::configureEverything (*processor);
    const auto complete = processor->getCompleteState();

    // One property for each kind of value that could be formatted differently. The text mixes
    // markup characters, both quotes, a tab, both line-end characters, and two-byte and four-byte
    // UTF-8 characters.
    juce::ValueTree odd ("Parameters");
    odd.setProperty ("text",
                     juce::String::fromUTF8 ("a&b \"q\" <t> 'x' \\ tab\there\nline\rend cr\xc3\xa8me \xf0\x9f\xa5\x81"),
                     nullptr);
    odd.setProperty ("int", 42, nullptr);
    odd.setProperty ("int64", (juce::int64) 4294967295LL, nullptr);
    odd.setProperty ("double", 0.1, nullptr);
    odd.setProperty ("huge", 1.0e300, nullptr);
    odd.setProperty ("yes", true, nullptr);
    odd.setProperty ("empty", "", nullptr);
    // The length is given because the bytes are data, not a string. JUCE writes binary values as
    // base64, unlike the other properties.
    odd.setProperty ("bytes", juce::var (juce::MemoryBlock ("\x01\x02\x03", 3)), nullptr);
    // Nesting covers an element with children, one with only an attribute and one with nothing.
    juce::ValueTree inner ("Inner"), leaf ("Leaf"), bare ("Bare");
    leaf.setProperty ("v", "1", nullptr);
    inner.appendChild (leaf, nullptr);
    inner.appendChild (bare, nullptr);
    odd.appendChild (inner, nullptr);
    odd.appendChild (juce::ValueTree ("Last"), nullptr);

    const struct
    {
        const char* what;
        juce::XmlElement::TextFormat format;
    } formats[] = {
        { "the preset form", juce::XmlElement::TextFormat() },
        { "one line", juce::XmlElement::TextFormat().singleLine() },
        { "without a header", juce::XmlElement::TextFormat().withoutHeader() },
        { "wrapped at 10", wrappedAt (10) },
        { "own header and DTD", headed() },
    };
    for (const auto& f : formats)
    {
        EXPECT_EQ (ours (complete, f.format), frameworks (complete, f.format)) << f.what;
        EXPECT_EQ (ours (odd, f.format), frameworks (odd, f.format)) << f.what;
        // A root without attributes or children checks the form of an empty element.
        EXPECT_EQ (ours (juce::ValueTree ("Parameters"), f.format),
                   frameworks (juce::ValueTree ("Parameters"), f.format))
            << f.what;
    }
}

TEST_F (StateXml, TimeGrowsWithTheTreeNotItsSquare)
{
    // 80,000 root attributes took the framework's conversion over two minutes; written linearly
    // they take a fraction of a second. The bound is wide enough for any machine and the sanitizers, and
    // for a machine busy with other tests (2 s was once overrun under AddressSanitizer at a load of 13).
    // (The names come in sorted order, so that making them costs little in the framework's pool.)
    juce::MemoryOutputStream text;
    text << "<Parameters";
    // Padding to five digits makes the names run from u00000 to u79999, so text order equals
    // number order.
    for (int i = 0; i < 80000; ++i)
        text << " u" << juce::String (i).paddedLeft ('0', 5) << "=\"" << i << "\"";
    text << "/>";
    const auto xml = juce::parseXML (text.toString());
    // An assertion that stops the test, since the next line dereferences the result.
    ASSERT_NE (xml, nullptr);
    const auto tree = juce::ValueTree::fromXml (*xml);
    ASSERT_EQ (tree.getNumProperties(), 80000);

    // The clock starts after parsing and building the tree, so only the write counts towards the
    // limit.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    juce::MemoryOutputStream out;
    stateXml::write (tree, out, juce::XmlElement::TextFormat().singleLine());
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 20000.0);
    // The last attribute and the closing of the root show that the output was not cut short.
    EXPECT_TRUE (out.toString().endsWith (" u79999=\"79999\"/>"));
}
