/*
 * Writes a value tree as XML by serialising it to the framework's binary stream and walking that
 * stream once. write emits the header, then writeElement reads a tag, its attributes and its
 * children in the order they were stored, recursing for each child. The levels share one read
 * position, so a value read twice, skipped or read out of order would garble everything after it.
 */
#include "state/StateXml.h"

namespace stateXml
{
namespace
{
// The characters the framework's XML writer leaves as they are; any other is written as an entity.
bool isLegal (juce::juce_wchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           (c < 128 && juce::CharPointer_ASCII (" .,;:-()_+=?!$#@[]/|*%~{}'\\").indexOf (c) >= 0);
}

// Attribute values are written with changeNewLines set, so a line feed becomes &#10;. Left raw, it
// would be normalised to a space by a standard XML parser.
void writeEscaped (juce::OutputStream& out, const juce::String& text, bool changeNewLines)
{
    for (auto t = text.getCharPointer();;)
    {
        const auto c = t.getAndAdvance();
        if (c == 0)
            return;
        if (isLegal (c))
            out.writeByte ((char) c);
        else if (c == '&')
            out << "&amp;";
        else if (c == '"')
            out << "&quot;";
        else if (c == '>')
            out << "&gt;";
        else if (c == '<')
            out << "&lt;";
        else if ((c == '\n' || c == '\r') && ! changeNewLines)
            out.writeByte ((char) c);
        else
            out << "&#" << (int) c << ';';
    }
}

// newLine is null in single-line mode, so writeElement uses it only where indent is not negative.
struct Layout
{
    int lineWrapLength;
    const char* newLine;
};

// One element read from the binary form: type, properties (name and value), children.
void writeElement (juce::MemoryInputStream& in, juce::OutputStream& out, int indent, const Layout& layout)
{
    if (indent >= 0)
        out.writeRepeatedByte (' ', (size_t) indent);

    const auto tag = in.readString();
    out.writeByte ('<');
    out << tag;

    // Wrapped attributes line up under the first: with indent 2 and a five-letter tag this is 8,
    // and the space written before the name puts it in column 9, counting from 0.
    const auto attributeIndent = (size_t) (indent + tag.length() + 1);
    int lineLength = 0;
    for (int i = in.readCompressedInt(); --i >= 0;)
    {
        auto name = in.readString();
        const auto value = juce::var::readFromStream (in);
        // The check looks at what is already on the line, so the attribute that crosses the limit
        // stays there and the next one wraps. Neither indent nor tag counts towards lineLength.
        if (lineLength > layout.lineWrapLength && indent >= 0)
        {
            out << layout.newLine;
            out.writeRepeatedByte (' ', attributeIndent);
            lineLength = 0;
        }
        const auto start = out.getPosition();
        out.writeByte (' ');
        if (const auto* block = value.getBinaryData())
        {
            out << "base64:" << name << "=\"";
            writeEscaped (out, block->toBase64Encoding(), true);
        }
        else
        {
            out << name << "=\"";
            writeEscaped (out, value.toString(), true);
        }
        out.writeByte ('"');
        lineLength += (int) (out.getPosition() - start);
    }

    const int children = in.readCompressedInt();
    if (children == 0)
    {
        out.write ("/>", 2);
        return;
    }
    out.writeByte ('>');
    for (int c = 0; c < children; ++c)
    {
        if (indent >= 0)
            out << layout.newLine;
        // The negative indent is passed down unchanged, because adding 2 to -1 would give 1 and
        // switch indentation on for the children.
        writeElement (in, out, indent >= 0 ? indent + 2 : indent, layout);
    }
    if (indent >= 0)
    {
        out << layout.newLine;
        out.writeRepeatedByte (' ', (size_t) indent);
    }
    out.write ("</", 2);
    out << tag;
    out.writeByte ('>');
}
} // namespace

void write (const juce::ValueTree& tree, juce::OutputStream& out, const juce::XmlElement::TextFormat& format)
{
    if (! tree.isValid())
        return;

    // The header, as the framework writes it.
    const bool singleLine = format.newLineChars == nullptr;
    const auto afterHeader = [&]
    {
        if (singleLine)
            out.writeByte (' ');
        else
            out << format.newLineChars << format.newLineChars;
    };
    if (format.customHeader.isNotEmpty())
    {
        out << format.customHeader;
        afterHeader();
    }
    else if (format.addDefaultHeader)
    {
        out << "<?xml version=\"1.0\" encoding=\""
            << (format.customEncoding.isNotEmpty() ? format.customEncoding : "UTF-8") << "\"?>";
        afterHeader();
    }
    if (format.dtd.isNotEmpty())
    {
        out << format.dtd;
        if (singleLine)
            out.writeByte (' ');
        else
            out << format.newLineChars;
    }

    juce::MemoryOutputStream binary;
    tree.writeToStream (binary);
    // The stream reads binary's memory in place without copying it, so binary must outlive in and
    // stay unmodified during the walk.
    juce::MemoryInputStream in (binary.getData(), binary.getDataSize(), false);
    writeElement (in, out, singleLine ? -1 : 0, { format.lineWrapLength, format.newLineChars });
    if (! singleLine)
        out << format.newLineChars;
}
} // namespace stateXml
