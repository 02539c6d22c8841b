#pragma once
#include <juce_data_structures/juce_data_structures.h>

// The bytes the host keeps for Kelvo: the framework's binary wrapper of the state tree.
//
//   offset 0   4 bytes  magic 0x21324356 ("VC2!" in file order), little-endian
//   offset 4   4 bytes  n, the byte length of the XML text (the block size minus 9), little-endian
//   offset 8   n bytes  the XML text on one line, UTF-8
//   offset 8+n 1 byte   0
struct HostStateBlock
{
    static constexpr juce::uint32 kMagic = 0x21324356;
    static constexpr int kHeaderBytes = 8;

    // Replaces what block held with the wrapped tree.
    static void write (const juce::ValueTree& tree, juce::MemoryBlock& block);

    // The XML of a block whose root tag is rootType (compared ignoring case); null, with a one-line
    // reason in error, for a block that is too short, of another kind, empty, unreadable or of
    // another root. A stored length beyond the block is cut to the bytes present.
    static std::unique_ptr<juce::XmlElement> read (const void* data, int size, const juce::String& rootType,
                                                   juce::String& error);
};
