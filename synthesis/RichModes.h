#pragma once
#include "synthesis/SoundValues.h"
#include "synthesis/DrumMathLanes.h"
#include "synthesis/SynthBlocks.h"

#include <array>

namespace drum::rich
{
// One resonant mode of the rich model: a decaying sine that takes its share of the pitch drop and, in
// version 3 and up, blends in band-passed noise at its own frequency when it sits above 1 kHz.
struct Mode
{
    double hz = 0.0;
    double level = 0.0;      // 0 or below: the mode is skipped
    double tau = 0.0001;     // seconds; the envelope is exp(-t / tau)
    double dropWeight = 0.0; // 1 at 300 Hz and below, 0 from 1200 Hz
    double noiseBlend = 0.0; // 0 up to 1 kHz, at most 0.85
    double noiseGain = 0.0;  // level of the band-passed noise against the sine
    double turn = 0.0;       // 2 pi x the frequency
    double bend = 0.0;       // how far the sweep envelope lifts the frequency
    Biquad band;             // Q 40 at the mode's frequency, peak gain 1 (its design: the bank runs a copy)
};

// The tonal half of the rich model: six modes under a shared pitch drop, six square-wave metal
// partials under one decay, and the rattle through which mode 1 modulates the noise voice. Per sample,
// in this order: modalSum, tonal, rattle.
class ModeBank
{
public:
    // Reads the mode, drop, gate, rattle and metal values of a rich recipe of the given version, then
    // seeds the mode-noise generator from the seed value. Its phases and sines run as wide as `lanes`
    // allows, with the same numbers.
    ModeBank (const SoundValues& values, int version, simd::InstructionSet lanes);

    // The sum of the sounding modes at sample n (called for n = 0, 1, 2, ...) under the sweep
    // envelope; advances their phases and draws one mode-noise number per noisy mode, in mode order.
    double modalSum (size_t n, double sweepEnvelope) noexcept;

    // modalSum and then rattle for `count` samples from sample `first` on, under sweepEnvelope[i]: the
    // same numbers, with the phases of a mode stepped over the whole run and (AVX2) their sines taken
    // four samples at a time.
    void modalSums (size_t first, size_t count, const double* sweepEnvelope, double* modal, double* rattles) noexcept;

    // The tonal part of sample n from the modal sum: normalised, faded, gated by the left burst
    // envelope, plus the metal partials (advanced only when the metal level is above 0).
    double tonal (double modal, double fade, double burstEnvelope, size_t n) noexcept;

    // The same for `count` samples from sample `first` on, out[i] for modal[i], fade[i] and
    // burstEnvelope[i]: the metal partials are stepped one after the other over the whole run, each
    // sample's squares summed in the same order as one sample at a time.
    void tonal (size_t first, size_t count, const double* modal, const double* fade, const double* burstEnvelope,
                double* out) noexcept;

    // 1 + the rattle of mode 1 in the sample of the last modalSum; 1 without rattle.
    double rattle() const noexcept;

    // Whether the phases and sines are taken four lanes and two (AVX2) rather than in three pairs;
    // both give the same bits. Chosen from the set handed to the constructor, or chosen again.
    bool wideLanes() const noexcept { return wide; }
    void chooseLanes (simd::InstructionSet lanes) noexcept { wide = simd::runsWide (lanes); }

    const Mode& mode (int index) const noexcept { return modes[static_cast<size_t> (index)]; }
    double levelSum() const noexcept { return levels; }

    // The values behind the gate, the rattle and the metal, for bounds on what the bank still gives.
    double gateAmount() const noexcept { return modeGate; }
    double rattleLevel() const noexcept { return rattleAmount; }
    double metalLevel() const noexcept { return metal; }
    double metalTau() const noexcept { return metalTime; }
    bool noisyModes() const noexcept { return modeNoise; }
    const std::array<double, 6>& metalPhases() const noexcept { return metalPhase; }

private:
    // Advance the six phases by one sample under the sweep and write their sines.
    void stepPairs (double sweepEnvelope, double* sines) noexcept;
    void stepQuadAndPair (double sweepEnvelope, double* sines) noexcept;

    // The sines of the sounding modes for `count` samples (at most kRun), sines[k * kRun + i].
    static constexpr size_t kRun = 240;
    void runSines (size_t count, const double* sweepEnvelope, double* sines) noexcept;
    void runSinesWide (size_t count, const double* sweepEnvelope, double* sines) noexcept;

    // The modal sum of one sample from its sines, once the envelopes are at that sample.
    double sumOf (const double* sines, size_t stride) noexcept;

    // Sets the sounding modes' envelopes, exp(-t / tau), to sample n: each the same number as a
    // blocks::Decay of its own would give, all stepped together.
    void stepEnvelopes (size_t n) noexcept;

    std::array<Mode, 6> modes;
    std::array<size_t, 6> sounding {}; // the modes with a level above 0, in order
    size_t soundingCount = 0;

    // The sounding modes' phases (radians, never wrapped) and pitch terms, lane i for sounding[i], so
    // that their sines are taken two at a time; the unused lanes stay at 0.
    alignas (32) std::array<double, 6> phase {}, turn {}, bend {};
    alignas (32) std::array<double, 6> envelope {}, envelopeStep {}, envelopeTau {};
    size_t envelopeFollowing = static_cast<size_t> (-1);
    // Lane by lane as well: each sounding mode's level, whether it blends in noise, the shares of its
    // sine and of its band-passed noise, and the band-pass that runs.
    std::array<double, 6> soundingLevel {}, sineShare {}, noiseShare {};
    std::array<bool, 6> noisy {};
    std::array<Biquad, 6> bands {};
    bool firstSounds = false; // mode 1 sounds, in lane 0
    bool wide = false;
    double levels = 0.0;
    bool modeNoise = false; // version 3 and up
    double drop = 0.0, bodyDrop = 0.0, modeGate = 0.0, rattleAmount = 0.0;
    double metal = 0.0;
    double metalTime = 0.0001;
    blocks::Decay metalFall;
    std::array<double, 6> metalIncrement {}, metalPhase {};
    double firstFall = 0.0, firstSine = 0.0; // mode 1's envelope and sine in the current sample
    blocks::Random noise;
};

// The drop weight of a mode at hz: log base 4 of 1200 / hz, kept to 0..1.
double dropWeight (double hz) noexcept;

// The noise blend of a mode at hz in version 3 and up: half the octaves above 1 kHz, kept to 0..0.85.
double noiseBlend (double hz) noexcept;
} // namespace drum::rich
