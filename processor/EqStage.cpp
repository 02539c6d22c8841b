#include "processor/EqStage.h"
#include "processor/EqCascadeWide.h"
#include <juce_core/juce_core.h>
#include <algorithm>
#include <array>
#include <utility>
#include <iterator>

namespace
{
constexpr double kSlowGlideSeconds = 0.015; // applied once per 16-sample chunk
constexpr double kFastGlideSeconds = 0.001; // applied once per 2-sample chunk after a lock change
constexpr int kSlowChunk = 16;
constexpr int kFastChunk = 2;
static_assert (kSlowChunk <= eqcascade::kMaxRun && kFastChunk <= eqcascade::kMaxRun);
constexpr double kFastFadeSeconds = 0.001;
constexpr double kSlowFadeSeconds = 0.01;
constexpr double kGlideSnap = 1.0e-6;    // a glided value this close to its target takes it
constexpr double kSilentBellDb = 1.0e-4; // a bell this close to 0 dB does nothing
// Rounding keeps the sections' states circling far below anything a float sample can carry
// (around 1e-306) instead of reaching 0 on silence; below this they count as silent.
constexpr double kRestingState = 1.0e-30;
// A section's output on silence is a few times its states at most, and rounds to float zero well
// before 1e-46; a later sample's smallest float (about 1e-45) has a double step near 1e-61, so states
// below this vanish into whatever arrives next without changing a bit of it.
constexpr double kExactRestingState = 1.0e-150;
constexpr float kMinCutHz = 20.0f, kMaxCutHz = 20000.0f;
constexpr float kHighPassOffHz = 20.5f;   // at or below: the high-pass is switched off
constexpr float kLowPassOffHz = 19999.0f; // at or above: the low-pass is switched off
constexpr double kMinFilterHz = 10.0;
constexpr double kMaxFilterFraction = 0.45; // of the sample rate
constexpr double kMinQ = 0.1, kMaxQ = 20.0;
constexpr double kMaxBellDb = 12.0;
const double kSqrt2 = std::sqrt (2.0);

float stepToward (float value, float target, float step)
{
    if (value < target)
        return std::min (target, value + step);
    if (value > target)
        return std::max (target, value - step);
    return value;
}

bool sameLock (float a, float b) { return (std::isnan (a) && std::isnan (b)) || a == b; }
} // namespace

void EqStage::prepare (double sampleRate, float enableAmount, simd::InstructionSet instructionSet)
{
    rate = sampleRate;
    slowGlide = 1.0 - std::exp (-(double) kSlowChunk / (kSlowGlideSeconds * sampleRate));
    fastGlide = 1.0 - std::exp (-(double) kFastChunk / (kFastGlideSeconds * sampleRate));
    fastGlideOn = fastFade = false;
    fastFadeStep = (float) (1.0 / (kFastFadeSeconds * sampleRate));
    slowFadeStep = (float) (1.0 / (kSlowFadeSeconds * sampleRate));
    seenVersion = -1;
    fresh = true;
    enable = enableAmount;
    coefficientsStale = true;
    wideCascades = simd::runsWide (instructionSet);
    clearAllStates();
}

void EqStage::reset() { clearAllStates(); }

void EqStage::clearAllStates()
{
    for (auto& section : sections)
        section.clear();
}

void EqStage::applyStepLocks (const float* values)
{
    bool changed = false;
    for (int i = 0; i < kNumLocks; ++i)
    {
        if (! sameLock (values[i], stepLocks[i]))
        {
            stepLocks[i] = values[i];
            changed = true;
        }
    }
    if (changed)
        fastGlideOn = reread = fastFade = true;
}

void EqStage::clearStepLocks()
{
    const float none[kNumLocks] = { NAN, NAN, NAN, NAN, NAN, NAN };
    applyStepLocks (none);
}

void EqStage::readBell (const EqSettings& settings, int bell)
{
    const int freq = bell1Freq + bell, gain = bell1Gain + bell, q = bell1Q + bell;
    const bool silent = std::abs (current[gain]) <= kSilentBellDb && std::abs (target[gain]) <= kSilentBellDb;

    const float freqLock = stepLocks[2 + 2 * bell], gainLock = stepLocks[3 + 2 * bell];
    const double hz = std::isnan (freqLock) ? settings.freq[bell].load (std::memory_order_relaxed) : freqLock;
    target[freq] = hz < kMinFilterHz ? std::log (kMinFilterHz) : std::log (std::min (hz, kMaxFilterFraction * rate));
    target[q] = std::clamp ((double) settings.q[bell].load (std::memory_order_relaxed), kMinQ, kMaxQ);
    const double db = std::isnan (gainLock) ? settings.gain[bell].load (std::memory_order_relaxed) : gainLock;
    target[gain] = std::clamp (db, -kMaxBellDb, kMaxBellDb);

    // A bell that was doing nothing starts at its new place instead of sweeping there.
    if (silent)
    {
        current[freq] = target[freq];
        current[q] = target[q];
        sections[bell1 + bell].clear();
        coefficientsStale = true;
    }
}

