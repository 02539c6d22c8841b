#include "samples/SpectralTransform.h"
#include "platform/simd/Lanes.h"
#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>
#include <memory>
#include <mutex>
#include "samples/SpectralMath.h"

namespace resynth
{
namespace
{
constexpr int kLargestCachedOrder = 20;

bool isPowerOfTwo (int n) { return n >= 2 && (n & (n - 1)) == 0; }

int orderOf (int n)
{
    int order = 0;
    while ((1 << order) < n)
        ++order;
    return order;
}

// Everything one transform size needs, computed once: the bit-reversal swaps, the forward twiddles of
// every stage laid out one stage after another, and the twiddles e^(-2 pi i k / N) that split a real
// transform of size N from the complex transform of size N / 2.
struct FftPlan
{
    explicit FftPlan (int n) : size (n)
    {
        const int bits = orderOf (n);
        for (int i = 0; i < n; ++i)
        {
            int r = 0;
            for (int b = 0; b < bits; ++b)
                r |= ((i >> b) & 1) << (bits - 1 - b);
            if (i < r)
                swaps.push_back ({ i, r });
        }

        // Stage of length len uses len / 2 twiddles starting at index len / 2 - 1. They are computed
        // directly rather than by repeated multiplication, so no rounding builds up along a stage.
        stageTwiddles.resize ((size_t) n - 1);
        for (int len = 2; len <= n; len <<= 1)
            for (int j = 0; j < len / 2; ++j)
                stageTwiddles[(size_t) (len / 2 - 1 + j)] = std::polar (1.0, -kTwoPi * j / len);

        // Each twiddle also as the two pairs a butterfly multiplies by: (re, re) and (-im, im), for the
        // forward transform and, conjugated, for the inverse.
        for (int dir = 0; dir < 2; ++dir)
        {
            auto& spread = spreadTwiddles[dir];
            spread.resize (4 * stageTwiddles.size());
            for (size_t j = 0; j < stageTwiddles.size(); ++j)
            {
                const double re = stageTwiddles[j].real(),
                             im = dir == 0 ? stageTwiddles[j].imag() : -stageTwiddles[j].imag();
                spread[4 * j] = re;
                spread[4 * j + 1] = re;
                spread[4 * j + 2] = -im;
                spread[4 * j + 3] = im;
            }
        }

        realTwiddles.resize ((size_t) n / 2 + 1);
        for (int k = 0; k <= n / 2; ++k)
            realTwiddles[(size_t) k] = std::polar (1.0, -kTwoPi * k / n);
    }

