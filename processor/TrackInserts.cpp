#include "processor/PluginProcessor.h"

// A track's inserts after its filters: the EQ with its step locks, the spectrum tap, the drive tone
// and the asymmetric drive. Until the insert chain is in place the track passes through unchanged.
void KelvoProcessor::runInserts (int, juce::AudioBuffer<float>&, EqStage&, DriveTone&, AsymmetricDrive&,
                                 juce::AudioBuffer<float>&, const StepMark*, int, bool)
{
}
