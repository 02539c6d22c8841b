/*
 * Wraps a state tree as XML text between an eight-byte header and a closing zero, and turns such
 * bytes back into parsed XML. Writing leaves the length slot at zero and patches it once the text
 * is out. Reading checks size, magic, length, syntax and root tag in that order; the first check
 * that fails fills error and ends the read with null.
 */
#include "state/HostStateBlock.h"
#include "platform/SafeXml.h"
#include "state/StateXml.h"

void HostStateBlock::write (const juce::ValueTree& tree, juce::MemoryBlock& block)
{
    {
        // The stream trims the block to the bytes written when it is destroyed, so getSize() is
        // exact only after this scope closes.
        juce::MemoryOutputStream out (block, false);
        out.writeInt ((int) kMagic);
        out.writeInt (0); // the length, known once the text is written
        stateXml::write (tree, out, juce::XmlElement::TextFormat().singleLine());
        out.writeByte (0);
    }
    const auto length = (juce::uint32) (block.getSize() - (size_t) kHeaderBytes - 1);
    auto* bytes = static_cast<juce::uint8*> (block.getData());
    // Low byte first on any machine: a length of 300 (0x12C) is stored as 2C 01 00 00.
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = (juce::uint8) (length >> (8 * i));
}

std::unique_ptr<juce::XmlElement> HostStateBlock::read (const void* data, int size, const juce::String& rootType,
                                                        juce::String& error)
{
    if (data == nullptr || size <= kHeaderBytes)
    {
        error = "too short for a state block (" + juce::String (juce::jmax (size, 0)) + " bytes)";
        return nullptr;
    }
    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != kMagic)
    {
        error = "not a Kelvo state block (wrong magic)";
        return nullptr;
    }
    const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    // A stored length of 0x80000000 or more turns negative in the cast and is refused here along
    // with zero.
    if (length <= 0)
    {
        error = "the state block's text length is " + juce::String (length);
        return nullptr;
    }

    // Decoded from a padded copy: a character cut off at the end of the block must not make the
    // decoder read beyond the host's bytes.
    const int available = juce::jmin (length, size - kHeaderBytes);
    juce::MemoryBlock text (bytes + kHeaderBytes, (size_t) available);
    text.append ("\0\0\0\0", 4);
    juce::String why;
    auto xml = platform::parseXml (juce::String::fromUTF8 (static_cast<const char*> (text.getData()), available), why);
    if (xml == nullptr)
    {
        error = "the state block's text " + why;
        return nullptr;
    }
    if (! xml->getTagName().equalsIgnoreCase (rootType))
    {
        error = "the state block holds <" + xml->getTagName() + ">, not <" + rootType + ">";
        return nullptr;
    }
    return xml;
}
