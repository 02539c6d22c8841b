#pragma once
#include "synthesis/DrumSound.h"

namespace drum
{
// Reads recipe text into `out`. Line feeds, carriage returns or both end a line. Fails, leaving `out`
// exactly as it was, when the text has no lines, its first line does not begin with the "kvdrum" header
// or the kind is missing or unknown. Every value read lies within its schema row; malformed or
// non-finite number texts read as 0 and are then clamped, missing rows take their row default.
bool fromRecipe (const juce::String& text, Sound& out);

// Writes a Sound as recipe text with line feeds: the header with the version limited to the kind's
// range, the kind and name lines, then one "id=value" line per schema row (four decimals, a point as
// separator whatever the locale), as far as both the schema and the values reach.
juce::String toRecipe (const Sound& sound);

// The bytes of a ".kvdrum" file: the text as UTF-8 without byte-order mark, every line end CR LF.
juce::MemoryBlock recipeFileBytes (const juce::String& recipeText);

// Saves recipe text as a ".kvdrum" file, through a temporary file that then replaces the target (see
// platform::ReplacingFile). False when the file can't be written or the target is not a regular file.
bool saveRecipeFile (const juce::String& recipeText, const juce::File& file);
} // namespace drum
