#include <iostream>

#include "host/CommandLine.h"
#include "host/Commands.h"
#include "state/HostStateBlock.h"

namespace
{
const char* const kStateHelp =
    "usage: kelvo-host state FILE\n"
    "Prints the state tree held in a host state block (as written by render --save-state) as XML.\n"
    "A file that is not a readable state block gives a one-line error and exit code 2.\n";

// The root every state tree carries.
const char* const kStateType = "Parameters";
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
