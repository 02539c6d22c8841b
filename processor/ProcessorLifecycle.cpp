#include "processor/PluginProcessor.h"
#include "processor/EditorSeam.h"
#include "synthesis/SynthWorker.h"

namespace
{
// Processors alive in this process; the last one to go releases the editors' shared typefaces.
std::atomic<int> s_instanceCount { 0 };

constexpr int kRendererStopMs = 10000;
constexpr int kLoaderStopMs = 15000;
constexpr int kSynthWorkersStopMs = 10000;

// Asks a worker to finish and waits for it. One still busy after its limit is waited for rather than
// killed: a killed thread runs on until its next wait, over members that are about to be destroyed.
void stopWorker (juce::Thread& worker, int limitMs)
{
    worker.signalThreadShouldExit();
    worker.notify();
    if (! worker.waitForThreadToExit (limitMs))
        worker.waitForThreadToExit (-1);
}
} // namespace

int kelvoInstanceCount() { return s_instanceCount.load(); }

KelvoProcessor::KelvoProcessor()
        : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
          parameters (*this, nullptr, "Parameters", createParameterLayout())
{
    pattern.lockRanges = LockRanges (parameters);
    paramPtrs.lookUp (parameters);
    slots.lookUpRenderParams (parameters);
    effects.linkFxParams (parameters, *this);
    undo.watchParameters (getParameters());

    ++s_instanceCount;

    sampleLoader.startThread (juce::Thread::Priority::normal);
    slotRenderer.startThread (juce::Thread::Priority::low);

    restoreSamplesFromState();
}

KelvoProcessor::~KelvoProcessor()
{
    for (const auto& link : effects.fxLinks)
        parameters.removeParameterListener (link.param->getParameterID(), this);
    for (auto* parameter : getParameters())
        parameter->removeListener (&undo.paramWatch);

    slotRenderer.signalThreadShouldExit();
    slots.renderWake.signal();
    stopWorker (slotRenderer, kRendererStopMs);
    stopWorker (sampleLoader, kLoaderStopMs);

    // Synthesis workers can't be stopped and hold nothing of ours, but they run the plug-in's code: the
    // host may unload it once its last processor is gone.
    waitForSynthWorkers (kSynthWorkersStopMs);

    if (--s_instanceCount == 0)
        if (auto release = installedEditorSeam().releaseSharedTypefaces)
            release();
}

const juce::String KelvoProcessor::getName() const { return "Kelvo"; }
double KelvoProcessor::getTailLengthSeconds() const { return 2.0; }
bool KelvoProcessor::acceptsMidi() const { return true; }
bool KelvoProcessor::producesMidi() const { return false; }
bool KelvoProcessor::isMidiEffect() const { return false; }
// A program without the editor library (an engine test, say) still gets a window of plain controls.
juce::AudioProcessorEditor* KelvoProcessor::createEditor()
{
    if (auto create = installedEditorSeam().createEditor)
        return create (*this);
    return new juce::GenericAudioProcessorEditor (*this);
}
bool KelvoProcessor::hasEditor() const { return true; }
int KelvoProcessor::getNumPrograms() { return 1; }
int KelvoProcessor::getCurrentProgram() { return 0; }
void KelvoProcessor::setCurrentProgram (int) {}
const juce::String KelvoProcessor::getProgramName (int) { return "Default"; }
void KelvoProcessor::changeProgramName (int, const juce::String&) {}

bool KelvoProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}
