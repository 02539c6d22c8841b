#include "processor/PluginProcessor.h"
#include "synthesis/SynthWorker.h"
#include "ui/OrvaneLookAndFeel.h"
#include "ui/PluginEditor.h"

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
    applyDefaultPattern();

    for (int t = 0; t < kNumTracks; ++t)
    {
        sliceSettings[t].start[0].exchange (0.0f);
        ampEnv[t].setFlat (1.0f);
        pitchEnv[t].setFlat (0.0f);
        playStep[t].store (-1);
        lastVoicedStep[t].store (-1);
        firedUpTo[t] = std::numeric_limits<juce::int64>::min();
        slotStatus[t] = SampleStatus::empty;

        playCycle[t].store (0);
        loopStep[t].store (-1);
        loopBeats[t].store (0.0f);
        muteGains[t] = 1.0f;
        triggerCount[t].store (0);
        silenceChangeAt[t] = -1;
    }

    cacheParameterPointers();
    linkFxParams();
    registerUndoWatch();

    ++s_instanceCount;

    sampleLoader.startThread (juce::Thread::Priority::normal);
    slotRenderer.startThread (juce::Thread::Priority::low);

    restoreSamplesFromState();
}

KelvoProcessor::~KelvoProcessor()
{
    for (const auto& link : fxLinks)
        parameters.removeParameterListener (link.param->getParameterID(), this);
    for (auto* parameter : getParameters())
        parameter->removeListener (&paramWatch);

    slotRenderer.signalThreadShouldExit();
    renderWake.signal();
    stopWorker (slotRenderer, kRendererStopMs);
    stopWorker (sampleLoader, kLoaderStopMs);

    // Synthesis workers can't be stopped and hold nothing of ours, but they run the plug-in's code: the
    // host may unload it once its last processor is gone.
    waitForSynthWorkers (kSynthWorkersStopMs);

    if (--s_instanceCount == 0)
        OrvaneLookAndFeel::releaseSharedTypefaces();
}

void KelvoProcessor::cacheParameterPointers()
{
    for (int t = 0; t < kNumTracks; ++t)
    {
        auto& p = trackParams[t];
        const auto get = [this, t] (const char* base) { return parameters.getRawParameterValue (base + juce::String (t)); };
        p.trimStart = get ("trimStart");
        p.trimEnd = get ("trimEnd");
        p.pitch = get ("pitch");
        p.reverse = get ("reverse");
        p.bright = get ("bright");
        p.attack = get ("attack");
        p.decay = get ("decay");
        p.lpCutoff = get ("lpCutoff");
        p.hpCutoff = get ("hpCutoff");
        p.level = get ("level");
        p.trkPan = get ("trkPan");
        p.repeat = get ("repeat");
        p.tapeStop = get ("tapeStop");
        p.slStretch = get ("slStretch");
        p.mute = get ("mute");
        p.solo = get ("solo");
        p.drive = get ("drive");
        p.delay = get ("delay");
        p.reverb = get ("reverb");
        p.eq = get ("eq");
        p.phase = get ("phase");
        p.gate = get ("gate");
        p.sliceMode = get ("sliceMode");
        p.mono = get ("mono");
        p.loopOn = get ("loopOn");
        p.loopStart = get ("loopStart");
        p.loopEnd = get ("loopEnd");
        p.loopXfade = get ("loopXfade");
        p.loopPing = get ("loopPing");

        auto& r = renderParams[t];
        r.stretch = get ("stretch");
        r.resynth = get ("resynth");
        r.bodyAir = get ("bodyAir");
        r.snap = get ("snap");
        r.density = get ("density");
        r.formant = get ("formant");
        r.pitch = p.pitch;
    }

    compParam = parameters.getRawParameterValue ("comp");
    compOnParam = parameters.getRawParameterValue ("compOn");
    masterDriveParam = parameters.getRawParameterValue ("masterDrive");
    masterFdbkParam = parameters.getRawParameterValue ("masterFdbk");
    masterBfrParam = parameters.getRawParameterValue ("masterBfr");
}

void KelvoProcessor::registerUndoWatch()
{
    const auto& all = getParameters();
    paramWatch.resize (all.size());
    for (int i = 0; i < all.size(); ++i)
    {
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (all[i]))
            paramIndexById[withId->getParameterID()] = i;
        all[i]->addListener (&paramWatch);
    }
}

const juce::String KelvoProcessor::getName() const { return "Kelvo"; }
double KelvoProcessor::getTailLengthSeconds() const { return 2.0; }
bool KelvoProcessor::acceptsMidi() const { return true; }
bool KelvoProcessor::producesMidi() const { return false; }
bool KelvoProcessor::isMidiEffect() const { return false; }
juce::AudioProcessorEditor* KelvoProcessor::createEditor() { return new KelvoEditor (*this); }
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

// The plug-in formats create their processor through this entry.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new KelvoProcessor(); }
