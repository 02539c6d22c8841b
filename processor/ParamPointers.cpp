/*
 * Fills the table of parameter value pointers from the value tree: the per-track set for each
 * track first, then the global ones. The tree must already hold its layout, because an ID it does
 * not know yields a null pointer, and the offline render loads through these pointers without a
 * check.
 */
#include "processor/ParamPointers.h"

void ParamPointers::lookUp (juce::AudioProcessorValueTreeState& parameters)
{
    for (int t = 0; t < kNumTracks; ++t)
    {
        auto& p = tracks[t];
        // IDs count tracks from 0, so track 0 asks for trimStart0; LayoutBuilder::trackId has to
        // spell them the same way.
        const auto get = [&parameters, t] (const char* base)
        { return parameters.getRawParameterValue (base + juce::String (t)); };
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
    }

    // Switches and choices are floats here too: compOn reads as 0 or 1, instrumentType as the
    // index of its item.
    comp = parameters.getRawParameterValue ("comp");
    compOn = parameters.getRawParameterValue ("compOn");
    masterDrive = parameters.getRawParameterValue ("masterDrive");
    masterFdbk = parameters.getRawParameterValue ("masterFdbk");
    masterBfr = parameters.getRawParameterValue ("masterBfr");
    masterVolume = parameters.getRawParameterValue ("masterVolume");
    shuffle = parameters.getRawParameterValue ("shuffle");
    instrumentType = parameters.getRawParameterValue ("instrumentType");
}
