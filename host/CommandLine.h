#pragma once
#include <juce_core/juce_core.h>

// Small helpers shared by kelvo-host's subcommands.
namespace cli
{
constexpr int kExitOk = 0;
constexpr int kExitUsage = 2; // bad arguments, unreadable files, unknown IDs
// The lowest sample rate a command takes: the lowest the engine is made for.
constexpr double kLowestRate = 8000.0;

// Prints "kelvo-host: message" on one line to stderr and returns kExitUsage.
int fail (const juce::String& message);

// Strict, locale-free decimal parsing of the whole text: no hex, no trailing characters, finite only.
bool parseNumber (const juce::String& text, double& out);
bool parseInt (const juce::String& text, int& out);

// A float with six significant digits (so 0.482 reads 0.482 after the range's round trip),
// independent of the process locale.
juce::String formatFloat (float v);

// Walks "--flag value" style arguments.
class Args
{
public:
    explicit Args (const juce::StringArray& a) : args (a) {}
    bool done() const { return index >= args.size(); }
    juce::String next() { return args[index++]; }
    // The value after a flag; false when the flag is the last argument.
    bool value (const juce::String& flag, juce::String& out, juce::String& error);
    // False, with the error, for a flag given before: its second value would silently win.
    bool once (const juce::String& flag, juce::String& error);

private:
    juce::StringArray args, seen;
    int index = 0;
};

bool wantsHelp (const juce::StringArray& args);
} // namespace cli
