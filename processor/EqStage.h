#pragma once
#include "processor/EqSection.h"
#include "processor/EqSettings.h"
#include "platform/simd/InstructionSet.h"
#include <cmath>

// The running EQ of a track, of the master bus and of the delay and reverb wet bands: a high-pass
// and a low-pass cut and two peaking bells, built from state-variable sections. Settings come from
// an EqSettings record and glide to new values; six step locks can override the cut frequencies
// and the bell frequencies and gains.
class EqStage
{
public:
    // Q of the two sections of a fourth-order Butterworth response.
    static constexpr double kButterQ[2] = { 0.5411961, 1.30656296 };
    static constexpr int kNumLocks = 6;

    // Stores the rate, restarts the glides from the settings on the next block and clears every
    // filter state. A track stage starts faded out (enableAmount 0); master and band stages at 1.
    // Where the set handed down is AVX2 the sections tick two to a vector, with the same bits as the
    // one-section-at-a-time form.
    void prepare (double sampleRate, float enableAmount, simd::InstructionSet instructionSet);
    // Clears every filter state, keeping the settings, glides and fades.
    void reset();
    // In place; right may be null (mono).
    void process (float* left, float* right, int numSamples, const EqSettings& settings, bool on);
    // Refreshes the targets when the settings' version moved or a lock changed.
    void readTargets (const EqSettings& settings);
    // True when processing a silent block with these settings, switched on, would give silence and
    // change nothing a float sample can show: the targets read, nothing gliding or fading, every
    // filter state at rest (then set to exact zeros). The owner may then skip the block.
    bool restsOnSilence (const EqSettings& settings);
    // The same, with every state so far below the smallest float that neither this block's samples
    // nor any later one could differ for the zeros they are set to: skipping the block then gives
    // exactly the samples processing it would have given.
    bool restsExactlyOnSilence (const EqSettings& settings);
    // Six values in the order of stepLocks; NaN removes a lock. Any change makes the EQ glide and
    // fade fast until it has settled.
    void applyStepLocks (const float* values);
    void clearStepLocks();

    // Per-step overrides: high-pass Hz, low-pass Hz, bell 1 Hz, bell 1 dB, bell 2 Hz, bell 2 dB;
    // NaN means no lock. Changed only through applyStepLocks so that a change is noticed.
    float stepLocks[kNumLocks] = { NAN, NAN, NAN, NAN, NAN, NAN };
    int order = 2; // cut filter sections: 2 for 24 dB per octave, 1 for 12

private:
    using Section = EqSection;
    using Pair = EqSection::Pair;

    // Glided values: cut and bell frequencies as natural logs of Hz, bell gains in dB, bell Q.
    enum Value
    {
        hpFreq,
        lpFreq,
        bell1Freq,
        bell2Freq,
        bell1Gain,
        bell2Gain,
        bell1Q,
        bell2Q,
        kNumValues
    };
    enum SectionIndex
    {
        hp1,
        hp2,
        lp1,
        lp2,
        bell1,
        bell2,
        kNumSections
    };

    void clearAllStates();
    bool restsOnSilenceBelow (const EqSettings& settings, double restingState);
    // True when the targets are reached, the coefficients made for them and every fade arrived.
    bool glidesAndFadesArrived() const;
    bool holdsStill() const;
    void glide();
    void updateCoefficients();
    double prewarp (double logHz) const;
    void readBell (const EqSettings& settings, int bell);
    void processChunk (float* left, float* right, int numSamples);

    double rate = 44100.0;
    double slowGlide = 0.0, fastGlide = 0.0;
    bool fastGlideOn = false, reread = false, fastFade = false;
    float fastFadeStep = 0.0f, slowFadeStep = 0.0f;
    float hpAmount = 0.0f, lpAmount = 0.0f, enable = 0.0f, enableTarget = 0.0f;
    int seenVersion = -1;
    bool fresh = true;
    double current[kNumValues] = {
        std::log (20.0), std::log (20000.0), std::log (1000.0), std::log (1000.0), 0.0, 0.0, 1.0, 1.0
    };
    double target[kNumValues] = {
        std::log (20.0), std::log (20000.0), std::log (1000.0), std::log (1000.0), 0.0, 0.0, 1.0, 1.0
    };
    bool hpOn = false, lpOn = false, hpWasOn = false, lpWasOn = false;
    bool coefficientsStale = true;
    bool wideCascades = false;
    Section sections[kNumSections];
};
