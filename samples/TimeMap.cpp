/*
 * Decides how a duration change is spread over a signal and builds the map between input and
 * output time. elasticWeights gives steady sound a high weight, lowers it where level or spectral
 * shape changes, and zeroes it around onsets. buildTimeMap takes weights of this kind and finds
 * one level per segment between onsets, so that the rates 1 + level * weight add up to the
 * segment's stretched length. The rates are then summed into outPos, and inPos is its inverse,
 * sampled at whole output positions. inputAt reads that inverse and extends it past the end.
 */
#include "samples/TimeMap.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include "samples/SpectralMath.h"
#include "samples/SpectralTransform.h"
#include "samples/SpectralWindows.h"

namespace resynth
{
namespace
{
constexpr int kElasticSize = 2048;
constexpr int kElasticHop = 128;
constexpr int kElasticBins = kElasticSize / 2; // bins 1..1024 are compared

constexpr double kSilentBelowDb = 50.0; // both ends this far under the loudest frame: half strength
constexpr double kSilentWeight = 0.5;
constexpr double kRiseDbPer10Ms = 3.0; // a rise of 3 dB and a fall of 12 dB per 10 ms count the same
constexpr double kFallDbPer10Ms = 12.0;
constexpr double kChangeScale = 0.02;
constexpr double kSmoothMs = 9.0;

constexpr double kHoldBeforeSeconds = 0.001;
constexpr double kHoldAfterSeconds = 0.006;
constexpr double kReturnSeconds = 0.01;

constexpr double kLeastWeight = 0.02;
// Being positive, this floor keeps outPos rising even where a negative level would stop or reverse
// time, so the map can be inverted.
constexpr double kLeastRate = 0.05;
constexpr double kSearchLimit = 10000000.0;
constexpr int kBisectionSteps = 60;

// One analysis frame of the elastic measure: its level and its spectrum smoothed over 6 % of each bin's
// index, with the smoothed spectrum's energy.
struct ElasticFrame
{
    double db = 0.0;
    std::vector<double> smooth = std::vector<double> ((size_t) kElasticBins + 1, 0.0);
    double energy = 0.0;
};

// The buffers must already have their full sizes. Everything in frame except smooth[0], which
// stays 0, is overwritten, so a ring slot can be reused without clearing.
void analyseElasticFrame (const float* mono, int length, int centre, const std::vector<double>& window,
                          std::vector<double>& samples, std::vector<std::complex<double>>& spectrum,
                          std::vector<double>& prefix, ElasticFrame& frame)
{
    const int start = centre - kElasticSize / 2;
    for (int j = 0; j < kElasticSize; ++j)
    {
        const int n = start + j;
        samples[(size_t) j] = (n >= 0 && n < length) ? (double) mono[n] * window[(size_t) j] : 0.0;
    }
    realForward (samples.data(), kElasticSize, spectrum.data());

    double total = 0.0;
    prefix[0] = 0.0;
    for (int k = 0; k <= kElasticBins; ++k)
    {
        const auto x = spectrum[(size_t) k];
        // An infinite part counts as infinite power even beside a NaN, where the sum of squares
        // would give NaN.
        const double p = (std::isinf (x.real()) || std::isinf (x.imag())) ? HUGE_VAL
                                                                          : x.real() * x.real() + x.imag() * x.imag();
        total += p;
        if (k >= 1)
            prefix[(size_t) k] = prefix[(size_t) k - 1] + p; // prefix[k] = P[1] + ... + P[k]
    }
    // The small addend keeps the logarithm finite: a frame of zeros comes out at -200 dB.
    frame.db = 10.0 * std::log10 (total + 0.00000000000000000001);

    frame.energy = 0.0;
    for (int k = 1; k <= kElasticBins; ++k)
    {
        // Root mean square over k - w..k + w, cut off at the ends. Bin 110 has w = 6 and averages
        // bins 104..116; low bins still reach one neighbour each side.
        const int w = std::max ((int) (0.06 * k), 1);
        const int lo = std::max (k - w, 1);
        const int hi = std::min (k + w, kElasticBins);
        const double s = std::sqrt ((prefix[(size_t) hi] - prefix[(size_t) lo - 1]) / (hi - lo + 1));
        frame.smooth[(size_t) k] = s;
        frame.energy += s * s;
    }
}

double dotOf (const ElasticFrame& a, const ElasticFrame& b)
{
    double dot = 0.0;
    for (int k = 1; k <= kElasticBins; ++k)
        dot += a.smooth[(size_t) k] * b.smooth[(size_t) k];
    return dot;
}
} // namespace

double TimeMap::inputAt (int o) const
{
    const int outLen = outLength();
    // Positions before the start read the first entry. Past the table the last input sample's rate
    // carries on: with outPos 0, 1.5, 3, 4.5, output 6 maps to 2 + (6 - 3) / 1.5 = 4.
    if (o <= outLen || outPos.size() < 2)
        return inPos[(size_t) std::clamp (o, 0, outLen)];
    const size_t n = outPos.size() - 2; // the last input sample
    return (double) n + (o - outPos[n]) / std::max (outPos[n + 1] - outPos[n], 1e-9);
}

std::vector<double> elasticWeights (const float* mono, int length, const std::vector<int>& onsets, double sampleRate)
{
    const int last = length / kElasticHop;
    const auto window = hannWindow (kElasticSize);
    std::vector<double> samples ((size_t) kElasticSize);
    std::vector<std::complex<double>> spectrum ((size_t) kElasticBins + 1);
    std::vector<double> prefix ((size_t) kElasticBins + 1);

    // Frame b compares frames max(b - 2, 0) and min(b + 2, last); a ring of the five most recent frames
    // is enough to form every pair as soon as its later frame is analysed.
    std::array<ElasticFrame, 5> ring;
    std::vector<double> db ((size_t) last + 1), dots ((size_t) last + 1), energy ((size_t) last + 1);
    std::vector<double> partnerEnergy ((size_t) last + 1);
    auto settle = [&] (int b)
    {
        const int i0 = std::max (b - 2, 0), i1 = std::min (b + 2, last);
        const auto& f0 = ring[(size_t) (i0 % 5)];
        const auto& f1 = ring[(size_t) (i1 % 5)];
        dots[(size_t) b] = dotOf (f0, f1);
        energy[(size_t) b] = f0.energy;
        partnerEnergy[(size_t) b] = f1.energy;
    };
    for (int f = 0; f <= last; ++f)
    {
        auto& frame = ring[(size_t) (f % 5)];
        analyseElasticFrame (mono, length, f * kElasticHop, window, samples, spectrum, prefix, frame);
        db[(size_t) f] = frame.db;
        // Frame f is the later partner of f - 2, and the earlier one, f - 4, is not overwritten
        // until f + 1 is analysed.
        if (f - 2 >= 0)
            settle (f - 2);
    }
    // The last two frames have no frame two ahead, so they are settled here against the last one,
    // still in the ring.
    for (int b = std::max (last - 1, 0); b <= last; ++b)
        settle (b);

    const double maxDb = *std::max_element (db.begin(), db.end());
    const double hopMs = kElasticHop * 1000.0 / sampleRate;
    std::vector<double> v ((size_t) last + 1, 1.0);
    for (int b = 0; b <= last; ++b)
    {
        const int i0 = std::max (b - 2, 0), i1 = std::min (b + 2, last);
        // With a single frame there is nothing to compare; the weight stays 1 and the divisions by
        // i1 - i0 are avoided.
        if (i0 == i1)
            continue;
        if (maxDb - kSilentBelowDb > std::max (db[(size_t) i0], db[(size_t) i1]))
        {
            v[(size_t) b] = kSilentWeight;
            continue;
        }
        // Level change in dB per 10 ms, then scaled so that 1 means a notable rise or fall. A
        // scaled slope of 1 with no spectral change gives a weight of 1 / 2.
        double slope = (db[(size_t) i1] - db[(size_t) i0]) / (hopMs * (i1 - i0)) * 10.0;
        slope = slope > 0.0 ? slope / kRiseDbPer10Ms : slope / -kFallDbPer10Ms;
        // Cosine similarity: a pure gain change leaves it near 1, so loudness is judged by the
        // slope alone. The addend avoids 0 / 0 for empty spectra.
        const double similarity = dots[(size_t) b] / std::sqrt (energy[(size_t) b] * partnerEnergy[(size_t) b] + 1e-30);
        // The factor 4 / (i1 - i0) brings the shorter spans at the ends to the usual four hops.
        // Over four hops a similarity of 0.98 gives change 1.
        const double change = (1.0 - similarity) * 4.0 / (i1 - i0) / kChangeScale;
        v[(size_t) b] = 1.0 / (slope * slope + change * change + 1.0);
    }

    // At 48000 Hz a hop is 2.67 ms, so r = 3 and the mean covers seven frames.
    const int r = std::max (nearest (kSmoothMs / hopMs), 1);
    std::vector<double> sv ((size_t) last + 1);
    for (int b = 0; b <= last; ++b)
    {
        const int lo = std::max (b - r, 0), hi = std::min (b + r, last);
        double sum = 0.0;
        for (int j = lo; j <= hi; ++j)
            sum += v[(size_t) j];
        sv[(size_t) b] = sum / (hi - lo + 1);
    }

    std::vector<double> weight ((size_t) length);
    for (int n = 0; n < length; ++n)
    {
        const double x = (double) n / kElasticHop;
        const int i = std::min ((int) x, last);
        weight[(size_t) n] = sv[(size_t) i] + (x - i) * (sv[(size_t) std::min (i + 1, last)] - sv[(size_t) i]);
    }

    const double holdAfter = kHoldAfterSeconds * sampleRate;
    const double returnSpan = kReturnSeconds * sampleRate;
    for (const int o : onsets)
    {
        const int from = std::max (o - (int) (kHoldBeforeSeconds * sampleRate), 0);
        const int to = std::min (o + (int) (holdAfter + returnSpan), length);
        for (int n = from; n < to; ++n)
        {
            const int t = n - o;
            // At 48000 Hz the weight is 0 up to 288 samples after the onset, then ramps back over
            // 480: at t = 528 it is halved. Where onsets lie close together their ramps multiply.
            weight[(size_t) n] = t < holdAfter ? 0.0 : weight[(size_t) n] * (t - holdAfter) / returnSpan;
        }
    }
    return weight;
}

TimeMap buildTimeMap (const std::vector<double>& weights, const std::vector<int>& onsets, double stretch, int length)
{
    std::vector<double> w ((size_t) length);
    // Lifting small positive weights limits how large a level a segment needs. Zeros stay zero, so
    // held samples keep rate 1 at any level.
    for (int n = 0; n < length; ++n)
        w[(size_t) n] = weights[(size_t) n] > 0.0 ? std::max (weights[(size_t) n], kLeastWeight) : weights[(size_t) n];

    std::vector<double> rate ((size_t) length, stretch);

    std::vector<int> bounds { 0 };
    for (const int o : onsets)
        if (o > 0 && o < length)
            bounds.push_back (o);
    bounds.push_back (length);

    // Each segment meets its own target, so onsets land at their stretched positions and errors do
    // not carry over. Repeated onsets give empty segments, which are skipped.
    for (size_t s = 0; s + 1 < bounds.size(); ++s)
    {
        const int a = bounds[s], b = bounds[s + 1];
        if (a >= b)
            continue;
        const double target = (b - a) * stretch;
        // With weights of at least 0 this never falls as level rises, which the bracketing and
        // bisection below depend on.
        auto durationAt = [&] (double level)
        {
            double sum = 0.0;
            for (int n = a; n < b; ++n)
                sum += std::max (1.0 + level * w[(size_t) n], kLeastRate);
            return sum;
        };

        double lo, hi;
        if (stretch >= 1.0)
        {
            lo = 0.0;
            hi = 1.0;
            // Doubles until the target is bracketed. With stretch 2 and half the weights 0, half
            // 1, hi goes to 2: the elastic half runs at rate 3. The limit ends the search when all
            // weights are 0.
            while (hi < kSearchLimit && target > durationAt (hi))
                hi *= 2.0;
        }
        else
        {
            hi = 0.0;
            lo = -1.0;
            while (lo > -kSearchLimit && target < durationAt (lo))
                lo *= 2.0;
        }
        for (int step = 0; step < kBisectionSteps; ++step)
        {
            const double mid = (lo + hi) / 2.0;
            if (target > durationAt (mid))
                lo = mid;
            else
                hi = mid;
        }

        const double level = (lo + hi) / 2.0;
        double total = 0.0;
        for (int n = a; n < b; ++n)
        {
            rate[(size_t) n] = std::max (1.0 + level * w[(size_t) n], kLeastRate);
            total += rate[(size_t) n];
        }
        // No level can reach the target if all weights are 0 or the rate floor is in the way;
        // beyond one sample of error the segment is stretched evenly instead.
        if (std::abs (total - target) > 1.0)
            std::fill (rate.begin() + a, rate.begin() + b, stretch);
    }

    TimeMap map;
    map.outPos.resize ((size_t) length + 1);
    map.outPos[0] = 0.0;
    for (int n = 0; n < length; ++n)
        map.outPos[(size_t) n + 1] = map.outPos[(size_t) n] + rate[(size_t) n];

    // Rounded up, so the last output position may lie past the end of the input, where the last
    // sample's rate is extended.
    const int outLen = (int) std::ceil (map.outPos[(size_t) length]);
    map.inPos.resize ((size_t) outLen + 1);
    int n = 0;
    for (int o = 0; o <= outLen; ++o)
    {
        // o only grows, so n never has to go back and one sweep inverts the whole map. It stops at
        // length - 1 because outPos[n + 1] is read below.
        while (n < length - 1 && o >= map.outPos[(size_t) n + 1])
            ++n;
        // With outPos 0, 1.5, 3, output 2 falls in sample 1 and maps to 1 + 0.5 / 1.5 = 1.33.
        map.inPos[(size_t) o] = n + (o - map.outPos[(size_t) n]) /
                                        std::max (map.outPos[(size_t) n + 1] - map.outPos[(size_t) n], 1e-9);
    }

    // Cuts are input positions; an onset at 0 is left out, as it has nothing before it.
    for (const int o : onsets)
        if (o > 0)
            map.cuts.push_back ((double) o);
    return map;
}
} // namespace resynth
