// "sample-library.xml": the samples recently loaded from files, per slot, and the folder moves the
// user confirmed. Read and rewritten whole on every use; nothing is cached.
#include "samples/SampleBank.h"
#include "platform/ReplacingFile.h"
#include "platform/SafeFiles.h"
#include "platform/SafeXml.h"
#include "platform/UserFolders.h"
#include <algorithm>
#include <limits>

namespace
{
// Keeps the samples of all slots in one XML file, so adding a sample means reading, changing and
// rewriting the whole. In memory each slot has an array of entries and a parallel array of times,
// and every insertion or removal must touch both at the same index. A file that cannot be read or
// parsed counts as an empty library, and entries without a usable slot or path are skipped singly.
// Adding drops earlier copies of the same sound from the slot, stamps the new one with the clock
// and trims the oldest entries before writing.
constexpr int kNumSlots = 8;
// Times given to entries read without one: position in the slot plus this per slot, older than any clock.
constexpr juce::int64 kUntimedSlotStep = 1000;

// A decimal integer as the library stores it: leading blanks, an optional sign, digits up to the first
// other character; empty reads as 0. Saturates instead of overflowing.
juce::int64 readDecimal (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');

    constexpr auto kMax = std::numeric_limits<juce::int64>::max();
    juce::int64 value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        const int digit = (int) (*p - '0');
        // The limit is divided rather than the value multiplied, so the test itself cannot
        // overflow: after 922337203685477580 a digit 7 still fits exactly, while an 8 gives kMax.
        // Once reached, kMax stays through all further digits.
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    // The magnitude is at most kMax, so negating it cannot overflow.
    return negative ? -value : value;
}

// Gives -1.0, meaning no crop, for a missing attribute and for an infinite or NaN value alike, so
// readLibrary never yields a non-finite crop.
double readCrop (const juce::XmlElement& e)
{
    if (! e.hasAttribute ("crop"))
        return -1.0;
    const double crop = e.getStringAttribute ("crop").getDoubleValue();
    return std::isfinite (crop) ? crop : -1.0;
}
} // namespace

juce::File SampleBank::libraryFile()
{
    return platform::applicationDataFolder().getChildFile ("Kelvo").getChildFile ("sample-library.xml");
}

SampleBank::Library SampleBank::readLibrary()
{
    Library library;
    juce::String text;
    if (! platform::readWholeTextFile (libraryFile(), text))
        return library;
    juce::String ignored;
    const auto root = platform::parseXml (text, ignored);
    if (root == nullptr)
        return library;

    for (const auto* e : root->getChildIterator())
    {
        if (e->getTagName().equalsIgnoreCase ("Sample"))
        {
            // A missing slot would otherwise read as 0 and file the sample under the first slot.
            if (! e->hasAttribute ("slot"))
                continue;
            // Kept in 64 bits until the range check, so an oversized number is rejected instead of
            // wrapping into 0 to 7.
            const auto slot = readDecimal (e->getStringAttribute ("slot"));
            if (slot < 0 || slot >= kNumSlots)
                continue;

            SampleRef ref;
            ref.path = e->getStringAttribute ("path");
            ref.rel = e->getStringAttribute ("rel");
            ref.size = readDecimal (e->getStringAttribute ("size"));
            ref.crop = readCrop (*e);
            if (ref.path.isEmpty() && ref.rel.isEmpty())
                continue;

            auto& entries = library.entries[slot];
            entries.add (ref);
            // The size is taken after the add: if the first two entries of slot 2 are untimed,
            // they get 2001 and 2002. File order is kept, and entries stamped by the clock outlast
            // them when trimming.
            library.times[slot].add (e->hasAttribute ("t") ? readDecimal (e->getStringAttribute ("t"))
                                                           : entries.size() + kUntimedSlotStep * slot);
        }
        else if (e->getTagName().equalsIgnoreCase ("Move"))
        {
            library.moves.add ({ e->getStringAttribute ("from"), e->getStringAttribute ("to") });
        }
    }
    return library;
}

void SampleBank::writeLibrary (const Library& library)
{
    juce::XmlElement root ("SampleLibrary");
    for (int slot = 0; slot < kNumSlots; ++slot)
    {
        const auto& entries = library.entries[slot];
        for (int i = 0; i < entries.size(); ++i)
        {
            const auto& ref = entries.getReference (i);
            auto* e = root.createNewChildElement ("Sample");
            e->setAttribute ("slot", slot);
            // Written as text because setAttribute has no 64-bit integer form; readDecimal takes
            // it back. An entry without a time gets 0, which ranks below any clock time.
            e->setAttribute ("t", juce::String (i < library.times[slot].size() ? library.times[slot][i] : 0));
            e->setAttribute ("path", ref.path);
            e->setAttribute ("rel", ref.rel);
            e->setAttribute ("size", juce::String (ref.size));
            e->setAttribute ("crop", ref.crop);
        }
    }
    for (const auto& move : library.moves)
    {
        auto* e = root.createNewChildElement ("Move");
        e->setAttribute ("from", move.from);
        e->setAttribute ("to", move.to);
    }

    // Through a temporary file, so a reader sees the old or the new file whole.
    juce::MemoryOutputStream text;
    root.writeTo (text);
    juce::String ignored;
    platform::replaceFileWith (libraryFile(), text.getData(), text.getDataSize(), ignored);
}

void SampleBank::addToLibrary (int slot, const SampleRef& ref)
{
    if (slot < 0 || slot >= kNumSlots)
        return;

    auto library = readLibrary();
    auto& entries = library.entries[slot];
    auto& times = library.times[slot];
    // Runs backwards so that a removal does not shift positions still to be visited. A sound added
    // again moves to the end of its slot with a fresh time; its copies in other slots stay.
    for (int i = entries.size(); --i >= 0;)
    {
        if (SampleRef::sameSound (entries.getReference (i), ref))
        {
            entries.remove (i);
            times.remove (i);
        }
    }
    entries.add (ref);
    times.add (juce::Time::currentTimeMillis());

    struct Position
    {
        juce::int64 time;
        int slot, index;
    };
    std::vector<Position> all;
    for (int s = 0; s < kNumSlots; ++s)
        for (int i = 0; i < library.entries[s].size(); ++i)
            all.push_back ({ library.times[s][i], s, i });

    if ((int) all.size() > kMaxLibraryEntries)
    {
        // Newest first, so the surplus lies past kMaxLibraryEntries. The limit counts all slots
        // together, so a busy slot can push out entries of a quiet one. Among equal times the
        // higher slot or later position is dropped first.
        std::stable_sort (all.begin(), all.end(),
                          [] (const Position& a, const Position& b) { return a.time > b.time; });
        std::vector<Position> drop (all.begin() + kMaxLibraryEntries, all.end());
        // Higher positions of a slot go first, so the lower ones stay valid.
        std::sort (drop.begin(), drop.end(),
                   [] (const Position& a, const Position& b)
                   { return a.slot != b.slot ? a.slot < b.slot : a.index > b.index; });
        for (const auto& d : drop)
        {
            library.entries[d.slot].remove (d.index);
            library.times[d.slot].remove (d.index);
        }
    }
    writeLibrary (library);
}