void EqStage::readTargets (const EqSettings& settings)
{
    const int version = settings.version.load (std::memory_order_relaxed);
    if (version == seenVersion && ! reread)
        return;
    seenVersion = version;
    reread = false;

    const auto limitCut = [] (float hz) { return hz < kMinCutHz ? kMinCutHz : std::min (hz, kMaxCutHz); };
    const float hpHz = limitCut (std::isnan (stepLocks[0]) ? settings.hp.load (std::memory_order_relaxed)
                                                           : stepLocks[0]);
    const float lpHz = limitCut (std::isnan (stepLocks[1]) ? settings.lp.load (std::memory_order_relaxed)
                                                           : stepLocks[1]);
    hpOn = hpHz > kHighPassOffHz;
    lpOn = lpHz < kLowPassOffHz;
    if (hpOn)
        target[hpFreq] = std::log ((double) hpHz);
    if (lpOn)
        target[lpFreq] = std::log ((double) lpHz);

    const int bellCount = settings.bellCount.load (std::memory_order_relaxed);
    if (bellCount <= 0)
    {
        target[bell1Gain] = target[bell2Gain] = 0.0;
    }
    else
    {
        readBell (settings, 0);
        if (bellCount >= 2)
            readBell (settings, 1);
        else
            target[bell2Gain] = 0.0;
    }

    // A cut that switches on from silence starts at its frequency instead of sweeping in.
    if (hpOn && ! hpWasOn && hpAmount <= 0.0f)
    {
        current[hpFreq] = target[hpFreq];
        sections[hp1].clear();
        sections[hp2].clear();
        coefficientsStale = true;
    }
    if (lpOn && ! lpWasOn && lpAmount <= 0.0f)
    {
        current[lpFreq] = target[lpFreq];
        sections[lp1].clear();
        sections[lp2].clear();
        coefficientsStale = true;
    }
    hpWasOn = hpOn;
    lpWasOn = lpOn;
}

bool EqStage::restsOnSilence (const EqSettings& settings) { return restsOnSilenceBelow (settings, kRestingState); }

bool EqStage::restsExactlyOnSilence (const EqSettings& settings)
{
    return restsOnSilenceBelow (settings, kExactRestingState);
}

bool EqStage::restsOnSilenceBelow (const EqSettings& settings, double restingState)
{
    if (fresh || enable != 1.0f)
        return false;
    readTargets (settings);
    if (! glidesAndFadesArrived())
        return false;
    for (const auto& section : sections)
        for (int c = 0; c < 2; ++c)
            if (std::abs (section.s1[c]) >= restingState || std::abs (section.s2[c]) >= restingState)
                return false;
    // What the block's chunks would have settled; the residue drops to exact zeros.
    fastGlideOn = fastFade = false;
    clearAllStates();
    return true;
}

bool EqStage::holdsStill() const { return ! coefficientsStale && enable == enableTarget && glidesAndFadesArrived(); }

// Both cut fades on their ends and every gliding value on its target.
bool EqStage::glidesAndFadesArrived() const
{
    if (hpAmount != (hpOn ? 1.0f : 0.0f) || lpAmount != (lpOn ? 1.0f : 0.0f))
        return false;
    for (int i = 0; i < kNumValues; ++i)
        if (current[i] != target[i])
            return false;
    return true;
}

void EqStage::glide()
{
    const double factor = fastGlideOn ? fastGlide : slowGlide;
    bool settled = true;
    for (int i = 0; i < kNumValues; ++i)
    {
        if (current[i] == target[i])
            continue;
        double next = current[i] + (target[i] - current[i]) * factor;
        if (std::abs (target[i] - next) < kGlideSnap)
            next = target[i];
        current[i] = next;
        coefficientsStale = true;
        settled = settled && next == target[i];
    }
    if (settled)
        fastGlideOn = false;
}

double EqStage::prewarp (double logHz) const
{
    const double hz = std::min (std::max (std::exp (logHz), kMinFilterHz), kMaxFilterFraction * rate);
    return std::tan (juce::MathConstants<double>::pi * hz / rate);
}

void EqStage::updateCoefficients()
{
    if (! coefficientsStale)
        return;
    coefficientsStale = false;

    const double gHp = prewarp (current[hpFreq]), gLp = prewarp (current[lpFreq]);
    for (int i = 0; i < 2; ++i)
    {
        const double k = order == 1 ? kSqrt2 : 1.0 / kButterQ[i];
        auto& hp = sections[hp1 + i];
        hp.setGains (gHp, k);
        hp.setMix (1.0, -k, -1.0);
        auto& lp = sections[lp1 + i];
        lp.setGains (gLp, k);
        lp.setMix (0.0, 0.0, 1.0);
    }

    for (int b = 0; b < 2; ++b)
    {
        const double a = std::pow (10.0, current[bell1Gain + b] / 40.0);
        const double q = std::clamp (current[bell1Q + b], kMinQ, kMaxQ);
        const double k = 1.0 / (q * a);
        auto& bell = sections[bell1 + b];
        bell.setGains (prewarp (current[bell1Freq + b]), k);
        bell.setMix (1.0, k * (a * a - 1.0), 0.0);
    }
}

