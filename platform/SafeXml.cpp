#include "platform/SafeXml.h"
#include <cstring>

namespace platform
{
namespace
{
enum class Nesting
{
    within,
    tooDeep,
    tooMany,
    declaresType
};

// Walks the markup as the framework's reader will: comments, character data sections and processing
// instructions hold no elements; attribute values may hold '>' and "/>". Whatever else opens with '<'
// counts as an element, so the measure errs towards refusing.
Nesting measureNesting (const char* text, size_t size, int maxDepth, int maxNames)
{
    int depth = 0, names = 0;
    size_t i = 0;
    const auto startsWith = [&] (const char* word)
    {
        const auto length = std::strlen (word);
        return size - i >= length && std::memcmp (text + i, word, length) == 0;
    };
    const auto skipPast = [&] (const char* terminator)
    {
        const auto length = std::strlen (terminator);
        while (i < size && ! startsWith (terminator))
            ++i;
        i = std::min (size, i + length);
    };

    while (i < size)
    {
        if (text[i] != '<')
        {
            ++i;
            continue;
        }
        if (startsWith ("<!--"))
            skipPast ("-->");
        else if (startsWith ("<![CDATA["))
            skipPast ("]]>");
        else if (startsWith ("<?"))
            skipPast ("?>");
        else if (startsWith ("<!DOCTYPE"))
            return Nesting::declaresType;
        else if (startsWith ("</"))
        {
            // Surplus end tags close nothing that a later start tag could borrow.
            depth = std::max (0, depth - 1);
            skipPast (">");
        }
        else
        {
            if (++depth > maxDepth)
                return Nesting::tooDeep;
            // The element's name, then one '=' outside the quotes for each attribute.
            if (++names > maxNames)
                return Nesting::tooMany;
            char quote = 0;
            for (++i; i < size; ++i)
            {
                const char c = text[i];
                if (quote != 0)
                    quote = c == quote ? 0 : quote;
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '=' && ++names > maxNames)
                    return Nesting::tooMany;
                else if (c == '>')
                    break;
            }
            if (i < size && text[i - 1] == '/')
                --depth;
            ++i;
        }
    }
    return Nesting::within;
}
} // namespace

std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text, juce::String& error)
{
    const char* utf8 = text.toRawUTF8();
    switch (measureNesting (utf8, std::strlen (utf8), kMaxXmlDepth, kMaxXmlNames))
    {
        case Nesting::tooDeep:
            error = "nests elements deeper than " + juce::String (kMaxXmlDepth) + " levels";
            return nullptr;
        case Nesting::tooMany:
            error = "holds more than " + juce::String (kMaxXmlNames) + " elements and attributes";
            return nullptr;
        case Nesting::declaresType:
            error = "declares a document type";
            return nullptr;
        case Nesting::within:
            break;
    }

    auto xml = juce::parseXML (text);
    if (xml == nullptr)
    {
        error = "is not readable XML";
        return nullptr;
    }
    error.clear();
    return xml;
}
} // namespace platform
