#pragma once
#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>
#include <memory>

#include "processor/AsymmetricDrive.h"
#include "processor/DottedDelay.h"
#include "processor/DriveTone.h"
#include "processor/EngineSizes.h"
#include "processor/EqStage.h"
#include "processor/LevelGain.h"
#include "processor/LooperState.h"
#include "processor/MasterComp.h"
#include "processor/MasterDrive.h"
#include "processor/RoomReverb.h"
#include "processor/SendRide.h"
#include "processor/TrackFilter.h"
#include "platform/simd/InstructionSet.h"

// Everything a track's summed voices pass through, and the master bus: the block buffers, each
// track's filters, looper history, inserts, sends, level, pan, mute timing and ducking, then the
// master EQ, compressor, drive and volume.
//
// Audio thread only: prepareToPlay sizes and resets it, the callback runs it. The editor reads the
// compressor's gain reduction without a lock.
struct SignalChain : EngineSizes
{
    // The vector width every effect below and every voice the callback sets up runs with: chosen
    // once when the processor is prepared (the narrow forms until then), so a test flips one switch.
    simd::InstructionSet instructionSet = simd::InstructionSet::baseline;

    // Block buffers, grown only when the host sends a larger block than announced
    juce::AudioBuffer<float> previewBuffer;
    juce::AudioBuffer<float> trackBuffer, partnerTrackBuffer, insertDryBuffer, partnerInsertDryBuffer, delaySendBuffer,
        reverbSendBuffer, sidechainBuffer, sidechainDb;

    // Per track, in signal order
    TrackFilter trackFilters[kNumTracks];
    juce::AudioBuffer<float> historyBuffers[kNumTracks]; // the looper's and the tape stop's 4 s
    juce::int64 historyPos = 0;
    LooperState loopers[kNumTracks];
    EqStage trackEqStages[kNumTracks];
    DriveTone driveTones[kNumTracks];
    AsymmetricDrive drives[kNumTracks];
    bool driveResting[kNumTracks] = {};
    bool leaveRestingDrivesOut = true; // tests turn it off to hold the shortcut to the full drive run
    SendRide sendRides[kNumTracks];
    RestingSends restingSends[kNumTracks]; // the last block's
    // Tests turn it off to hold the resting sends' shortcut to the full runs; the loop export reads it too.
    std::atomic<bool> leaveRestingSendsOut { true };
    DottedDelay delays[kNumTracks];
    RoomReverb reverbs[kNumTracks];
    LevelGain levelGains[kNumTracks];
    float panNow[kNumTracks] = {};
    double sidechainCoeffs[2] = { 1.0, 1.0 };
    double sidechainEnv = 0.0;

    // Mute and solo, which switch on the sixteenth grid while playing
    float muteGains[kNumTracks];
    bool silenced[kNumTracks] = {};
    int silenceChangeAt[kNumTracks];
    bool pendingSilenced[kNumTracks] = {};

    // Master
    EqStage masterEqStage;
    MasterComp masterComp;
    MasterDrive masterDriveStage;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> masterVolumeSmoothed;
    std::unique_ptr<float[]> masterGains;
    int masterGainsCapacity = 0;

    SignalChain()
    {
        for (int t = 0; t < kNumTracks; ++t)
        {
            muteGains[t] = 1.0f;
            silenceChangeAt[t] = -1;
        }
    }
};
