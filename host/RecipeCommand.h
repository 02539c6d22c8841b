#pragma once
#include <juce_core/juce_core.h>

// kelvo-host recipe FILE.kvdrum [--print] [-o out.wav]: checks a drum-recipe file, writes it back in its
// normal form, or renders it to a 48 kHz WAV file. `args` are the words after "recipe". Returns the
// process exit code: 0 done, 1 could not render or write, 2 bad command line or malformed recipe.
int runRecipeCommand (const juce::StringArray& args);
