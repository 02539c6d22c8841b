#pragma once
#include "platform/simd/InstructionSet.h"
#include "synthesis/Biquad.h"
#include "synthesis/FMPatch.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace drum
{
namespace fmdetail
{
struct SineSteps;
struct SampleInputs;
const SineSteps& sineSteps() noexcept;
} // namespace fmdetail

// One four-operator FM drum voice: four sine operators in one of four routings, a pitch sweep, operator
// envelopes, a filtered noise click, drive, a tone low-pass and a DC block, run at four times the output
// rate and filtered down. A plain record without heap memory: the audio engine holds one by value in
// each of its voices and calls start() and render() (or next()) on the audio thread, none of which
// allocates, locks or waits. The voice never ends itself; its owner stops rendering once `time` reaches
// `length`.
struct FMVoice
{
    FMPatch patch; // the patch given to start(), indices and decays already adjusted
    double sampleRate = 48000.0;
    double time = 0.0;               // seconds since start()
    double length = 0.0;             // seconds, set by start()
    double semitones = 0.0;          // transposition given to start()
    double attack = 0.0;             // seconds
    double phase[2][4] = {};         // operator phases in radians, core 0 (left) and core 1 (right)
    double fb1[2] = {}, fb2[2] = {}; // the last two outputs of operator 4, per core
    uint32_t noiseState[2] = { 1, 2 };
    double driveGain = 1.0;
    double driveNorm = 1.0;
    double noiseMix = 1.0;                 // share of the left click noise in the right click
    double noiseSide = 0.0;                // share of the right channel's own click noise
    double carrierGain[2] = { 1.0, 1.0 };  // routing 1: carrier 1, per core
    double carrier2Gain[2] = { 1.0, 1.0 }; // routing 1: carrier 2, per core
    bool stereo = false;                   // a second core runs for the right channel
    double envPower = 1.0;                 // curve of the amplitude envelope, from the patch's shape
    double envDivisor = 1.0;               // decay time / this = the envelope's time constant

    // exp(-x / tau) for an x that grows by one sample's time per sample: the exponential itself on
    // anchor samples, one product with the per-sample factor in between, which keeps it within a few
    // units in the last place of the exponential.
    struct Fall
    {
        double tau = 1.0;
        double factor = 1.0; // exp(-1 / (sampleRate x tau))
        double value = 1.0;

        double at (double x, bool walk) noexcept { return value = walk ? value * factor : std::exp (-x / tau); }
    };

    // exp(-(x / tau)^power) for an x that grows by about one sample's time per sample: exact on anchor
    // samples and while the step is large against x; in between the power is carried over by its
    // binomial series in the small relative step and the exponential by its own series, both within a
    // few units in the last place.
    struct Shaped
    {
        double tau = 1.0, power = 1.0;
        double binomial[6] = {}; // (1 + y)^power - 1 = sum of binomial[k] y^(k + 1)
        double x = 0.0, u = 0.0, value = 1.0;

        void prepare (double curvePower, double timeConstant) noexcept;
        double at (double seconds, bool walk) noexcept;
    };

    // What next() carries from sample to sample instead of recomputing it; start() resets all of it.
    size_t ticks = 0;            // samples since start()
    double tick = 1.0 / 48000.0; // seconds per sample
    double lastSinceAttack = 0.0;
    Fall indexFall[4]; // operators 2 to 4 at [1] to [3]
    Fall sweepFall, clickFall;
    Shaped envShape, env2Shape;
    double pitchOffsetSeen = 0.0, rootHz = 0.0;     // f0 for the last pitch offset
    double carrierSeen = 0.0, modulatorSeen = 0.0;  // the frequencies the increments belong to
    double increment[2][4] = {};                    // phase steps per sub-step, per core and operator
    double rightDetune[4] = { 1.0, 1.0, 1.0, 1.0 }; // the right core's operator frequencies over the left's
    bool incrementsTame = false;                    // every running increment in 0 to pi
    bool wideOperators = false; // carriers run four lanes wide; start() sets it from the set it is handed

    const fmdetail::SineSteps* sineSteps = &fmdetail::sineSteps(); // the operators' table, looked up once

    // The filters of the two cores side by side, core 0 (left) in lane 0, as the loops load them: the
    // coefficients start() designs and the two state variables of each stage. A mono voice runs its
    // output filters on the same input in both lanes.
    struct alignas (16) FilterLanes
    {
        double b0[2], b1[2], b2[2], a1[2], a2[2];
    };
    struct alignas (16) FilterState
    {
        double z1[2], z2[2];
    };
    FilterLanes antiAliasLanes; // the four anti-alias stages, all alike, at the oversampled rate
    FilterState antiAliasState[4];
    FilterLanes outputLanes[5]; // click band, tone stages 1 and 2, DC block stages 1 and 2
    FilterState outputState[5];

    // Prepares a note: transposition in semitones, attack in seconds (negative counts as 0), decay times
    // scaled by `decayScale` when that is below 1, modulation depth from `velocity` (0 to 1) and
    // `brightness` (-1 to 1). Resets every state of a previous note. The operators run four lanes wide
    // where `instructionSet` allows it, which gives the same numbers.
    void start (const FMPatch& patch, double sampleRate, double semitones, double attackSeconds, double decayScale,
                double velocity, double brightness, simd::InstructionSet instructionSet) noexcept;

    // Writes the next output pair; `pitchOffset` semitones apply to this sample only. A mono voice
    // writes the same value to both.
    void next (double& left, double& right, double pitchOffset) noexcept;

    // Writes the next `numSamples` output pairs, the same numbers as as many calls of next():
    // `pitchOffsets` holds each sample's offset in semitones, or is null for none. A mono voice writes
    // the same values to both channels.
    void render (double* left, double* right, const double* pitchOffsets, int numSamples) noexcept;

    // The front end of one output sample: its envelopes, sweep, increments, click and noise, worked
    // out into `in`, and the clock moved on by one sample. The operators and the output chain follow.
    void prepareSample (double pitchOffset, fmdetail::SampleInputs& in) noexcept;

    // prepareSample() for `count` samples in a row, with `pitchOffsets` (or null for none) per sample.
    void prepareChunk (const double* pitchOffsets, fmdetail::SampleInputs* inputs, int count) noexcept;
};

// Renders an fm Sound offline through one voice at 48 kHz, with no transposition, attack or brightness
// and full velocity, before any output gain. L gets the voice's whole length (at most 2.5 s); R as much
// when the voice is stereo, else it is emptied. The rate argument is not read.
void renderFMRaw (const Sound& sound, double sampleRate, std::vector<double>& L, std::vector<double>& R);
} // namespace drum
