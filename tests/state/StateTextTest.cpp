/*
 * Checks the helpers that write numbers as list items and read them back, covering text from a
 * saved state that may be malformed, out of range or not finite. Most tests run a table of inputs
 * beside the expected results, and no test depends on another. Writing comes first, then splitting
 * a list, reading single items, and reading typed values where a missing value must stay distinct
 * from zero.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "state/StateText.h"

using namespace stateText;

TEST (StateText, WrittenItemsHaveTheirFixedForms)
{
    const struct
    {
        // Ties go to the even neighbour, so 100.5 gives 100 and 101.5 gives 102. NaN is "n" for a
        // lock but "0" for a whole item, and 1.0e20 is held at 1000000000.
        juce::String written, expected;
    } cases[] = {
        { fixedItem (0.75f, 4), "0.7500" },    { fixedItem (375.0f, 4), "375.0000" },
        { fixedItem (-0.25f, 4), "-0.2500" },  { fixedItem (0.1234567f, 6), "0.123457" },
        { fixedItem (0.5f, 3), "0.500" },      { lockItem (NAN), "n" },
        { lockItem (-0.25f), "-0.25000" },     { lockItem (127.0f), "127.00000" },
        { wholeItem (100.5f), "100" },         { wholeItem (101.5f), "102" },
        { wholeItem (126.6f), "127" },         { wholeItem (NAN), "0" },
        { wholeItem (1.0e20f), "1000000000" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.written, c.expected);
}

TEST (StateText, ListsSplitAtEverySingleSpace)
{
    const struct
    {
        // A void value and an empty string both give no items at all. A doubled or trailing space
        // gives an empty item instead, which keeps the later items at their positions.
        juce::var value;
        juce::StringArray items;
    } cases[] = {
        { juce::var(), {} },
        { "", {} },
        { "1 2 3", { "1", "2", "3" } },
        { "1  2", { "1", "", "2" } },
        { "1 ", { "1", "" } },
        { "a\tb", { "a\tb" } },
        { (juce::int64) 42, { "42" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (splitList (c.value), c.items) << c.value.toString();
}

TEST (StateText, IntegerItemsReadTheirLeadingDigitsAndSaturate)
{
    const struct
    {
        // Reading stops at the first character that cannot continue the number, so "0x10" ends
        // after its 0 and "- 4" has no digit directly after the sign. 4294967295 fits 64 bits but
        // is held at the maximum when read as int.
        const char* item;
        juce::int64 asInt64;
        int asInt;
    } cases[] = {
        { "12", 12, 12 },
        { "  -7x", -7, -7 },
        { "+5", 5, 5 },
        { "3.9", 3, 3 },
        { "abc", 0, 0 },
        { "", 0, 0 },
        { "0x10", 0, 0 },
        { "- 4", 0, 0 },
        { "4294967295", 4294967295LL, std::numeric_limits<int>::max() },
        { "-2147483648", -2147483648LL, std::numeric_limits<int>::min() },
        { "99999999999999999999", std::numeric_limits<juce::int64>::max(), std::numeric_limits<int>::max() },
        { "-99999999999999999999", std::numeric_limits<juce::int64>::min(), std::numeric_limits<int>::min() },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (readInt64Item (c.item), c.asInt64) << c.item;
        EXPECT_EQ (readIntItem (c.item), c.asInt) << c.item;
    }
}

TEST (StateText, NumberItemsAreLocaleFreeAndNonFiniteLocksAreNone)
{
    EXPECT_DOUBLE_EQ (readNumberItem ("0.25"), 0.25);
    EXPECT_DOUBLE_EQ (readNumberItem ("-1.5e2x"), -150.0);
    EXPECT_DOUBLE_EQ (readNumberItem ("abc"), 0.0);
    // Hexadecimal is not accepted: reading ends after the 0, where strtod would return 26.
    EXPECT_DOUBLE_EQ (readNumberItem ("0x1A"), 0.0);
    // The comma ends the number, so a decimal comma is not honoured.
    EXPECT_DOUBLE_EQ (readNumberItem ("1,5"), 1.0);
    EXPECT_TRUE (std::isnan (readNumberItem ("nan")));

    EXPECT_TRUE (std::isnan (readLockItem ("n")));
    EXPECT_TRUE (std::isnan (readLockItem ("inf")));
    // The value is finite as a double but beyond the range of float, so it counts as no lock.
    // Plain garbage such as "x" reads as 0 instead.
    EXPECT_TRUE (std::isnan (readLockItem ("-1e300")));
    EXPECT_FLOAT_EQ (readLockItem ("0.5"), 0.5f);
    EXPECT_FLOAT_EQ (readLockItem ("x"), 0.0f);

    EXPECT_TRUE (std::isinf (toFloat (1.0e300)));
    EXPECT_LT (toFloat (-1.0e300), 0.0f);
    // Casting a double outside the range of int is undefined in C++, so the result has to be
    // limited first.
    EXPECT_EQ (truncatedInt (1.0e12), std::numeric_limits<int>::max());
    EXPECT_EQ (truncatedInt (-2.9), -2);
    EXPECT_EQ (truncatedInt (NAN), 0);
}

TEST (StateText, TypedAttributesAcceptValuesAndTheirText)
{
    EXPECT_EQ (readInt64 ((juce::int64) 4294967295LL), 4294967295LL);
    EXPECT_EQ (readInt64 ("4294967295"), 4294967295LL);
    EXPECT_EQ (readInt64 (3.9), 3);
    // An empty result, not 0, lets a caller tell an absent attribute from a stored zero.
    EXPECT_EQ (readInt64 (juce::var()), std::nullopt);
    EXPECT_EQ (readInt64 (std::numeric_limits<double>::infinity()), std::nullopt);
    EXPECT_EQ (readInt ("99999999999"), std::numeric_limits<int>::max());

    EXPECT_EQ (readDouble ("0.75"), 0.75);
    EXPECT_EQ (readDouble (2), 2.0);
    EXPECT_EQ (readDouble ("nan"), std::nullopt);
    EXPECT_EQ (readDouble ("1e400"), std::nullopt);

    const struct
    {
        // The text "0.7" is false although it is not zero, while the number 2 is true. Case and
        // surrounding spaces do not matter in text.
        juce::var value;
        std::optional<bool> expected;
    } bools[] = {
        { true, true },    { false, false }, { "1", true },   { "0", false }, { "TRUE", true },
        { " yes ", true }, { "0.7", false }, { "no", false }, { 2, true },    { juce::var(), std::nullopt },
    };
    for (const auto& c : bools)
        EXPECT_EQ (readBool (c.value), c.expected) << c.value.toString();
}

TEST (StateText, ItemOrTakesTheFallbackForMissingItems)
{
    // NaN and infinity count as missing just like index 4, which lies past the end.
    const juce::Array<float> items { 1.0f, NAN, std::numeric_limits<float>::infinity(), 4.0f };
    EXPECT_EQ (itemOr (items, 0, 9.0f), 1.0f);
    EXPECT_EQ (itemOr (items, 1, 9.0f), 9.0f);
    EXPECT_EQ (itemOr (items, 2, 9.0f), 9.0f);
    EXPECT_EQ (itemOr (items, 3, 9.0f), 4.0f);
    EXPECT_EQ (itemOr (items, 4, 9.0f), 9.0f);
}
