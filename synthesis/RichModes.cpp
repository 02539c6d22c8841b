// Four-lane values pass only between functions inlined into the AVX2 phase steps; the compiler reports such
// warnings at the end of the file, so the setting holds for all of it.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "synthesis/RichModes.h"

#include "synthesis/ClassicHat.h"
#include "synthesis/DrumMathLanes.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace drum::rich
{
namespace
{
constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;
// Dividing a natural logarithm by ln 4 counts in steps of two octaves.
constexpr double kLnFour = 1.3862943611198906;
constexpr double kDropOctaveHz = 1200.0;
constexpr double kBlendStartHz = 1000.0;
constexpr double kLargestBlend = 0.85;
constexpr double kModeQDivisor = 80.0; // 2 x Q 40
// ln 1000 is about 6.91, so a decay time is the time taken to fall by 60 dB.
constexpr double kSixtyDb = 6.91;
constexpr double kSmallestTau = 0.0001;
constexpr double kClassicDrop = 1.5; // version 2: every mode bends by 1 + 1.5 x drop x sweep
constexpr double kDropShare = 0.5;
constexpr double kBodyDropShare = 3.0;

constexpr size_t kEnvelopeAnchorMask = 31; // every 32nd sample exact, as blocks::Decay anchors

constexpr uint32_t kModeNoiseMix = 0x04D6868Cu, kModeNoiseDefault = 2004u;

// Turns a 60 dB decay time into an exponential's time constant in seconds: 691 ms gives 0.1 s. The
// floor keeps a decay of 0 from becoming a division by zero.
double timeConstant (double milliseconds) noexcept { return std::max (milliseconds * 0.001 / kSixtyDb, kSmallestTau); }

Mode makeMode (const SoundValues& values, int index, bool withNoise)
{
    // The recipe counts modes from 1, so index 0 reads "m1Hz", "m1Lvl" and "m1Dec".
    const auto key = [index] (const char* suffix) { return "m" + std::to_string (index + 1) + suffix; };

    Mode m;
    m.hz = values[key ("Hz").c_str()];
    m.level = values[key ("Lvl").c_str()];
    m.tau = timeConstant (values[key ("Dec").c_str()]);
    m.dropWeight = dropWeight (m.hz);
    m.noiseBlend = withNoise ? noiseBlend (m.hz) : 0.0;
    blocks::setFilter (m.band, BiquadShape::bandPass, m.hz, kModeQDivisor);
    // Matches the band's noise to the power of a full sine, 0.5. Uniform noise within +-1 has
    // power 1/3, and a band at Q 40 passes about (hz / 40) x pi / 2 of the 24000 Hz range. At 1000
    // Hz the gain comes to about 30.3.
    m.noiseGain = std::sqrt (0.5 / ((m.hz / 40.0) * (kPi / 6.0) / 24000.0));
    return m;
}
} // namespace

// How far a mode follows the pitch drop: fully up to 300 Hz, half at 600 Hz, not at all from 1200
// Hz. Frequencies below 1 Hz count as 1, which keeps the division finite.
double dropWeight (double hz) noexcept
{
    return std::clamp (std::log (kDropOctaveHz / std::max (hz, 1.0)) / kLnFour, 0.0, 1.0);
}

// The share of a mode's sine replaced by band noise: none up to 1000 Hz, 0.5 at 2000 Hz, and held
// at 0.85 from about 3250 Hz, so some sine remains.
double noiseBlend (double hz) noexcept
{
    return std::clamp (0.5 * std::log2 (std::max (hz, 1.0) / kBlendStartHz), 0.0, kLargestBlend);
}

// Packs the modes with a level above 0 into the front lanes, in mode order, so the per-sample
// loops can stop at soundingCount. metalFall is built from metalTime, which therefore has to be
// declared before it.
ModeBank::ModeBank (const SoundValues& values, int version, simd::InstructionSet lanes)
        : wide (simd::runsWide (lanes)), modeNoise (version >= 3), drop (values["drop"]), bodyDrop (values["bodyDrop"]),
          modeGate (values["modeGate"]), rattleAmount (values["rattle"]), metal (values["metal"]),
          metalTime (timeConstant (values["metalDec"])), metalFall (metalTime),
          noise (blocks::generatorSeed (values["seed"], kModeNoiseMix, kModeNoiseDefault), lanes)
{
    for (size_t k = 0; k < 6; ++k)
    {
        auto& m = modes[k];
        m = makeMode (values, static_cast<int> (k), modeNoise);
        levels += m.level;
        m.turn = kTwoPi * m.hz;
        // The frequency is multiplied by 1 + bend x sweep. From version 3 on, a 600 Hz mode with
        // drop 0.4 and bodyDrop 0.2 bends by 0.5 x (0.2 + 0.6) = 0.4, so a sweep of 1 puts it at
        // 840 Hz.
        m.bend = modeNoise ? m.dropWeight * (kDropShare * drop + kBodyDropShare * bodyDrop) : kClassicDrop * drop;
        if (m.level > 0.0)
        {
            turn[soundingCount] = m.turn;
            bend[soundingCount] = m.bend;
            envelopeTau[soundingCount] = m.tau;
            envelopeStep[soundingCount] = std::exp (-1.0 / (blocks::kRate * m.tau));
            soundingLevel[soundingCount] = m.level;
            noisy[soundingCount] = modeNoise && m.noiseBlend > 0.0;
            sineShare[soundingCount] = 1.0 - m.noiseBlend;
            noiseShare[soundingCount] = m.noiseBlend * m.noiseGain;
            bands[soundingCount] = m.band;
            // Mode 1 is packed first, so when it sounds it sits in lane 0, where sumOf() reads it
            // for the rattle.
            firstSounds = firstSounds || k == 0;
            sounding[soundingCount++] = k;
        }
    }
    // Metal phases count in cycles, not radians: a 480 Hz partial moves 0.01 per sample.
    for (size_t i = 0; i < 6; ++i)
        metalIncrement[i] = values["metalPitch"] * kMetalPartialsHz[i] / blocks::kRate;
}

// Advances the phases, in radians, by one sample and then takes their sines, so the first sample
// is already one step in.
void ModeBank::stepPairs (double sweepEnvelope, double* sines) noexcept
{
    const auto sweep = simd::splat<simd::Double2> (sweepEnvelope);
    // All three pairs, whatever sounds: a fixed count the compiler unrolls; unused lanes turn by 0.
    for (size_t i = 0; i < 6; i += 2)
    {
        auto p = simd::load<simd::Double2> (&phase[i]);
        p += simd::load<simd::Double2> (&turn[i]) * (1.0 + simd::load<simd::Double2> (&bend[i]) * sweep) /
             blocks::kRate;
        simd::store (&phase[i], p);
        simd::store (&sines[i], math::sineLanes (p));
    }
}

// The same steps on lanes 0-3 at once and 4-5 as a pair.
KELVO_WIDE_TARGET void ModeBank::stepQuadAndPair (double sweepEnvelope, double* sines) noexcept
{
    auto q = simd::load<simd::Double4> (&phase[0]);
    q += simd::load<simd::Double4> (&turn[0]) * (1.0 + simd::load<simd::Double4> (&bend[0]) * sweepEnvelope) /
         blocks::kRate;
    simd::store (&phase[0], q);
    simd::store (&sines[0], math::sineLanes (q));

    auto p = simd::load<simd::Double2> (&phase[4]);
    p += simd::load<simd::Double2> (&turn[4]) *
         (1.0 + simd::load<simd::Double2> (&bend[4]) * simd::splat<simd::Double2> (sweepEnvelope)) / blocks::kRate;
    simd::store (&phase[4], p);
    simd::store (&sines[4], math::sineLanes (p));
}

void ModeBank::stepEnvelopes (size_t n) noexcept
{
    // As a blocks::Decay from time 0: exact every 32nd sample and whenever n does not follow the last
    // call, one step's factor on the sample before in between.
    if (n == envelopeFollowing && (n & kEnvelopeAnchorMask) != 0)
        for (size_t i = 0; i < 6; ++i) // a fixed count the compiler runs in pairs; unused lanes stay 0
            envelope[i] *= envelopeStep[i];
    else
        for (size_t i = 0; i < soundingCount; ++i)
            envelope[i] = std::exp (-(static_cast<double> (n) / blocks::kRate) / envelopeTau[i]);
    // A call that skips or repeats a sample misses this number and gets the exact exponential.
    envelopeFollowing = n + 1;
}

// Call once per sample: the phases, the band filters and the noise all move on. It also leaves
// behind what rattle() reads.
double ModeBank::modalSum (size_t n, double sweepEnvelope) noexcept
{
    alignas (32) std::array<double, 6> sines;
    if (wide)
        stepQuadAndPair (sweepEnvelope, sines.data());
    else
        stepPairs (sweepEnvelope, sines.data());

    stepEnvelopes (n);
    return sumOf (sines.data(), 1);
}

// Weighs the sines by level and envelope. The stride is 1 for one sample's sines side by side, and
// kRun when each mode has its own row, where it steps from mode to mode at the same sample.
double ModeBank::sumOf (const double* sines, size_t stride) noexcept
{
    if (firstSounds)
    {
        firstFall = envelope[0];
        firstSine = sines[0];
    }
    double sum = 0.0;
    for (size_t i = 0; i < soundingCount; ++i)
    {
        double s = sines[i * stride];
        // The noisy modes draw in turn from one generator. Going mode by mode over a whole run
        // would hand each of them different numbers, so callers loop over samples outside.
        if (noisy[i])
            s = s * sineShare[i] + noiseShare[i] * bands[i].process (noise.bipolar());
        sum += soundingLevel[i] * envelope[i] * s;
    }
    return sum;
}

void ModeBank::runSines (size_t count, const double* sweepEnvelope, double* sines) noexcept
{
    alignas (32) std::array<double, 6> one;
    for (size_t i = 0; i < count; ++i)
    {
        stepPairs (sweepEnvelope[i], one.data());
        for (size_t k = 0; k < soundingCount; ++k)
            sines[k * kRun + i] = one[k];
    }
}

// Each sounding mode's phases over the run, then their sines four at a time; a short last group is
// padded, its spare lanes unread.
KELVO_WIDE_TARGET void ModeBank::runSinesWide (size_t count, const double* sweepEnvelope, double* sines) noexcept
{
    for (size_t k = 0; k < soundingCount; ++k)
    {
        // The steps first, independent of each other, then their running sum.
        double* const row = sines + k * kRun;
        const double modeTurn = turn[k], modeBend = bend[k];
        size_t step = 0;
        for (; step + 4 <= count; step += 4)
            simd::store (row + step, modeTurn * (1.0 + modeBend * simd::load<simd::Double4> (sweepEnvelope + step)) /
                                         blocks::kRate);
        for (; step < count; ++step)
            row[step] = modeTurn * (1.0 + modeBend * sweepEnvelope[step]) / blocks::kRate;
        // The row holds the steps, then the phases, then the sines. The running sum goes one
        // sample at a time because each phase needs the one before.
        double p = phase[k];
        for (size_t i = 0; i < count; ++i)
        {
            p += row[i];
            row[i] = p;
        }
        phase[k] = p;
        size_t i = 0;
        for (; i + 4 <= count; i += 4)
            simd::store (row + i, math::sineLanes (simd::load<simd::Double4> (row + i)));
        if (i < count)
        {
            alignas (32) double last[4] = {};
            std::copy (row + i, row + count, last);
            simd::store (last, math::sineLanes (simd::load<simd::Double4> (last)));
            std::copy (last, last + (count - i), row + i);
        }
    }
}

// Gives what modalSum() followed by rattle() gives for consecutive samples. The work is cut into
// runs of at most kRun, the length of a mode's row in the local buffer.
void ModeBank::modalSums (size_t first, size_t count, const double* sweepEnvelope, double* modal,
                          double* rattles) noexcept
{
    alignas (32) double sines[6 * kRun];
    for (size_t done = 0; done < count;)
    {
        const size_t run = std::min (kRun, count - done);
        if (wide)
            runSinesWide (run, sweepEnvelope + done, sines);
        else
            runSines (run, sweepEnvelope + done, sines);
        for (size_t i = 0; i < run; ++i)
        {
            stepEnvelopes (first + done + i);
            modal[done + i] = sumOf (sines + i, kRun);
            // Taken at once, since the next sumOf() overwrites mode 1's fall and sine.
            rattles[done + i] = rattle();
        }
        done += run;
    }
}

double ModeBank::tonal (double modal, double fade, double burstEnvelope, size_t n) noexcept
{
    // Levels adding up to 2 are halved, while a sum below 1 is not raised.
    double out = modal / std::max (1.0, levels) * fade;
    // The gate blends between the plain sound and one following the bursts: an envelope of 0.2
    // with modeGate 0.5 gives 0.6. The envelope is capped at 1 because overlapping bursts can add
    // up to more.
    if (modeGate > 0.0)
        out *= std::min (1.0, burstEnvelope) * modeGate + (1.0 - modeGate);

    if (metal > 0.0)
    {
        double squares = 0.0;
        for (size_t i = 0; i < 6; ++i)
        {
            metalPhase[i] += metalIncrement[i];
            if (metalPhase[i] >= 1.0 || metalPhase[i] < 0.0) // the floor is 0 otherwise: skip the call
                metalPhase[i] -= std::floor (metalPhase[i]);
            squares += metalPhase[i] < 0.5 ? 1.0 : -1.0;
        }
        // Added after the gate, so the bursts do not shape the metal. The division by 6 keeps the
        // six squares within +-1.
        out += fade * metalFall.at (n) * (metal * squares / 6.0);
    }
    return out;
}

void ModeBank::tonal (size_t first, size_t count, const double* modal, const double* fade, const double* burstEnvelope,
                      double* out) noexcept
{
    double squares[kRun];
    for (size_t done = 0; done < count;)
    {
        const size_t run = std::min (kRun, count - done);
        if (metal > 0.0)
        {
            std::fill (squares, squares + run, 0.0);
            // Going partial by partial is fine here, unlike with the mode noise: each phase stands
            // alone, and sums of +1 and -1 are exact in any order.
            for (size_t k = 0; k < 6; ++k)
            {
                double p = metalPhase[k];
                const double increment = metalIncrement[k];
                for (size_t i = 0; i < run; ++i)
                {
                    p += increment;
                    if (p >= 1.0 || p < 0.0) // the floor is 0 otherwise: skip the call
                        p -= std::floor (p);
                    squares[i] += p < 0.5 ? 1.0 : -1.0;
                }
                metalPhase[k] = p;
            }
        }
        for (size_t i = 0; i < run; ++i)
        {
            const size_t j = done + i;
            double sample = modal[j] / std::max (1.0, levels) * fade[j];
            if (modeGate > 0.0)
                sample *= std::min (1.0, burstEnvelope[j]) * modeGate + (1.0 - modeGate);
            if (metal > 0.0)
                sample += fade[j] * metalFall.at (first + j) * (metal * squares[i] / 6.0);
            out[j] = sample;
        }
        done += run;
    }
}

// A gain swinging around 1 with the size of mode 1's sine: with fall 0.5 and amount 0.4 it runs
// from 0.8 at a zero crossing to 1.2 at a peak. It belongs to the sample last summed, and is 1
// when mode 1 is silent.
double ModeBank::rattle() const noexcept
{
    if (! (rattleAmount > 0.0) || ! (modes[0].level > 0.0))
        return 1.0;
    return 1.0 + firstFall * (2.0 * std::abs (firstSine) - 1.0) * rattleAmount;
}
} // namespace drum::rich