    int size;
    std::vector<std::array<int, 2>> swaps;
    std::vector<std::complex<double>> stageTwiddles;
    std::vector<double> spreadTwiddles[2]; // forward, inverse
    std::vector<std::complex<double>> realTwiddles;
};

const FftPlan& planFor (int n)
{
    static std::array<std::once_flag, kLargestCachedOrder + 1> once;
    static std::array<std::unique_ptr<FftPlan>, kLargestCachedOrder + 1> plans;
    const int order = orderOf (n);
    std::call_once (once[(size_t) order], [n, order] { plans[(size_t) order] = std::make_unique<FftPlan> (n); });
    return *plans[(size_t) order];
}

// One complex value as a pair of lanes (real, imaginary), so that a butterfly's additions and products
// work on both parts at once where the compiler offers two-lane vectors; the arithmetic, and so every
// rounding, is the same as part by part.
using Lanes = simd::Double2;
inline Lanes swapped (Lanes v) { return simd::shuffle<1, 0> (v, v); }

inline Lanes load (const double* p)
{
    Lanes v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

inline void store (double* p, Lanes v) { std::memcpy (p, &v, sizeof (v)); }

// w z with w given as its pairs (re, re) and (-im, im): (re zr - im zi, re zi + im zr).
inline Lanes turn (Lanes z, Lanes wReal, Lanes wImag) { return wReal * z + wImag * swapped (z); }

// The butterflies work on interleaved real and imaginary parts directly: the library's complex product
// checks for infinities on every call, which would dominate the transform. Radix-2 stages are taken two at
// a time: the second stage's twiddle for the odd quarter is the first one's turned by a quarter circle,
// so four points go through both stages with three complex products and one pass over memory. With an
// odd number of stages the last one runs alone.
template <bool inverse>
void transform (double* d, const FftPlan& plan)
{
    const int n = plan.size;
    for (const auto& s : plan.swaps)
    {
        std::swap (d[2 * s[0]], d[2 * s[1]]);
        std::swap (d[2 * s[0] + 1], d[2 * s[1] + 1]);
    }

    int half = 1;
    if (n >= 4)
    {
        // The first two stages together; their twiddles are 1 and the quarter turn.
        for (int s = 0; s < n; s += 4)
        {
            double* p = d + 2 * s;
            const double b0r = p[0] + p[2], b0i = p[1] + p[3];
            const double b1r = p[0] - p[2], b1i = p[1] - p[3];
            const double b2r = p[4] + p[6], b2i = p[5] + p[7];
            const double b3r = p[4] - p[6], b3i = p[5] - p[7];
            const double xr = inverse ? -b3i : b3i;
            const double xi = inverse ? b3r : -b3r;
            p[0] = b0r + b2r;
            p[1] = b0i + b2i;
            p[4] = b0r - b2r;
            p[5] = b0i - b2i;
            p[2] = b1r + xr;
            p[3] = b1i + xi;
            p[6] = b1r - xr;
            p[7] = b1i - xi;
        }
        half = 4;
    }

    // The quarter turn, -i forward and +i inverse: (zi, -zr) or (-zi, zr).
    const double signs[2] = { inverse ? -1.0 : 1.0, inverse ? 1.0 : -1.0 };
    const Lanes quarterSign = load (signs);
    const double* spread = plan.spreadTwiddles[inverse ? 1 : 0].data();

    for (; 4 * half <= n; half <<= 2)
    {
        const double* first = spread + 4 * (half - 1);      // W(2 half)^j
        const double* second = spread + 4 * (2 * half - 1); // W(4 half)^j
        for (int s = 0; s < n; s += 4 * half)
        {
            double* p0 = d + 2 * s;
            double* p1 = p0 + 2 * half;
            double* p2 = p1 + 2 * half;
            double* p3 = p2 + 2 * half;
            for (int j = 0; j < half; ++j)
            {
                const Lanes w1r = load (first + 4 * j), w1i = load (first + 4 * j + 2);
                const Lanes w2r = load (second + 4 * j), w2i = load (second + 4 * j + 2);
                const Lanes a0 = load (p0 + 2 * j), a1 = load (p1 + 2 * j);
                const Lanes a2 = load (p2 + 2 * j), a3 = load (p3 + 2 * j);

                const Lanes t = turn (a1, w1r, w1i);
                const Lanes b0 = a0 + t, b1 = a0 - t;
                const Lanes u = turn (a3, w1r, w1i);
                const Lanes b2 = a2 + u, b3 = a2 - u;
                const Lanes v = turn (b2, w2r, w2i);
                const Lanes x = swapped (turn (b3, w2r, w2i)) * quarterSign;

                store (p0 + 2 * j, b0 + v);
                store (p2 + 2 * j, b0 - v);
                store (p1 + 2 * j, b1 + x);
                store (p3 + 2 * j, b1 - x);
            }
        }
    }

    if (half < n)
    {
        // An odd number of stages: the last one alone.
        const double* last = spread + 4 * (half - 1); // W(n)^j
        double* p0 = d;
        double* p1 = d + 2 * half;
        for (int j = 0; j < half; ++j)
        {
            const Lanes a0 = load (p0 + 2 * j);
            const Lanes t = turn (load (p1 + 2 * j), load (last + 4 * j), load (last + 4 * j + 2));
            store (p0 + 2 * j, a0 + t);
            store (p1 + 2 * j, a0 - t);
        }
    }

    if (inverse)
    {
        const double scale = 1.0 / n;
        for (int i = 0; i < 2 * n; ++i)
            d[i] *= scale;
    }
}

void transform (double* d, const FftPlan& plan, bool inverse)
{
    if (inverse)
        transform<true> (d, plan);
    else
        transform<false> (d, plan);
}

void transformAnySize (double* data, int size, bool inverse)
{
    if (! isPowerOfTwo (size))
        return;
    if (orderOf (size) <= kLargestCachedOrder)
        transform (data, planFor (size), inverse);
    else
        transform (data, FftPlan (size), inverse);
}
} // namespace

void fft (std::complex<double>* data, int size, bool inverse)
{
    transformAnySize (reinterpret_cast<double*> (data), size, inverse);
}

void fft (Spectrum& data, bool inverse) { fft (data.data(), (int) data.size(), inverse); }

// A real transform of size N is one complex transform of size m = N / 2 over z[j] = x[2j] + i x[2j + 1]:
// its spectrum Z holds the spectra of the even samples, E[k] = (Z[k] + conj Z[m - k]) / 2, and of the odd
// samples, O[k] = (Z[k] - conj Z[m - k]) / 2i, and X[k] = E[k] + w^k O[k] with w = e^(-2 pi i / N). Bins k
// and m - k are worked out together: E and O at m - k are the conjugates of those at k, w^(m - k) = -conj w^k.

namespace
{
// realForward on an interleaved buffer of size / 2 + 1 complex values whose first size doubles hold the
// samples.
void realForwardInPlace (double* z, int size)
{
    const int m = size / 2;
    transformAnySize (z, m, false);
    const auto& tw = planFor (size).realTwiddles;
    z[2 * m] = z[0];
    z[2 * m + 1] = z[1];
    for (int k = 0; k <= m / 2; ++k)
    {
        const double zkr = z[2 * k], zki = z[2 * k + 1];
        const double zmr = z[2 * (m - k)], zmi = z[2 * (m - k) + 1];
        const double er = 0.5 * (zkr + zmr), ei = 0.5 * (zki - zmi);
        const double orr = 0.5 * (zki + zmi), oi = -0.5 * (zkr - zmr);
        const double wr = tw[(size_t) k].real(), wi = tw[(size_t) k].imag();
        const double tr = wr * orr - wi * oi, ti = wr * oi + wi * orr;
        z[2 * (m - k)] = er - tr;
        z[2 * (m - k) + 1] = ti - ei;
        z[2 * k] = er + tr;
        z[2 * k + 1] = ei + ti;
    }
}
} // namespace

void realForward (const double* samples, int size, std::complex<double>* half)
{
    auto* z = reinterpret_cast<double*> (half);
    std::copy (samples, samples + size, z);
    realForwardInPlace (z, size);
}

void realInverse (const std::complex<double>* half, int size, double* samples)
{
    // The inverse runs the split backwards: E[k] = (X[k] + conj X[m - k]) / 2,
    // O[k] = (X[k] - conj X[m - k]) conj(w^k) / 2, Z[k] = E[k] + i O[k], then z = inverse of Z.
    const int m = size / 2;
    const auto& tw = planFor (size).realTwiddles;
    const auto* x = reinterpret_cast<const double*> (half);
    double* z = samples;

    for (int k = 0; k <= m / 2; ++k)
    {
        const double xkr = x[2 * k], xki = (k == 0) ? 0.0 : x[2 * k + 1];
        const double xmr = x[2 * (m - k)], xmi = (k == 0) ? 0.0 : x[2 * (m - k) + 1];
        const double er = 0.5 * (xkr + xmr), ei = 0.5 * (xki - xmi);
        const double dr = 0.5 * (xkr - xmr), di = 0.5 * (xki + xmi);
        const double wr = tw[(size_t) k].real(), wi = -tw[(size_t) k].imag();
        const double orr = dr * wr - di * wi, oi = dr * wi + di * wr;
        // Z[k] = E + i O; Z[m - k] = conj E + i conj O.
        z[2 * k] = er - oi;
        z[2 * k + 1] = ei + orr;
        if (k != 0 && 2 * k != m)
        {
            z[2 * (m - k)] = er + oi;
            z[2 * (m - k) + 1] = orr - ei;
        }
    }
    transformAnySize (z, m, true);
}

// With s[k] = (a[k] + a[N - k]) / 2 and d[k] = a[k] - a[N - k], the real transform Y of y[k] = s[k] -
// sin(pi k / N) d[k] (k = 0..N - 1) gives the even outputs directly, out[2m] = 2 Re Y[m], and the odd ones
// by a running difference, out[2m + 1] = out[2m - 1] - 2 Im Y[m], starting from out[1] summed directly.
void evenTransform (const double* a, int n, int inputs, double* out, int outputs, std::vector<double>& scratch)
{
    const auto& angles = planFor (2 * n).realTwiddles; // e^(-i pi k / N) for k = 0..N
    scratch.resize ((size_t) n + 2);
    double* y = scratch.data();
    inputs = std::clamp (inputs, 1, n + 1);
    outputs = std::clamp (outputs, 0, n + 1);

    const double last = inputs > n ? a[n] : 0.0;
    y[0] = 0.5 * (a[0] + last);
    double first = a[0] - last;
    if (2 * inputs <= n)
    {
        // Only the first and last inputs - 1 of y[1..N - 1] can be non-zero.
        std::fill (y + 1, y + n, 0.0);
        for (int k = 1; k < inputs; ++k)
        {
            const double c = angles[(size_t) k].real(), sn = -angles[(size_t) k].imag();
            const double mirrored = -angles[(size_t) (n - k)].imag();
            y[k] = 0.5 * a[k] - sn * a[k];
            y[n - k] = 0.5 * a[k] + mirrored * a[k];
            first += 2.0 * a[k] * c;
        }
    }
    else
    {
        for (int k = 1; k < n; ++k)
        {
            const double ak = k < inputs ? a[k] : 0.0, bk = n - k < inputs ? a[n - k] : 0.0;
            const double c = angles[(size_t) k].real(), sn = -angles[(size_t) k].imag();
            y[k] = 0.5 * (ak + bk) - sn * (ak - bk);
            first += 2.0 * ak * c;
        }
    }

    realForwardInPlace (y, n);
    const double* bins = y; // interleaved half spectrum
    double odd = first;
    for (int k = 0; k < outputs; ++k)
    {
        if ((k & 1) == 0)
            out[k] = 2.0 * bins[k];
        else
        {
            if (k > 1)
                odd -= 2.0 * bins[k]; // Im Y[(k - 1) / 2], interleaved at index k
            out[k] = odd;
        }
    }
}
} // namespace resynth
