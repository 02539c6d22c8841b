#pragma once
#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>

class KelvoProcessor;

// Counts the changes the processor's state hears of, for the editor's undo watch: every parameter change, on
// whichever thread made it, and every change to the live state tree (a root property set, a whole state
// applied). While the count stands still and the user leaves the window alone, the state can only have
// changed in place without a word, which the watch's occasional look catches. Listens for its lifetime.
class StateChangeCount final : private juce::AudioProcessorParameter::Listener,
                               private juce::ValueTree::Listener
{
public:
    explicit StateChangeCount (KelvoProcessor& processor);
    ~StateChangeCount() override;

    juce::uint32 get() const { return changes.load (std::memory_order_relaxed); }

private:
    void bump() { changes.fetch_add (1, std::memory_order_relaxed); }
    void parameterValueChanged (int, float) override { bump(); }
    void parameterGestureChanged (int, bool) override {}
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { bump(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { bump(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { bump(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { bump(); }
    void valueTreeRedirected (juce::ValueTree&) override { bump(); }

    KelvoProcessor& processor;
    std::atomic<juce::uint32> changes { 0 };
};
