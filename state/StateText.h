#pragma once
#include <juce_core/juce_core.h>
#include <optional>

// The text forms of the state tree and the pattern text, both ways.
//
// Writing: lists of items joined by single spaces; fixed-point numbers with a set count of decimals
// and '.' whatever the process locale; "n" for a missing lock.
//
// Reading never fails and never overflows: an item that does not start with a number reads as 0,
// integers saturate at the limits of their type, and a number spelled as NaN or infinity counts as
// missing, so the caller's default takes its place.
namespace stateText
{
//==============================================================================
// Writing

// v with exactly `decimals` digits after the point ("0.7500", "375.0000", "-0.25000").
juce::String fixedItem (float v, int decimals);
// "n" for no lock (NaN), else five decimals.
juce::String lockItem (float v);
// v rounded to the nearest integer, halves to the even neighbour.
juce::String wholeItem (float v);

//==============================================================================
// Reading

// The value's text split at every single space: no text gives no items, two spaces in a row an empty one.
juce::StringArray splitList (const juce::var& value);

// Optional blanks and sign, then the leading decimal digits; 0 when there are none. Saturates.
int readIntItem (const juce::String& item);
juce::int64 readInt64Item (const juce::String& item);

// The leading decimal number (fraction and exponent allowed); 0 when there is none. NaN and infinity
// spelled out come back as they are, for the caller to treat as missing.
double readNumberItem (const juce::String& item);

// A double as a float; beyond the float range it becomes an infinity of its sign (not finite, so missing).
float toFloat (double v);

// "n" is no lock (NaN); a number that is not finite is no lock too.
float readLockItem (const juce::String& item);

// A finite double truncated toward zero and saturated to the type's range; NaN gives 0.
int truncatedInt (double v);
juce::int64 truncatedInt64 (double v);

// Typed attributes: accept the typed value and its XML text alike. Missing (empty) for an absent
// attribute, a value of no numeric kind, or a non-finite number.
std::optional<juce::int64> readInt64 (const juce::var& value);
std::optional<int> readInt (const juce::var& value);
std::optional<double> readDouble (const juce::var& value);
// Text is true when its leading integer is not 0 or it reads "true" or "yes", ignoring case.
std::optional<bool> readBool (const juce::var& value);

// Item k of a number list, or fallback when the list is shorter or the item is not finite.
float itemOr (const juce::Array<float>& items, int k, float fallback);
} // namespace stateText
