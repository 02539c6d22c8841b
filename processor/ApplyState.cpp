#include "processor/PluginProcessor.h"
#include "state/HostStateBlock.h"
#include "state/StateKeys.h"
#include "state/StateText.h"

// The one way a state becomes live (host restore, preset load, INIT, undo): older parameters are
// brought up to the present set, the tree becomes the parameter tree's state, and the readers push
// everything that is not a parameter into the engine and the slots.

namespace
{
using stateKeys::kId;
using stateKeys::kValue;

const juce::Identifier kParam ("PARAM");

juce::ValueTree paramWithId (const juce::ValueTree& state, const juce::String& id)
{
    return state.getChildWithProperty (kId, id);
}

void appendParam (juce::ValueTree& state, const juce::String& id, const juce::var& value)
{
    juce::ValueTree child (kParam);
    child.setProperty (kId, id, nullptr);
    if (! value.isVoid())
        child.setProperty (kValue, value, nullptr);
    state.appendChild (child, nullptr);
}

// Older states kept one bipolar envelope amount for all tracks: positive an attack, negative a
// shortened decay. It becomes the global attack and decay that the next step spreads over the tracks.
void convertEnvelopeAmount (juce::ValueTree& state)
{
    const auto amount = paramWithId (state, "adEnv");
    if (! amount.isValid() || paramWithId (state, "attack").isValid())
        return;
    float v = stateText::toFloat (stateText::readDouble (amount.getProperty (kValue)).value_or (0.0));
    if (! std::isfinite (v))
        v = 0.0f;
    appendParam (state, "attack", (double) juce::jmax (v, 0.0f));
    appendParam (state, "decay", (double) (1.0f - juce::jmax (-v, 0.0f)));
}

// Older states had one reverse, attack and decay for every track.
void spreadGlobalValues (juce::ValueTree& state)
{
    for (const char* name : { "reverse", "attack", "decay" })
    {
        const auto global = paramWithId (state, name);
        if (! global.isValid() || paramWithId (state, name + juce::String (0)).isValid())
            continue;
        for (int t = 0; t < KelvoProcessor::kNumTracks; ++t)
            appendParam (state, name + juce::String (t), global.getProperty (kValue));
    }
}

// A restored state never starts with the looper or the tape stop engaged; track pan and slice
// stretch start centred and off where an older state lacks them.
void resetTrackFlags (juce::ValueTree& state)
{
    for (int t = 0; t < KelvoProcessor::kNumTracks; ++t)
    {
        for (const char* base : { "trkPan", "repeat", "tapeStop", "slStretch" })
        {
            const auto id = base + juce::String (t);
            auto child = paramWithId (state, id);
            if (! child.isValid())
                appendParam (state, id, 0.0);
            else if (! id.startsWith ("slStretch") && ! id.startsWith ("trkPan"))
                child.setProperty (kValue, 0.0, nullptr);
        }
    }
}

// Attributes this version does not know are carried, so that a state of another version comes back
// whole; thousands of them would only make every save and undo poll slower. Beyond the limit they
// are dropped from the end. The tree keeps its identity (the caller's handle becomes the live state),
// so it is emptied and refilled: removing names one by one would search the whole set each time.
void limitRootAttributes (juce::ValueTree& state)
{
    if (state.getNumProperties() <= KelvoProcessor::kMaxRootAttributes)
        return;
    std::vector<std::pair<juce::Identifier, juce::var>> kept;
    kept.reserve ((size_t) KelvoProcessor::kMaxRootAttributes);
    for (int i = 0; i < KelvoProcessor::kMaxRootAttributes; ++i)
    {
        const auto name = state.getPropertyName (i);
        kept.emplace_back (name, state.getProperty (name));
    }
    state.removeAllProperties (nullptr);
    for (const auto& [name, value] : kept)
        state.setProperty (name, value, nullptr);
}

// A value that does not read as a finite number would reach its parameter as NaN or infinity;
// without it the parameter takes its default instead.
void dropUnreadableValues (juce::ValueTree& state)
{
    for (auto child : state)
    {
        if (! child.hasType (kParam) || ! child.hasProperty (kValue))
            continue;
        const auto v = stateText::readDouble (child.getProperty (kValue));
        if (! v || ! std::isfinite (stateText::toFloat (*v)))
            child.removeProperty (kValue, nullptr);
    }
}
} // namespace

void KelvoProcessor::applyState (juce::ValueTree state)
{
    if (! state.isValid())
        return;

    // The caller's tree is not live yet: it is migrated without a lock.
    limitRootAttributes (state);
    convertEnvelopeAmount (state);
    spreadGlobalValues (state);
    resetTrackFlags (state);
    dropUnreadableValues (state);

    const juce::ScopedLock stateSection (stateLock);
    parameters.replaceState (state);
    loadPatternsFromState();
    restoreSamplesFromState();
}

void KelvoProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    juce::String ignored;
    // The root is compared with the live state's type, read under the state lock.
    juce::Identifier type;
    {
        const juce::ScopedLock stateSection (stateLock);
        type = parameters.state.getType();
    }
    if (auto xml = HostStateBlock::read (data, sizeInBytes, type.toString(), ignored))
        applyState (juce::ValueTree::fromXml (*xml));
}