namespace
{
struct OneSectionAVector
{
    template <std::size_t index>
    static constexpr eqcascade::Cascade at()
    {
        using namespace eqcascade::shape;
        return &eqcascade::run<stereo (index), hpCount (index), lpCount (index), bell1On (index), bell2On (index)>;
    }
};

constexpr auto kCascades = eqcascade::cascadeTable<OneSectionAVector> (
    std::make_index_sequence<eqcascade::kNumCascades>());
} // namespace

void EqStage::processChunk (float* left, float* right, int numSamples)
{
    const int cutSections = std::clamp (order, 0, 2);
    const bool useHp = cutSections > 0 && (hpAmount > 0.0f || hpOn);
    const bool useLp = cutSections > 0 && (lpAmount > 0.0f || lpOn);
    const bool useBell1 = std::abs (current[bell1Gain]) > kSilentBellDb || std::abs (target[bell1Gain]) > kSilentBellDb;
    const bool useBell2 = std::abs (current[bell2Gain]) > kSilentBellDb || std::abs (target[bell2Gain]) > kSilentBellDb;
    const float hpTarget = hpOn ? 1.0f : 0.0f, lpTarget = lpOn ? 1.0f : 0.0f;
    const float fadeStep = fastFade ? fastFadeStep : slowFadeStep;

    // The fades step once per sample ahead of the samples they weigh; fades that have arrived
    // stay put for the chunk.
    Pair hpMix[eqcascade::kMaxRun], lpMix[eqcascade::kMaxRun], enableMix[eqcascade::kMaxRun];
    const bool fading = hpAmount != hpTarget || lpAmount != lpTarget || enable != enableTarget;
    const auto pair = [] (float amount) { return Pair { (double) amount, (double) amount }; };
    hpMix[0] = pair (hpAmount), lpMix[0] = pair (lpAmount), enableMix[0] = pair (enable);
    for (int i = 0; fading && i < numSamples; ++i)
    {
        hpAmount = stepToward (hpAmount, hpTarget, fadeStep);
        lpAmount = stepToward (lpAmount, lpTarget, fadeStep);
        enable = stepToward (enable, enableTarget, slowFadeStep);
        hpMix[i] = pair (hpAmount), lpMix[i] = pair (lpAmount), enableMix[i] = pair (enable);
    }
    const int mixMask = fading ? ~0 : 0;

    // A mono block runs its right side on silence and puts the right states back afterwards.
    Pair keptS1[kNumSections], keptS2[kNumSections];
    if (right == nullptr)
        for (int k = 0; k < kNumSections; ++k)
            keptS1[k] = sections[k].s1, keptS2[k] = sections[k].s2;

    eqcascade::Stages stages;
    const int hpCount = useHp ? cutSections : 0, lpCount = useLp ? cutSections : 0;
    const eqcascade::Run run { left, right, numSamples, hpMix, lpMix, enableMix, mixMask };
    const int shape = eqcascade::cascadeIndex (right != nullptr, hpCount, lpCount, useBell1, useBell2);
    (wideCascades ? eqcascade::kWideCascades : kCascades)[(std::size_t) shape](sections, stages, run);

    if (right == nullptr)
        for (int k = 0; k < kNumSections; ++k)
            sections[k].s1[1] = keptS1[k][1], sections[k].s2[1] = keptS2[k][1];
}

void EqStage::process (float* left, float* right, int numSamples, const EqSettings& settings, bool on)
{
    if (! on && enable <= 0.0f)
    {
        if (! fresh)
        {
            clearAllStates();
            fresh = true;
        }
        return;
    }

    readTargets (settings);
    if (fresh)
    {
        std::copy (std::begin (target), std::end (target), std::begin (current));
        hpWasOn = hpOn;
        lpWasOn = lpOn;
        hpAmount = hpOn ? 1.0f : 0.0f;
        lpAmount = lpOn ? 1.0f : 0.0f;
        clearAllStates();
        coefficientsStale = true;
        fresh = false;
    }

    enableTarget = on ? 1.0f : 0.0f;
    for (int start = 0; start < numSamples;)
    {
        readTargets (settings);
        // While nothing glides or fades, a chunk's glide and coefficient update change nothing, so
        // several chunks run as one.
        const int chunk = holdsStill() ? eqcascade::kMaxRun : fastGlideOn ? kFastChunk : kSlowChunk;
        const int length = std::min (chunk, numSamples - start);
        glide();
        updateCoefficients();
        processChunk (left + start, right != nullptr ? right + start : nullptr, length);
        if (hpAmount == (hpOn ? 1.0f : 0.0f) && lpAmount == (lpOn ? 1.0f : 0.0f))
            fastFade = false;
        start += length;
    }
}
