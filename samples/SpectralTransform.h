#pragma once
#include <complex>
#include <vector>

// The resynthesis works in double precision throughout, so it carries its own radix-2 transform rather
// than the framework's single-precision one.
namespace resynth
{
using Spectrum = std::vector<std::complex<double>>;

// In-place discrete Fourier transform of a power-of-two size. Forward: X[k] = sum x[n] e^(-2 pi i k n / N).
// Inverse: x[n] = (1 / N) sum X[k] e^(+2 pi i k n / N). A size below 2 (or not a power of two) is left as it is.
void fft (Spectrum& data, bool inverse);
void fft (std::complex<double>* data, int size, bool inverse);

// Forward transform of size real samples (size a power of two, at least 4), done as one complex transform
// of half the size. Writes the half spectrum, size / 2 + 1 bins, into half.
void realForward (const double* samples, int size, std::complex<double>* half);

// Inverse of realForward: from the half spectrum (size / 2 + 1 bins of a Hermitian spectrum; the imaginary
// parts of the first and last bin are ignored) writes the size real samples, scaled by 1 / size.
void realInverse (const std::complex<double>* half, int size, double* samples);

// Transform of a real sequence of period 2N that is even (x[2N - k] = x[k]), given by its first N + 1
// values a[0..N] (N a power of two, 4 to 2^19): out[k] = a[0] + (-1)^k a[N] + 2 sum_{n=1}^{N-1} a[n]
// cos(pi n k / N). That is the forward transform of the whole sequence, which is real and even again;
// divided by 2N it is the inverse. Costs one complex transform of N / 2 points. Values a[inputs..N] are
// taken as zero without being read, and only out[0 .. outputs - 1] are written (both at most N + 1).
// scratch is resized as needed.
void evenTransform (const double* a, int n, int inputs, double* out, int outputs, std::vector<double>& scratch);
} // namespace resynth
