/*
 * Finds attacks coarsely first and then exactly. Spectral flux, one value per hop of 256 samples,
 * proposes frames that stand out from their neighbours; the waveform around each such frame then
 * gives the sample position. A candidate is kept only if the energy envelope of the full signal or
 * of its high band rises sharply there. The high band is what remains after subtracting a
 * low-passed copy. Candidates are visited in time order, and each accepted one limits how soon the
 * next may follow. A last step makes sure the beginning of the sound is covered.
 */
#include "samples/OnsetDetector.h"
#include <algorithm>
#include <cmath>
#include "samples/SpectralMath.h"
#include "samples/SpectralTransform.h"
#include "samples/SpectralWindows.h"

namespace resynth
{
namespace
{
constexpr int kFluxSize = 1024;
constexpr int kFluxHop = 256;
constexpr int kFluxBins = kFluxSize / 2;

constexpr double kEnvSeconds = 0.005;
constexpr double kMinGapSeconds = 0.05;
constexpr double kPreRollSeconds = 0.002;
constexpr double kLookBackSeconds = 0.02;
constexpr double kGuardSeconds = 0.003;
constexpr double kLookAheadSeconds = 0.015;
constexpr double kFirstSlackSeconds = 0.03;

constexpr double kHighBandHz = 2500.0;
constexpr double kRiseDb = 12.0;
constexpr double kTiny = 0.000000000001;

int samplesOf (double seconds, double sampleRate) { return (int) (seconds * sampleRate); }

// Spectral flux per hop, normalised to its largest value; empty when there is no flux at all.
std::vector<double> spectralFlux (const float* mono, int length)
{
    // Frames start at every hop up to and including length / 256. When length is a multiple of 256
    // the last one starts at the very end, has no samples available and is all zeros.
    const int last = length / kFluxHop;
    const auto window = hannWindow (kFluxSize);
    std::vector<double> frame ((size_t) kFluxSize);
    std::vector<std::complex<double>> spectrum ((size_t) kFluxBins + 1);
    std::vector<double> prev ((size_t) kFluxBins + 1, 0.0);
    std::vector<double> flux ((size_t) last + 1, 0.0);

    for (int k = 0; k <= last; ++k)
    {
        const int start = k * kFluxHop;
        const int available = std::min (kFluxSize, length - start);
        for (int j = 0; j < kFluxSize; ++j)
            frame[(size_t) j] = j < available ? (double) mono[start + j] * window[(size_t) j] : 0.0;
        realForward (frame.data(), kFluxSize, spectrum.data());

        double sum = 0.0;
        // Bin 0 is left out, so a constant offset adds nothing to the flux.
        for (int b = 1; b <= kFluxBins; ++b)
        {
            const auto x = spectrum[(size_t) b];
            const double m = std::log (1.0 + 10.0 * std::sqrt (x.real() * x.real() + x.imag() * x.imag()));
            // Only bins that grow count, so a decaying sound gives no flux. The first frame is
            // compared with zeros, which lets a sound starting at sample 0 register.
            sum += std::max (0.0, m - prev[(size_t) b]);
            prev[(size_t) b] = m;
        }
        flux[(size_t) k] = sum;
    }

    const double largest = *std::max_element (flux.begin(), flux.end());
    if (! (largest > 0.0))
        return {};
    for (auto& f : flux)
        f /= largest;
    return flux;
}

// Zero-phase two-pole low-pass at 2500 Hz (run forward, then backward with fresh state).
std::vector<double> lowBand (const float* mono, int length, double sampleRate)
{
    const double w = 2.0 * kPi * kHighBandHz / sampleRate;
    const double a = std::sin (w) / std::sqrt (2.0);
    const double cw = std::cos (w);
    const double b0 = (1.0 - cw) / 2.0 / (1.0 + a);
    const double b1 = (1.0 - cw) / (1.0 + a);
    const double b2 = b0;
    // a1 and a2 already carry the sign that lets the recursion add them. The coefficients give
    // unity gain at zero frequency, which the later subtraction relies on.
    const double a1 = 2.0 * cw / (1.0 + a);
    const double a2 = -(1.0 - a) / (1.0 + a);

    std::vector<double> y ((size_t) length);
    for (int i = 0; i < length; ++i)
        y[(size_t) i] = (double) mono[i];

    // Filters in place: each input is read into x0 before its slot is overwritten, and the history
    // lives in the four locals.
    auto run = [&] (auto begin, auto end)
    {
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        for (auto it = begin; it != end; ++it)
        {
            const double x0 = *it;
            const double out = b0 * x0 + b1 * x1 + b2 * x2 + a1 * y1 + a2 * y2;
            x2 = x1;
            x1 = x0;
            y2 = y1;
            y1 = out;
            *it = out;
        }
    };
    run (y.begin(), y.end());
    run (y.rbegin(), y.rend());
    return y;
}

// Energy rise test: mean energy over 20 ms up to 3 ms before the onset against the largest energy in
// the 15 ms after it.
bool risesEnough (const std::vector<double>& e, int onset, int length, int lookBack, int guard, int lookAhead)
{
    const int a = std::max (onset - lookBack, 0);
    const int b = onset - guard;
    const int c = std::min (onset + lookAhead, length);

    double before = kTiny;
    // An onset within the guard distance of the start has nothing before it to average. The level
    // before then stays at kTiny, so nearly any sound passes as a rise.
    if (b > a)
    {
        double sum = 0.0;
        for (int i = a; i < b; ++i)
            sum += e[(size_t) i];
        before = sum / (b - a) + kTiny;
    }
    double after = kTiny;
    if (onset < c)
        after = *std::max_element (e.begin() + onset, e.begin() + c) + kTiny;
    // 12 dB is a power ratio of about 15.8: a mean of 0.001 before needs a maximum of about 0.0158
    // after. With silence on both sides the kTiny terms give 0 dB, which fails.
    return 10.0 * std::log10 (after / before) >= kRiseDb;
}
} // namespace

std::vector<int> detectOnsets (const float* mono, int length, double sampleRate)
{
    if (length <= 0)
        return {};
    const auto flux = spectralFlux (mono, length);
    if (flux.empty())
        return {};

    const int envWindow = samplesOf (kEnvSeconds, sampleRate);
    const int minGap = samplesOf (kMinGapSeconds, sampleRate);
    // The gap in whole hops, rounded down: at 48 kHz 2400 / 256 gives 9. It is a coarse early
    // test; the exact gap in samples is checked once the attack is located.
    const int minGapFrames = (int) (kMinGapSeconds * sampleRate / kFluxHop);
    const int preRoll = samplesOf (kPreRollSeconds, sampleRate);
    const int lookBack = samplesOf (kLookBackSeconds, sampleRate);
    const int guard = samplesOf (kGuardSeconds, sampleRate);
    const int lookAhead = samplesOf (kLookAheadSeconds, sampleRate);
    const int firstSlack = samplesOf (kFirstSlackSeconds, sampleRate);

    const std::vector<float> signal (mono, mono + length);
    const auto env = powerEnvelope (signal, envWindow);
    const auto low = lowBand (mono, length, sampleRate);
    std::vector<float> hf ((size_t) length);
    // Subtracting works only because the low band is not delayed against the input; a phase shift
    // would leave low frequencies behind in the difference.
    for (int i = 0; i < length; ++i)
        hf[(size_t) i] = mono[i] - (float) low[(size_t) i];
    const auto hfEnv = powerEnvelope (hf, envWindow);

    float peak = 0.0f;
    for (int i = 0; i < length; ++i)
        peak = std::max (peak, std::abs (mono[i]));
    const float threshold = 0.02f * peak;

    std::vector<int> onsets;
    // Far enough back that the first candidate passes the gap test.
    int lastFrame = -100000;
    const int last = length / kFluxHop;
    for (int k = 0; k <= last; ++k)
    {
        const int m0 = std::max (k - 8, 0), m1 = std::min (k + 8, last);
        double mean = 0.0;
        for (int j = m0; j <= m1; ++j)
            mean += flux[(size_t) j];
        mean /= (m1 - m0 + 1);

        bool isMax = true;
        // Ties are allowed, so equal neighbouring frames can each count as a maximum.
        for (int j = std::max (k - 3, 0); j <= std::min (k + 3, last) && isMax; ++j)
            isMax = flux[(size_t) j] <= flux[(size_t) k];
        // The bar follows the local mean over up to 17 frames: a mean of 0.1 demands a flux of
        // 0.23. The fixed part keeps tiny ripples in quiet stretches from qualifying.
        if (! isMax || flux[(size_t) k] < 1.5 * mean + 0.08 || k - lastFrame < minGapFrames)
            continue;

        // The search begins one hop before the frame and runs to the end of its window.
        const int s0 = std::max (k * kFluxHop - kFluxHop, 0);
        const int s1 = std::min (k * kFluxHop + kFluxSize, length);
        float local = 0.0f;
        for (int i = s0; i < s1; ++i)
            local = std::max (local, std::abs (mono[i]));
        if (threshold > local)
            continue;

        // The attack is the first sample above 30 % of the local peak, not the peak itself, which
        // may come well after the sound begins.
        int attack = s0;
        for (int i = s0; i < s1; ++i)
            if (std::abs (mono[i]) > 0.3f * local)
            {
                attack = i;
                break;
            }
        const int onset = std::max (attack - preRoll, 0);
        // Search ranges of different frames can overlap and lead to nearby or even earlier
        // attacks. This test also keeps the list ascending.
        if (! onsets.empty() && onset - onsets.back() < minGap)
            continue;

        if (! risesEnough (env, onset, length, lookBack, guard, lookAhead) &&
            ! risesEnough (hfEnv, onset, length, lookBack, guard, lookAhead))
            continue;

        onsets.push_back (onset);
        // Moved only on acceptance, so a rejected candidate does not block the frames after it.
        lastFrame = k;
    }

    int first = length;
    for (int i = 0; i < length; ++i)
        if (std::abs (mono[i]) >= 0.01f * peak)
        {
            first = i;
            break;
        }
    first = std::max (first - preRoll, 0);
    // With no onsets the sound's start becomes the only one. Otherwise it is added only if it lies
    // clearly ahead, more than 1440 samples at 48 kHz, so inserting at the front keeps the order.
    if (onsets.empty() || onsets.front() - first > firstSlack)
        onsets.insert (onsets.begin(), first);
    return onsets;
}
} // namespace resynth
