#include "processor/PluginProcessor.h"

// A track's split into its dry part and its delay and reverb sends. Until the send rides are in
// place the track stays dry and both sends are silent.
void KelvoProcessor::runSends (SendRide&, float*, float*, float* delayLeft, float* delayRight, float* reverbLeft,
                               float* reverbRight, int numSamples, const StepMark*, int, int) const
{
    for (auto* send : { delayLeft, delayRight, reverbLeft, reverbRight })
        juce::FloatVectorOperations::clear (send, numSamples);
}
