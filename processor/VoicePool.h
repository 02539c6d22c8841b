#pragma once
#include "processor/EngineSizes.h"
#include "processor/EnvelopeCurve.h"
#include "processor/VoiceState.h"
#include "samples/SampleBuffer.h"

// The voices that play the tracks, the crop preview and the slot audition, with the envelope curves
// they follow and the buffers they may still be reading.
//
// Audio thread only; the envelope curves are the audio thread's copies of the shared envelope
// settings, taken when a version moved. The loop export sets up voices of its own.
struct VoicePool : EngineSizes
{
    static constexpr int kRecentBuffers = 4;

    VoiceState voices[kNumTracks][kVoicesPerTrack];
    int voiceCounter = 0;                                        // the next voice's start stamp
    SampleBuffer::Ptr recentBuffers[kNumTracks][kRecentBuffers]; // newest first
    EnvelopeCurve ampCurves[kNumTracks];
    EnvelopeCurve pitchCurves[kNumTracks];
    int ampCurveVersions[kNumTracks] = {};
    int pitchCurveVersions[kNumTracks] = {};
    VoiceState previewVoice;
    VoiceState auditionVoice;
    int auditionTrack = -1;
};
