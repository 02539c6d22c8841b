/*
 * Scans the text's UTF-8 bytes with memchr, copying out each run between separators.
 */
#include "platform/TextSplit.h"
#include <cstring>

namespace platform
{
juce::StringArray splitAtByte (const juce::String& text, char separator)
{
    jassert (separator > 0);
    juce::StringArray items;
    if (text.isEmpty())
        return items;

    const char* start = text.toRawUTF8();
    const char* const end = start + std::strlen (start);
    for (;;)
    {
        const auto* cut = static_cast<const char*> (std::memchr (start, separator, (size_t) (end - start)));
        const char* const itemEnd = cut != nullptr ? cut : end;
        items.add (juce::String (juce::CharPointer_UTF8 (start), juce::CharPointer_UTF8 (itemEnd)));
        if (cut == nullptr)
            return items;
        // After a trailing separator start equals end, so the next search covers zero bytes and
        // adds an empty item: "a," gives "a" and "".
        start = cut + 1;
    }
}
} // namespace platform
