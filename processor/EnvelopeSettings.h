#pragma once
#include <atomic>

// A track's amplitude or pitch envelope as the sample editor draws it. Writers store the fields
// they change and then increment version; the audio thread copies the envelope when the version moved.
struct EnvelopeSettings
{
    static constexpr int kMaxPoints = 32;

    std::atomic<int> count { 2 };        // breakpoints, 2 to 32
    std::atomic<float> x[kMaxPoints] {}; // positions along the sound, ascending, 0 to 1
    std::atomic<float> y[kMaxPoints] {}; // amplitude factor, or pitch in units of 24 semitones
    std::atomic<int> version { 0 };
    std::atomic<bool> on { false };

    // Stores two points (0, level) and (1, level), switches the envelope off and bumps the version.
    void setFlat (float level);
};
