/*
 * Argument parsing and number formatting for the command line, built on from_chars and to_chars so
 * that the locale has no effect. Failures come back as false or an exit code, never as an
 * exception thrown here.
 */
#include "host/CommandLine.h"
#include <charconv>
#include <cmath>
#include <iostream>

namespace cli
{
int fail (const juce::String& message)
{
    std::cerr << "kelvo-host: " << message.toStdString() << std::endl;
    return kExitUsage;
}

bool parseNumber (const juce::String& text, double& out)
{
    const auto s = text.trim().toStdString();
    if (s.empty())
        return false;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    // from_chars takes no leading plus. A lone "+" leaves an empty range, which it rejects.
    if (*first == '+')
        ++first;
    const auto result = std::from_chars (first, last, out, std::chars_format::general);
    // from_chars accepts "inf" and "nan", hence the last test. On false, out may already be
    // changed: "1.5x" leaves 1.5 in it.
    return result.ec == std::errc() && result.ptr == last && std::isfinite (out);
}

bool parseInt (const juce::String& text, int& out)
{
    const auto s = text.trim().toStdString();
    const auto result = std::from_chars (s.data(), s.data() + s.size(), out, 10);
    return ! s.empty() && result.ec == std::errc() && result.ptr == s.data() + s.size();
}

juce::String formatFloat (float v)
{
    char text[32];
    // to_chars writes no terminating zero, so the length comes from the returned pointer.
    const auto result = std::to_chars (text, text + sizeof (text), v, std::chars_format::general, 6);
    return juce::String (text, (size_t) (result.ptr - text));
}

bool Args::value (const juce::String& flag, juce::String& out, juce::String& error)
{
    if (done())
    {
        error = flag + " needs a value";
        return false;
    }
    out = next();
    return true;
}

bool Args::once (const juce::String& flag, juce::String& error)
{
    if (seen.contains (flag))
    {
        error = flag + " is given twice";
        return false;
    }
    seen.add (flag);
    return true;
}

bool wantsHelp (const juce::StringArray& args) { return args.contains ("--help") || args.contains ("-h"); }
} // namespace cli
