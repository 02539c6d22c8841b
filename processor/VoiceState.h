#pragma once
#include "processor/EnvelopeCurve.h"
#include "synthesis/FMVoice.h"

struct SampleBuffer;

// One playing voice: a track voice, the preview voice or the audition voice. The default values are
// the idle voice that preparation, release and every new trigger start from.
struct VoiceState
{
    bool active = false;
    bool isFM = false; // runs fm instead of reading buffer
    drum::FMVoice fm;
    const SampleBuffer* buffer = nullptr; // not owned: the audio callback keeps it alive
    double pos = 0.0;                     // read position in buffer samples
    double rate = 1.0;                    // buffer samples per output sample; negative when reversed
    int startOffset = 0;                  // sample of the current block at which the voice starts
    float gain = 1.0f;
    int stamp = 0;          // start order: smaller is older
    double attackLen = 0.0; // buffer samples; 0 = none
    double decayLen = 0.0;  // decay time constant in buffer samples; 0 = none
    double decaySpan = 0.0; // cosine fade before the region end, buffer samples
    double elapsed = 0.0;   // buffer samples travelled since the start
    bool reverse = false;
    float panL = 1.0f, panR = 1.0f;
    int declick = 0; // samples rendered so far, for the fade-in
    int regionStart = 0;
    int regionEnd = 0; // exclusive
    float polarity = 1.0f;
    const EnvelopeCurve* ampCurve = nullptr; // none = flat
    const EnvelopeCurve* pitchCurve = nullptr;
    int ampSegment = 1, pitchSegment = 1;
    int hold = -1; // output samples until the fade starts; -1 = never
    int fade = -1; // fade samples left; -1 = not fading
    int fadeLen = 240;
    int note = -1; // MIDI note holding the voice; 128 pad hit, 129 slice audition
    bool loopOn = false, pingPong = false;
    int loopStart = 0, loopEnd = 0;
    int loopXfade = 0;
    int loopPasses = -1;      // loop wraps left; -1 = endless
    bool loopWrapped = false; // the loop has wrapped once: its entry side crossfades from now on
    double sliceStart = 0.0, sliceEnd = 0.0;
    double fadeIn = 0.0, fadeOut = 0.0;
    int ringOutEnd = -1; // the slice end a voice rings past; -1 none
    double stretch = 1.0;
    double grainAnchor = 0.0, grainLen = 0.0;
    float smoothCoef = 0.0f;
    float smoothState[4] = {}; // two smoothing stages, left then right
    int directCount = 0, blendCount = 0, blendLen = 0;
    double directPos = 0.0;
    int tapeCount = 0;
    int tapeLen = 0; // tape-stop tail in output samples; 0 = none
    float tapeCurve = 1.5f;
    bool wideReads = false; // steady playback reads eight samples at a time (AVX2)
};
