#include <iostream>

#include "host/CommandLine.h"
#include "host/Commands.h"
#include "state/HostStateBlock.h"

namespace
{
const char* const kStateHelp =
    "usage: kelvo-host state FILE\n"
    "Prints the state tree held in a host state block (as written by render --save-state) as XML. FILE may also\n"
    "be the Standalone's settings file (~/.config/Kelvo.settings), which keeps the block it saved on quitting.\n"
    "A file that is not a readable state block gives a one-line error and exit code 2.\n";

// The root every state tree carries.
const char* const kStateType = "Parameters";

// The Standalone keeps its state block in its settings file, as the framework's base-64 text of a
// <VALUE name="filterState"> entry. Replaces data with that block when the file is such a settings file.
void takeStandaloneBlock (juce::MemoryBlock& data)
{
    const auto xml = juce::parseXML (data.toString());
    if (xml == nullptr || ! xml->hasTagName ("PROPERTIES"))
        return;
    for (const auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == "filterState")
        {
            juce::MemoryBlock block;
            if (block.fromBase64Encoding (value->getStringAttribute ("val")))
                data = std::move (block);
            return;
        }
}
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
    if (! file.existsAsFile() || ! file.loadFileAsData (data))
        return cli::fail ("cannot read state file " + file.getFullPathName());
    takeStandaloneBlock (data);
    if (data.getSize() > (size_t) std::numeric_limits<int>::max())
        return cli::fail (file.getFullPathName() + ": too large for a state block");

    juce::String error;
    const auto xml = HostStateBlock::read (data.getData(), (int) data.getSize(), kStateType, error);
    if (xml == nullptr)
        return cli::fail (file.getFullPathName() + ": " + error);

    auto format = juce::XmlElement::TextFormat();
    format.newLineChars = "\n";
    std::cout << xml->toString (format).toStdString() << std::endl;
    return cli::kExitOk;
}
