#pragma once
#include <cmath>

// A track's low-pass and high-pass filters (two cascaded state-variable stages each) with their step
// locks and glide. The audio callback applies the locks at step marks and updates the coefficients
// every 16 samples.
struct TrackFilter
{
    static constexpr int kUpdateInterval = 16;
    // The time constant of the cutoffs' glide, applied every update.
    static constexpr double kGlideSeconds = 0.004;

    double rate = 44100.0;
    float lpLock = NAN, hpLock = NAN;
    float lpCutoff = 20000.0f, hpCutoff = 20.0f;
    float damping = 1.41421356f; // the square root of 2
    float glide = 0.0f;          // per-update smoothing factor
    float lpG = 0.0f, lpA = 0.0f, hpG = 0.0f, hpA = 0.0f;
    // Two state pairs per stage, two stages per filter: low-pass left, high-pass left, low-pass
    // right, high-pass right.
    float state[16] = {};
    int countdown = 0;

    // Sets the rate, clears locks and states and computes the gains for the two cutoffs.
    void prepare (double sampleRate, float lowPassHz, float highPassHz, float glideFactor);
    // Moves each cutoff toward its lock (or the knob without one) and recomputes the gains.
    void updateCoefficients (float lowPassKnob, float highPassKnob);
    // The gains the stages run on, made by prepare and updateCoefficients.
    struct Gains
    {
        float lpG, lpA, hpG, hpA;
    };
    // Gains that take over at a sample of a run and hold until the next change.
    struct GainChange
    {
        int offset;
        Gains gains;
    };
    Gains gains() const { return { lpG, lpA, hpG, hpA }; }

    // A run of stereo samples through the low-pass stages and then the high-pass stages, on the
    // current gains.
    void process (float* left, float* right, int numSamples);
    // The same with the gains changing inside the run: the first change at offset 0, the offsets
    // rising and all inside the run. The result is that of runs between the changes, each on its
    // gains, to the bit.
    void process (float* left, float* right, int numSamples, const GainChange* changes, int changeCount);
    // Two filters' runs of the same length with their gain changes, side by side: the result of each
    // on its own, in about the time of one.
    static void processTogether (TrackFilter& first, float* const* firstChannels, const GainChange* firstChanges,
                                 int firstCount, TrackFilter& second, float* const* secondChannels,
                                 const GainChange* secondChanges, int secondCount, int numSamples);
    bool isFinite() const;
};
