/*
 * Turns a host state block back into XML on stdout. readStateFile() does the reading and decoding;
 * a null result leaves its reason in error, so an unreadable file gives a message and no XML.
 */
#include <iostream>

#include "host/CommandLine.h"
#include "host/Commands.h"
#include "host/HeadlessHost.h"

namespace
{
const char* const kStateHelp =
    "usage: kelvo-host state FILE\n"
    "Prints the state tree held in a host state block (as written by render --save-state) as XML. FILE may also\n"
    "be the Standalone's settings file (~/.config/Kelvo.settings), which keeps the block it saved on quitting.\n"
    "A file that is not a readable state block gives a one-line error and exit code 2.\n";
} // namespace

int runStateCommand (const juce::StringArray& args)
{
    if (cli::wantsHelp (args))
    {
        std::cout << kStateHelp;
        return cli::kExitOk;
    }
    if (args.size() != 1)
        return cli::fail ("state needs exactly one FILE (try state --help)");

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (args[0]);
    juce::MemoryBlock data;
    juce::String error;
    const auto xml = readStateFile (file, data, error);
    if (xml == nullptr)
        return cli::fail (error);

    auto format = juce::XmlElement::TextFormat();
    // JUCE's text format ends lines with a carriage return and line feed by default; this gives
    // plain line feeds.
    format.newLineChars = "\n";
    std::cout << xml->toString (format).toStdString() << std::endl;
    return cli::kExitOk;
}
