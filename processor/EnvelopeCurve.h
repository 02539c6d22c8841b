#pragma once
#include "processor/EnvelopeSettings.h"

// An envelope as the voices read it: a copy of the editor's settings taken while no edit ran, owned
// by whoever plays the voices (the audio thread, or the loop export for its own voices).
struct EnvelopeCurve
{
    // Where the envelope changes nothing: amplitude 1, pitch 0.
    static constexpr float kAmpResting = 1.0f, kPitchResting = 0.0f;

    int count = 2;
    float x[EnvelopeSettings::kMaxPoints] = { 0.0f, 1.0f };
    float y[EnvelopeSettings::kMaxPoints] = {};
    bool flat = true; // the envelope changes nothing (off, or at its resting level everywhere)

    // Copies the settings the editor may be writing. False, with this curve unchanged, when their
    // version moved during the copy; `version` receives the version the copy belongs to.
    bool readFrom (const EnvelopeSettings& settings, float restingLevel, int& version);
};
