#pragma once
#include "processor/EqSettings.h"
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
    void prepare (double sampleRate, float enableAmount);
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
    // Six values in the order of stepLocks; NaN removes a lock. Any change makes the EQ glide and
    // fade fast until it has settled.
    void applyStepLocks (const float* values);
    void clearStepLocks();

    // Per-step overrides: high-pass Hz, low-pass Hz, bell 1 Hz, bell 1 dB, bell 2 Hz, bell 2 dB;
    // NaN means no lock. Changed only through applyStepLocks so that a change is noticed.
    float stepLocks[kNumLocks] = { NAN, NAN, NAN, NAN, NAN, NAN };
    int order = 2;  // cut filter sections: 2 for 24 dB per octave, 1 for 12

private:
    // Left and right sample side by side, so both channels run through one instruction stream.
    using Pair = double __attribute__ ((vector_size (16)));

    // One state-variable section in double precision; the mix m0 x + m1 band + m2 low picks the
    // high-pass, low-pass or bell response. The coefficients are kept in both lanes, ready to
    // multiply a left-right pair.
    struct Section
    {
        Pair a1 = {}, a2 = {}, a3 = {}, m1 = {}, m2 = {};
        Pair direct = {};  // m0 + m1 a2 + m2 a3: how much of the input reaches the output at once
        Pair s1 = {}, s2 = {};

        void setGains (double g, double k);
        void setMix (double mix0, double mix1, double mix2);
        void clear();

        // The output is the direct share of the input plus a part that depends on the states
        // alone, so a cascade of sections waits on one multiply-add per section. Each response
        // leaves out the terms its mix sets to 0 or 1, which changes no result.
        enum Response { highPass, lowPass, bell };

        template <Response response>
        [[gnu::always_inline]] inline Pair tick (Pair x)
        {
            const Pair p = s1, q = s2;
            const Pair a2p = a2 * p;
            const Pair lowFromStates = q + a2p - a3 * q;
            Pair fromStates;
            if constexpr (response == lowPass)
                fromStates = lowFromStates;                      // m1 = 0, m2 = 1
            else if constexpr (response == highPass)
                fromStates = m1 * (a1 * p - a2 * q) - lowFromStates;  // m2 = -1
            else
                fromStates = m1 * (a1 * p - a2 * q);             // m2 = 0
            const Pair t = x - q;
            s1 = 2.0 * (a1 * p + a2 * t) - p;
            s2 = 2.0 * (q + a2p + a3 * t) - q;
            return direct * x + fromStates;
        }
    };

    // Glided values: cut and bell frequencies as natural logs of Hz, bell gains in dB, bell Q.
    enum Value { hpFreq, lpFreq, bell1Freq, bell2Freq, bell1Gain, bell2Gain, bell1Q, bell2Q, kNumValues };
    enum SectionIndex { hp1, hp2, lp1, lp2, bell1, bell2, kNumSections };

    void clearAllStates();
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
    double current[kNumValues] = { std::log (20.0), std::log (20000.0), std::log (1000.0), std::log (1000.0), 0.0, 0.0, 1.0, 1.0 };
    double target[kNumValues] = { std::log (20.0), std::log (20000.0), std::log (1000.0), std::log (1000.0), 0.0, 0.0, 1.0, 1.0 };
    bool hpOn = false, lpOn = false, hpWasOn = false, lpWasOn = false;
    bool coefficientsStale = true;
    Section sections[kNumSections];
};
