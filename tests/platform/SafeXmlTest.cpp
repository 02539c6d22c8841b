/*
 * Feeds parseXml documents just inside and just outside its limits on depth and on names, and
 * checks both the result and the error text. Two helpers build the documents from the platform
 * constants, so the cases move with the limits. Most cases aim at the counting itself: text in
 * quotes, comments or sections that looks like markup must not alter the count.
 */
#include <gtest/gtest.h>

#include "platform/SafeXml.h"

namespace
{
// Depth 2 with inner text "x" gives <a><a>x</a></a>, so the inner text sits inside depth open
// elements.
juce::String nested (int depth, const juce::String& inner = {})
{
    return juce::String::repeatedString ("<a>", depth) + inner + juce::String::repeatedString ("</a>", depth);
}
// A count of 2 gives a0="0" a1="1", each with a space in front. The names are distinct because XML
// forbids repeating an attribute in one tag.
juce::String attributes (int count)
{
    juce::MemoryOutputStream text;
    for (int i = 0; i < count; ++i)
        text << " a" << i << "=\"" << i << "\"";
    return text.toString();
}
} // namespace

TEST (SafeXml, DocumentsNestedBeyondTheLimitAreRefusedBeforeParsing)
{
    const int limit = platform::kMaxXmlDepth;
    // Names count elements and attributes together: r, a and kMaxXmlNames - 2 attributes land
    // exactly on the limit. An empty element still needs a level of its own: limit - 1 levels, an
    // open <a> and an <a/> inside it make limit + 1. In the quoted '>' case, ending the tag early
    // would leave b open and push c one level too deep.
    const struct
    {
        const char* what;
        juce::String text;
        bool parses;
    } cases[] = {
        { "at the limit", nested (limit), true },
        { "one level more", nested (limit + 1), false },
        { "thirty thousand levels", "<Parameters>" + nested (30000) + "</Parameters>", false },
        { "empty elements do not nest", "<r>" + juce::String::repeatedString ("<a/><b x=\"1\" />", 1000) + "</r>",
          true },
        { "a quoted '/>' closes nothing", nested (limit - 1, "<a x=\"/>\" y='/>'><a/></a>"), false },
        { "a quoted '>' ends no tag", nested (limit - 1, "<b x=\"a>\"/><c/>"), true },
        { "comments, sections and instructions hold no elements",
          "<?xml version=\"1.0\"?><r><!-- <a><a> --><![CDATA[<a><a>]]><?pi <a> ?>" + nested (limit - 1) + "</r>",
          true },
        { "surplus end tags bank no depth",
          "<r>" + juce::String::repeatedString ("</x>", 100) + nested (limit + 1) + "</r>", false },
        { "a document type declaration", "<!DOCTYPE r [<!ENTITY e \"<a>\">]><r/>", false },
        { "names at the limit", "<r" + attributes (platform::kMaxXmlNames - 2) + "><a/></r>", true },
        { "one name more", "<r" + attributes (platform::kMaxXmlNames - 1) + "><a/></r>", false },
        { "quoted '=' names nothing", "<r" + attributes (platform::kMaxXmlNames - 2) + " q=\"a=b=c\"/>", true },
        { "not XML", "plain words", false },
        { "nothing", "", false },
    };
    for (const auto& c : cases)
    {
        juce::String error;
        const auto xml = platform::parseXml (c.text, error);
        EXPECT_EQ (xml != nullptr, c.parses) << c.what;
        // A null result must come with an error, and a parsed document with none.
        EXPECT_EQ (error.isEmpty(), c.parses) << c.what << ": " << error;
    }

    juce::String error;
    EXPECT_EQ (platform::parseXml (nested (limit + 1), error), nullptr);
    EXPECT_EQ (error, "nests elements deeper than " + juce::String (limit) + " levels");
    // The element r adds one to kMaxXmlNames attributes, so this is one name over.
    EXPECT_EQ (platform::parseXml ("<r" + attributes (platform::kMaxXmlNames) + "/>", error), nullptr);
    EXPECT_EQ (error, "holds more than " + juce::String (platform::kMaxXmlNames) + " elements and attributes");
    // Breaks neither limit, so the refusal comes from the parsing and has its own message.
    EXPECT_EQ (platform::parseXml ("<<<", error), nullptr);
    EXPECT_EQ (error, "is not readable XML");
}
