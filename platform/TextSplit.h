#pragma once
#include <juce_core/juce_core.h>

namespace platform
{
// The text cut at every byte equal to the ASCII separator; n separators give n + 1 items, an empty
// text none. Stored texts may hold malformed UTF-8: the framework's tokenizer decodes a lone
// continuation byte (0xA0, 0xAF, 0xBB) as the separator it stands for and then steps back over it
// to before the item's start. Cutting at the separator's own byte cannot split a well-formed
// character, since every byte of a multi-byte character is 0x80 or above.
juce::StringArray splitAtByte (const juce::String& text, char separator);
} // namespace platform
