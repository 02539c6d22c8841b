/*
 * Collects the options that set up a processor and applies them to a host. take() gathers them
 * while the caller parses; apply() then works in a fixed order of state, parameter values and
 * samples, so --set and --sample are laid over what the state loaded. A --sample value is checked
 * as it is taken, while --set texts are kept raw until apply(). The first error ends the work, and
 * steps already done on the host are not undone.
 */
#include "host/SessionOptions.h"
#include <cmath>
#include <limits>
#include "platform/SafeFiles.h"

namespace
{
// How long the loader may take over the requested samples before the run gives up.
constexpr int kSampleWaitMs = 120000;

// Indexed by the integer value of SampleStatus, so the order and length must follow that
// enumeration.
const char* const kStatusNames[] = { "empty", "loading", "ready", "missing", "failed" };
} // namespace

bool SessionOptions::take (const juce::String& flag, cli::Args& args, bool& ok, juce::String& error)
{
    juce::String v;
    if (flag == "--state")
    {
        ok = args.value (flag, v, error);
        state = juce::File::getCurrentWorkingDirectory().getChildFile (v);
    }
    else if (flag == "--set")
    {
        ok = args.value (flag, v, error);
        sets.add (v);
    }
    else if (flag == "--sample")
    {
        ok = args.value (flag, v, error) && parseSample (v, error);
    }
    else
    {
        // ok and args are left untouched here, so the caller can go on to try its own options on
        // the same flag.
        return false;
    }
    return true;
}

bool SessionOptions::parseSample (const juce::String& v, juce::String& error)
{
    Sample sample;
    const auto slotText = v.upToFirstOccurrenceOf ("=", false, false);
    const auto path = v.fromFirstOccurrenceOf ("=", false, false);
    // The split is at the first equals sign, so a path may hold more of them: 3=a=b.wav is slot 3
    // and the file a=b.wav.
    if (! v.contains ("=") || ! cli::parseInt (slotText, sample.slot) || sample.slot < 0 || sample.slot > 7 ||
        path.isEmpty())
    {
        error = "--sample needs SLOT=FILE with a slot from 0 to 7, not \"" + v + "\"";
        return false;
    }
    for (const auto& other : samples)
        if (other.slot == sample.slot)
        {
            error = "--sample names slot " + juce::String (sample.slot) + " twice";
            return false;
        }
    sample.file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    samples.push_back (sample);
    return true;
}

bool SessionOptions::apply (HeadlessHost& host, bool requireReady, juce::String& error) const
{
    if (state != juce::File() && ! host.loadState (state, error))
        return false;
    return applySets (host, error) && loadSamples (host, requireReady, error);
}

bool SessionOptions::applySets (HeadlessHost& host, juce::String& error) const
{
    juce::StringArray ids;
    for (const auto& set : sets)
    {
        double value = 0.0;
        const auto id = set.upToFirstOccurrenceOf ("=", false, false);
        if (! set.contains ("=") || ! cli::parseNumber (set.fromFirstOccurrenceOf ("=", false, false), value))
        {
            error = "--set needs ID=VALUE with a number, not \"" + set + "\"";
            return false;
        }
        if (ids.contains (id))
        {
            error = "--set gives \"" + id + "\" twice";
            return false;
        }
        ids.add (id);
        // Parameters hold single-precision values.
        if (std::abs (value) > (double) std::numeric_limits<float>::max())
        {
            // Stopped before the cast below, because a double outside float's range has no defined
            // conversion. 1e39 ends here, as the limit is about 3.4e38, and so does -1e39.
            error = "--set " + set + ": the value is beyond the range of any parameter";
            return false;
        }
        if (! host.setParameter (id, (float) value, error))
            return false;
    }
    return true;
}

bool SessionOptions::loadSamples (HeadlessHost& host, bool requireReady, juce::String& error) const
{
    for (const auto& sample : samples)
    {
        // The loader would report such a path as missing; say what it is.
        if (sample.file.exists() && ! platform::isRegularFile (sample.file))
        {
            error = "slot " + juce::String (sample.slot) + ": " + sample.file.getFullPathName() +
                    " is not a regular file";
            return false;
        }
        // The requests all go out before the single wait below, so they share its 120 seconds.
        host.loadSample (sample.slot, sample.file);
    }
    // Without --sample there is no wait here; a caller that needs the loader to be done for other
    // reasons waits itself, as the snapshot command does.
    if (samples.empty())
        return true;
    if (! host.waitForSamples (kSampleWaitMs))
    {
        error = "the samples did not finish loading";
        return false;
    }
    for (const auto& sample : samples)
    {
        const auto status = host.processor().slots.getSlotStatus (sample.slot);
        // Without requireReady a slot may end missing or failed and the call still succeeds; a
        // timeout above is an error either way.
        if (! requireReady || status == KelvoProcessor::SampleStatus::ready)
            continue;
        const auto message = host.processor().slots.getSlotMessage (sample.slot);
        error = "slot " + juce::String (sample.slot) + " " + kStatusNames[(int) status] +
                (message.isNotEmpty() ? ": " + message : juce::String()) + " (" + sample.file.getFullPathName() + ")";
        return false;
    }
    return true;
}
