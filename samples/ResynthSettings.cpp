/*
 * Turns a slot's settings into the controls a render works with: semitones become ratios, the
 * body/air balance becomes two gains, and times become samples at the source's rate. Values beyond
 * a control's range act like the range's end.
 */
#include "samples/ResynthSettings.h"
#include <algorithm>
#include <cmath>
#include "samples/GatedFrame.h"

namespace resynth
{
namespace
{
constexpr double kPitchRange = 48.0; // semitones either way
constexpr double kFormantRange = 12.0;
constexpr double kPitchTolerance = 0.0001; // ratios this close to 1 leave the sound where it is
constexpr double kFormantTolerance = 0.001;
constexpr double kLifterSeconds = 0.0012;
constexpr int kLeastLifterOrder = 16;
constexpr int kMostLifterOrder = 120;
constexpr double kSnapTauSeconds = 0.012;
constexpr double kSnapSpanTaus = 8.0;
constexpr double kSnapBoost = 3.0; // snap 2 gives gain 1 + 3 at the onset
} // namespace

Controls deriveControls (const Settings& s, double sampleRate)
{
    Controls c;
    const double pitch = s.on ? s.pitch : 0.0;
    // Twelve semitones double the ratio, so 12 gives 2, and anything below -48 gives 1/16, the
    // value of -48 itself.
    c.pitchRatio = pitch < -kPitchRange ? 1.0 / 16.0 : std::pow (2.0, std::min (pitch, kPitchRange) / 12.0);
    c.pitchShifting = std::abs (c.pitchRatio - 1.0) > kPitchTolerance;
    c.formantRatio = s.formant < -kFormantRange ? 0.5 : std::pow (2.0, std::min (s.formant, kFormantRange) / 12.0);
    c.formantActive = std::abs (c.formantRatio - 1.0) > kFormantTolerance;
    c.envelopeRatio = c.formantRatio * c.pitchRatio;
    c.densityKept = std::clamp (s.density, 0.0, 1.0);
    c.lifterOrder = std::clamp (nearest (kLifterSeconds * sampleRate), kLeastLifterOrder, kMostLifterOrder);
    // Only one side is ever turned down: bodyAir 0.5 gives tonal 0.5 and noisy 1.
    c.tonalGain = std::min (1.0 - s.bodyAir, 1.0);
    c.noisyGain = std::min (1.0 + s.bodyAir, 1.0);
    c.sampleRate = sampleRate;
    c.binHz = sampleRate / kFrameSize;

    // Snap 0.5 gives -0.5, halving the level at an onset, while snap 2 gives 3.
    const double t = s.snap < 0.0 ? -1.0 : std::min (s.snap, 2.0) - 1.0;
    c.snapAmount = t >= 0.0 ? kSnapBoost * t : t;
    c.snapTau = kSnapTauSeconds * sampleRate;
    c.snapSpan = (int) (kSnapSpanTaus * c.snapTau);
    return c;
}
} // namespace resynth
