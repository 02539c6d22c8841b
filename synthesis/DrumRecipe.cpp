#include "synthesis/DrumRecipe.h"

#include "synthesis/ParamSpec.h"
#include "platform/ReplacingFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <string>

namespace drum
{
namespace
{
constexpr const char* kHeaderWord = "kvdrum";
constexpr int kDecimals = 4;

// Larger versions are all limited to the newest one, so reading stops growing here and never overflows.
constexpr int kVersionReadLimit = 1000000;

bool isBlank (char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

// Where a leading number's digits begin, past blanks and an optional sign; `negative` says which sign.
size_t skipBlanksAndSign (const std::string& text, bool& negative)
{
    size_t i = 0;
    while (i < text.size() && isBlank (text[i]))
        ++i;

    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    return i;
}

// A leading decimal integer the way the C library reads one (blanks, optional sign, digits up to the
// first non-digit, 0 without digits), saturating instead of overflowing.
int readLeadingInt (const std::string& text)
{
    bool negative = false;
    size_t i = skipBlanksAndSign (text, negative);

    int value = 0;
    for (; i < text.size() && isDigit (text[i]); ++i)
        value = std::min (kVersionReadLimit, value * 10 + (text[i] - '0'));

    return negative ? -value : value;
}

bool startsWithIgnoringCase (const std::string& text, size_t at, const char* word)
{
    for (; *word != 0; ++word, ++at)
        if (at >= text.size() || (text[at] | 0x20) != *word)
            return false;
    return true;
}

// Whether a decimal number the double range cannot hold is too large (rather than too small): its
// first significant digit stands at a positive power of ten. `mantissa` runs from the first digit to
// the exponent's 'e' (or the end).
bool beyondTheLargest (const std::string& mantissa, const std::string& exponentText)
{
    long long magnitude = 0;
    const auto point = mantissa.find ('.');
    const auto whole = mantissa.substr (0, point);
    const auto firstWhole = whole.find_first_not_of ('0');
    if (firstWhole != std::string::npos)
        magnitude = (long long) (whole.size() - firstWhole);
    else
    {
        const auto fraction = point == std::string::npos ? std::string() : mantissa.substr (point + 1);
        const auto firstFraction = fraction.find_first_not_of ('0');
        if (firstFraction == std::string::npos)
            return false; // zero, however large its exponent
        magnitude = -(long long) firstFraction;
    }

    // Exponents beyond a few thousand decide alone; saturating keeps the sum from overflowing.
    constexpr long long kDecisive = 1000000;
    long long exponent = 0;
    bool negative = false;
    size_t i = 0;
    if (i < exponentText.size() && (exponentText[i] == '+' || exponentText[i] == '-'))
        negative = exponentText[i++] == '-';
    for (; i < exponentText.size(); ++i)
        exponent = std::min (kDecisive, exponent * 10 + (exponentText[i] - '0'));
    return magnitude + (negative ? -exponent : exponent) > 0;
}

// A leading decimal number: blanks, optional sign, digits with an optional point and exponent, reading
// up to the first character that does not fit; or "inf" (also the start of "infinity") in any case,
// an infinity of its sign. A number too large for double precision is an infinity as well, one too
// small is 0. Hex is not a number here ("0x10" reads as 0); a text that does not begin with a number,
// "nan" among them, reads as 0.
double readLeadingNumber (const std::string& text)
{
    bool negative = false;
    size_t i = skipBlanksAndSign (text, negative);
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    if (startsWithIgnoringCase (text, i, "inf"))
        return negative ? -kInfinity : kInfinity;

    const size_t start = i;
    size_t digits = 0;
    for (; i < text.size() && isDigit (text[i]); ++i)
        ++digits;
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && isDigit (text[i]); ++i)
            ++digits;
    if (digits == 0)
        return 0.0;

    const size_t mantissaEnd = i;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
    {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < text.size() && isDigit (text[j]))
        {
            while (j < text.size() && isDigit (text[j]))
                ++j;
            i = j;
        }
    }

