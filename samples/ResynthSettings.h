#pragma once

namespace resynth
{
// A slot's render wish: how far to stretch its sound and, with resynthesis on, how to rebuild it from
// its spectrum. Compared field by field with exact equality to decide whether a render is current
// (a NaN never compares equal).
struct Settings
{
    double stretch = 1.0; // duration factor
    bool on = false;      // resynthesis on
    double bodyAir = 0.0; // -1 tonal body only .. +1 noisy air only
    double snap = 1.0;    // attack gain around onsets, 0..2
    double density = 1.0; // share of spectral peaks kept, 0..1
    double formant = 0.0; // semitones
    double pitch = 0.0;   // semitones

    bool operator== (const Settings& other) const
    {
        return stretch == other.stretch && on == other.on && bodyAir == other.bodyAir && snap == other.snap &&
               density == other.density && formant == other.formant && pitch == other.pitch;
    }
    bool operator!= (const Settings& other) const { return ! (*this == other); }
};

// What one render reads from its wish, worked out once per call: ratios, gains and time constants in
// samples at the source's rate.
struct Controls
{
    double pitchRatio = 1.0;
    bool pitchShifting = false;
    double formantRatio = 1.0;
    bool formantActive = false;
    double envelopeRatio = 1.0;
    double densityKept = 1.0;
    int lifterOrder = 16;
    double tonalGain = 1.0;
    double noisyGain = 1.0;
    double sampleRate = 48000.0;
    double binHz = 48000.0 / 2048.0;
    double snapAmount = 0.0; // -1..3, 0 at snap 1
    double snapTau = 0.0;    // samples
    int snapSpan = 0;        // samples
};

// The pitch is read as 0 whenever resynthesis is off.
Controls deriveControls (const Settings& settings, double sampleRate);
} // namespace resynth
