/*
 * Converts between numbers and the text or typed values the state holds. Integers in text go
 * through one saturating digit loop. Fractional numbers go through the framework's parser, which
 * can yield NaN or infinity, so the readers of typed values and lock items filter its result.
 * readInt narrows what readInt64 returns, so both accept the same kinds of value.
 */
#include "state/StateText.h"
#include "processor/ValueTexts.h"
#include "platform/TextSplit.h"
#include <cmath>
#include <limits>

namespace stateText
{
namespace
{
// Optional blanks and sign, then decimal digits, saturating at the limits of IntType.
template <typename IntType>
IntType readLeadingInteger (const juce::String& item)
{
    constexpr auto most = std::numeric_limits<IntType>::max();
    constexpr auto least = std::numeric_limits<IntType>::min();

    auto p = item.getCharPointer().findEndOfWhitespace();
    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }

    // Accumulate toward the sign's own limit so that the most negative value is reachable.
    IntType v = 0;
    for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
    {
        const auto digit = (IntType) (c - '0');
        // The test comes before the multiplication, so nothing overflows. For int, after 214748364
        // a digit 7 passes, as (2147483647 - 7) / 10 is 214748364, while an 8 lowers that bound to
        // 214748363 and saturates. Further digits leave v at the limit.
        if (negative)
            v = (v < (least + digit) / 10) ? least : (IntType) (v * 10 - digit);
        else
            v = (v > (most - digit) / 10) ? most : (IntType) (v * 10 + digit);
    }
    return v;
}

template <typename IntType>
IntType truncated (double v)
{
    if (std::isnan (v))
        return 0;
    // The largest 64-bit integer rounds up to 2^63 as a double, which the type cannot hold, so the
    // comparison with most must include equality or the cast would be undefined.
    constexpr auto most = (double) std::numeric_limits<IntType>::max();
    constexpr auto least = (double) std::numeric_limits<IntType>::min();
    if (v >= most)
        return std::numeric_limits<IntType>::max();
    if (v <= least)
        return std::numeric_limits<IntType>::min();
    return (IntType) v;
}

std::optional<double> finite (double v) { return std::isfinite (v) ? std::optional<double> (v) : std::nullopt; }

bool isNumberKind (const juce::var& value)
{
    return value.isInt() || value.isInt64() || value.isBool() || value.isDouble() || value.isString();
}
} // namespace

juce::String fixedItem (float v, int decimals) { return valueText::fixed ((double) v, decimals); }

juce::String lockItem (float v) { return std::isnan (v) ? juce::String ("n") : fixedItem (v, 5); }

juce::String wholeItem (float v)
{
    // Values beyond the int range cannot come from an edit; they are held at the range's ends.
    constexpr float kLimit = 1.0e9f;
    // NaN would pass through jlimit, since it compares false with both limits. A value of 3.0e9 is
    // written as 1000000000.
    if (std::isnan (v))
        return "0";
    return juce::String (juce::roundToInt (juce::jlimit (-kLimit, kLimit, v)));
}

juce::StringArray splitList (const juce::var& value) { return platform::splitAtByte (value.toString(), ' '); }

int readIntItem (const juce::String& item) { return readLeadingInteger<int> (item); }

juce::int64 readInt64Item (const juce::String& item) { return readLeadingInteger<juce::int64> (item); }

double readNumberItem (const juce::String& item)
{
    auto p = item.getCharPointer();
    return juce::CharacterFunctions::readDoubleValue (p);
}

float toFloat (double v)
{
    constexpr double kLargest = std::numeric_limits<float>::max();
    // NaN needs its own test because it fails the range comparison. Converting a finite double
    // outside the float range is undefined, so such values skip the cast.
    if (std::isnan (v) || std::abs (v) <= kLargest)
        return (float) v;
    return v > 0.0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
}

float readLockItem (const juce::String& item)
{
    // This must precede the numeric read, which would turn "n" into 0, a real lock value.
    if (item == "n")
        return NAN;
    const auto v = toFloat (readNumberItem (item));
    return std::isfinite (v) ? v : NAN;
}

int truncatedInt (double v) { return truncated<int> (v); }

juce::int64 truncatedInt64 (double v) { return truncated<juce::int64> (v); }

std::optional<juce::int64> readInt64 (const juce::var& value)
{
    if (value.isInt() || value.isInt64() || value.isBool())
        return (juce::int64) value;
    if (value.isDouble())
    {
        // A non-finite double is missing here; truncated alone would turn NaN into 0.
        const auto v = finite ((double) value);
        return v ? std::optional<juce::int64> (truncatedInt64 (*v)) : std::nullopt;
    }
    // Text skips the double parser, so large integers keep their digits; "1e3" therefore reads as
    // 1.
    if (value.isString())
        return readInt64Item (value.toString());
    return std::nullopt;
}

std::optional<int> readInt (const juce::var& value)
{
    const auto v = readInt64 (value);
    if (! v)
        return std::nullopt;
    // Clamping happens in 64 bits, before the cast: 5000000000 gives 2147483647 and does not wrap.
    return (int) juce::jlimit<juce::int64> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), *v);
}

std::optional<double> readDouble (const juce::var& value)
{
    if (value.isInt() || value.isInt64() || value.isBool() || value.isDouble())
        return finite ((double) value);
    if (value.isString())
        return finite (readNumberItem (value.toString()));
    return std::nullopt;
}

std::optional<bool> readBool (const juce::var& value)
{
    if (! isNumberKind (value))
        return std::nullopt;
    if (value.isString())
    {
        const auto text = value.toString().trim();
        return readInt64Item (text) != 0 || text.equalsIgnoreCase ("true") || text.equalsIgnoreCase ("yes");
    }
    if (value.isDouble())
    {
        const auto v = finite ((double) value);
        return v ? std::optional<bool> (*v != 0.0) : std::nullopt;
    }
    return (juce::int64) value != 0;
}

float itemOr (const juce::Array<float>& items, int k, float fallback)
{
    if (k < 0 || k >= items.size() || ! std::isfinite (items.getUnchecked (k)))
        return fallback;
    return items.getUnchecked (k);
}
} // namespace stateText