    double value = 0.0;
    const auto result = std::from_chars (text.data() + start, text.data() + i, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range)
    {
        const auto exponentText = i > mantissaEnd ? text.substr (mantissaEnd + 1, i - mantissaEnd - 1) : std::string();
        value = beyondTheLargest (text.substr (start, mantissaEnd - start), exponentText) ? kInfinity : 0.0;
    }
    else if (result.ec != std::errc())
        return 0.0;
    return negative ? -value : value;
}

// Clamped in double precision, so a value beyond the float range meets its bound instead of a
// narrowing the language leaves undefined.
float readValue (const juce::String& text, const ParamSpec& row)
{
    const auto value = readLeadingNumber (text.toStdString());
    if (value < (double) row.lo)
        return row.lo;
    if (value > (double) row.hi)
        return row.hi;
    return static_cast<float> (value);
}

// Fixed notation with four decimals, rounded to the nearest with halves away from zero, independent
// of the process locale.
std::string formatValue (float value)
{
    const double v = static_cast<double> (value);
    char text[400]; // room for the widest float in fixed notation

    // Values exactly halfway between two four-decimal numbers are the odd multiples of 1/32. They print
    // exactly with five decimals ending in 125, 375, 625 or 875, so rounding their magnitude up only
    // bumps a fourth decimal of 2 or 7 and never carries.
    const double thirtySeconds = v * 32.0;
    const bool halfway = std::abs (thirtySeconds) < 1.0e15 && thirtySeconds == std::floor (thirtySeconds) &&
                         std::fmod (std::abs (thirtySeconds), 2.0) == 1.0;
    if (! halfway)
    {
        const auto result = std::to_chars (text, text + sizeof (text), v, std::chars_format::fixed, kDecimals);
        return std::string (text, result.ptr);
    }

    const auto result = std::to_chars (text, text + sizeof (text), v, std::chars_format::fixed, kDecimals + 1);
    std::string rounded (text, result.ptr - 1);
    ++rounded.back();
    return rounded;
}

// Splits on line feed, carriage return, or both together.
juce::StringArray splitLines (const juce::String& text)
{
    juce::StringArray lines;
    auto p = text.getCharPointer();
    auto lineStart = p;

    for (;;)
    {
        const auto here = p;
        const auto c = p.getAndAdvance();
        if (c == 0)
        {
            if (here != lineStart)
                lines.add (juce::String (lineStart, here));
            break;
        }
        if (c == '\r' || c == '\n')
        {
            lines.add (juce::String (lineStart, here));
            if (c == '\r' && *p == '\n')
                ++p;
            lineStart = p;
        }
    }
    return lines;
}

int kindFromKey (const juce::String& key)
{
    for (int kind = 0; kind < kKindCount; ++kind)
        if (key == kindKey (kind))
            return kind;
    return kNoKind;
}
} // namespace

bool fromRecipe (const juce::String& text, Sound& out)
{
    const auto lines = splitLines (text);
    if (lines.isEmpty())
        return false;

    const auto& header = lines[0];
    if (! header.trim().startsWith (kHeaderWord))
        return false;

    // Keys ignore letter case; a repeated key keeps its last value.
    std::map<juce::String, juce::String> pairs;
    for (int i = 1; i < lines.size(); ++i)
    {
        const auto equals = lines[i].indexOfChar ('=');
        if (equals < 0)
            continue;
        pairs[lines[i].substring (0, equals).trim().toLowerCase()] = lines[i].substring (equals + 1).trim();
    }

    const auto kindPair = pairs.find ("kind");
    if (kindPair == pairs.end())
        return false;
    const int kind = kindFromKey (kindPair->second);
    if (kind == kNoKind)
        return false;

    const auto versionText = header.fromFirstOccurrenceOf (kHeaderWord, false, false).trim();
    const int version = limitVersion (kind, readLeadingInt (versionText.toStdString()));

    const auto namePair = pairs.find ("name");

    const auto& schema = specs (kind, version);
    std::vector<float> values;
    values.reserve (schema.size());
    for (const auto& row : schema)
    {
        const auto pair = pairs.find (juce::String (row.id).toLowerCase());
        values.push_back (pair != pairs.end() ? readValue (pair->second, row) : rowDefault (row));
    }

    out.kind = kind;
    out.version = version;
    out.values = std::move (values);
    out.name = namePair != pairs.end() ? namePair->second : juce::String();
    return true;
}

juce::String toRecipe (const Sound& sound)
{
    std::string text = kHeaderWord;
    text += ' ';
    text += std::to_string (limitVersion (sound.kind, sound.version));
    text += "\nkind=";
    text += kindKey (sound.kind);
    text += "\nname=";
    text += sound.name.toStdString();

    const auto& schema = specs (sound.kind, sound.version);
    const size_t rows = std::min (schema.size(), sound.values.size());
    for (size_t i = 0; i < rows; ++i)
    {
        text += '\n';
        text += schema[i].id;
        text += '=';
        text += formatValue (sound.values[i]);
    }
    text += '\n';
    return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}

juce::MemoryBlock recipeFileBytes (const juce::String& recipeText)
{
    juce::MemoryOutputStream out;
    out.writeText (recipeText, false, false, "\r\n");
    return out.getMemoryBlock();
}

bool saveRecipeFile (const juce::String& recipeText, const juce::File& file)
{
    const auto bytes = recipeFileBytes (recipeText);
    juce::String error;
    return platform::replaceFileWith (file, bytes.getData(), bytes.getSize(), error) ==
           platform::ReplacingFile::Status::committed;
}
} // namespace drum
