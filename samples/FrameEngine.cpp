#include "samples/FrameEngine.h"
#include <algorithm>
#include "samples/GatedFrame.h"
#include "samples/ResynthFrame.h"
#include "samples/SpectralWindows.h"
#include "samples/StretchFrame.h"

namespace resynth
{
namespace
{
constexpr int kHalfFrame = kFrameSize / 2;
constexpr int kTailFrames = 3; // frames go on until the hop position passes the end by three hops
constexpr int kGateFade = 64;  // each frame fades out over the input samples before its gate end
// The overlap-add's normalisation floor: the double just below 0.9. Where fewer windows cover a sample
// (beside a cut) the output fades instead of being lifted.
constexpr double kNormFloor = 0.8999999999999999;
} // namespace

bool renderChannel (const std::vector<float>& channel, int length, const TimeMap& map, const Settings& settings,
                    const Controls& controls, const std::function<bool()>& stop, std::vector<float>& out)
{
    const int outLen = map.outLength();
    const auto window = hannWindow (kFrameSize);
    std::vector<double> acc ((size_t) outLen + kFrameSize, 0.0);
    std::vector<double> norm ((size_t) outLen + kFrameSize, 0.0);

    AnalysisFrame frame;
    StretchState stretchState;
    ResynthState resynthState;
    Spectrum synthesis ((size_t) kHalfBins);
    std::vector<double> y ((size_t) kFrameSize);
    size_t cursor = 0;
    const auto& cuts = map.cuts;

    for (int off = 0;; off += kHop)
    {
        if (stop())
            return false;

        // Past the end of the render the input position runs on at the last rate, so the frames there
        // keep reading in step with their output positions.
        const double c = map.inputAt (off);
        frame.centre = c;
        frame.transient = frame.first;
        if (cursor < cuts.size() && c >= cuts[cursor])
        {
            frame.transient = true;
            while (cursor < cuts.size() && cuts[cursor] <= c)
                ++cursor;
        }

        framePairAt (channel, c, window, &cuts, frame.spectra);
        for (int k = 0; k < kHalfBins; ++k)
        {
            const auto x = frame.x1 (k);
            frame.mag[(size_t) k] = std::sqrt (x.real() * x.real() + x.imag() * x.imag());
        }

        if (settings.on)
            resynthFrame (frame, controls, map, length, resynthState, synthesis.data());
        else
            stretchFrame (frame, map, length, stretchState, synthesis.data());
        realInverse (synthesis.data(), kFrameSize, y.data());

        // Only the input samples inside the frame's gate are laid down, so nothing crosses an onset.
        auto gate = gateAround (c, kFrameSize, &cuts);
        gate.lo = std::max (gate.lo, 0);
        const int centre = gate.start + kHalfFrame;
        const int from = std::max ({ 0, gate.lo - (centre - kHalfFrame), kHalfFrame - off });
        const int to = std::min (
            { kFrameSize, gate.hi - (centre - kHalfFrame), outLen + kFrameSize - (off - kHalfFrame) });
        for (int i = from; i < to; ++i)
        {
            const int o = off - kHalfFrame + i;
            const int n = centre - kHalfFrame + i;
            const double g = std::min ((double) (gate.hi - n) / kGateFade, 1.0);
            const double w = window[(size_t) i];
            acc[(size_t) o] += y[(size_t) i] * w * g;
            norm[(size_t) o] += w * w * g;
        }

        frame.first = false;
        if (off >= outLen + kTailFrames * kHop)
            break;
    }

    out.resize ((size_t) outLen);
    for (int o = 0; o < outLen; ++o)
        out[(size_t) o] = (float) (acc[(size_t) o] / std::max (norm[(size_t) o], kNormFloor));
    return true;
}
} // namespace resynth
