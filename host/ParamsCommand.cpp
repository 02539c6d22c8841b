/*
 * Prints a table of the processor's parameters, read from a fresh headless host with no state
 * applied, one row per ranged parameter.
 */
#include <iostream>

#include "host/CommandLine.h"
#include "host/Commands.h"
#include "host/HeadlessHost.h"

int runParamsCommand (const juce::StringArray& args)
{
    if (cli::wantsHelp (args))
    {
        std::cout << "usage: kelvo-host params\n"
                     "One tab-separated row per parameter in host order after a header row:\n"
                     "index id name default min max automatable text (values in the parameter's own units).\n";
        return cli::kExitOk;
    }
    if (! args.isEmpty())
        return cli::fail ("params takes no arguments");

    HeadlessHost host;
    std::cout << "index\tid\tname\tdefault\tmin\tmax\tautomatable\ttext\n";
    const auto& all = host.processor().getParameters();
    for (int i = 0; i < all.size(); ++i)
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (all[i]);
        // A parameter without a range is skipped but still uses up its index, so the first column
        // stays the host's parameter index.
        if (param == nullptr)
            continue;
        const auto& range = param->getNormalisableRange();
        // This is on the 0 to 1 scale: the default column converts it to the parameter's units,
        // while getText takes it as it is.
        const float normalisedDefault = param->getDefaultValue();
        std::cout << i << '\t' << param->getParameterID() << '\t' << param->getName (1024) << '\t'
                  << cli::formatFloat (param->convertFrom0to1 (normalisedDefault)) << '\t'
                  << cli::formatFloat (range.start) << '\t' << cli::formatFloat (range.end) << '\t'
                  << (param->isAutomatable() ? 1 : 0) << '\t' << param->getText (normalisedDefault, 1024) << '\n';
    }
    return cli::kExitOk;
}
