/*
 * Renders synthetic signals through resynth::render and checks length, pitch, level, onset
 * positions and cancellation against values worked out from the input. The helpers build a signal,
 * choose settings with resynthesis off or on, and pull one channel out of the result, so a typical
 * test goes from vector to buffer to render and back to vector. Onset tests run the detector on
 * input and output alike and compare the two lists. Measurements of steady tones stay away from
 * the ends, where frames reach past the sound. The last two tests count or synchronise on calls to
 * the stop predicate.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <thread>
#include "samples/OnsetDetector.h"
#include "samples/ResynthFrame.h"
#include "samples/Resynthesis.h"
#include "samples/TimeMap.h"
#include "support/TestSignals.h"

using namespace kelvotest;
using Outcome = resynth::Result::Outcome;

namespace
{
// Shared by the renders that must run to their end; tests about stopping pass their own predicate
// instead.
const std::function<bool()> kNeverStop = [] { return false; };

resynth::Settings stretchOnly (double stretch)
{
    resynth::Settings s;
    s.stretch = stretch;
    return s;
}

// Only the switch is set, so every other control keeps its default. Tests change one or two fields
// on top of this and can put any difference down to those fields.
resynth::Settings resynthesis()
{
    resynth::Settings s;
    s.on = true;
    return s;
}

resynth::Result renderMono (const std::vector<float>& x, const resynth::Settings& s)
{
    return resynth::render (toBuffer ({ x }), (int) x.size(), kTestRate, s, kNeverStop);
}

// GoogleTest's ASSERT macros can't be used in a function that returns a value, so a failed render
// is recorded with EXPECT and comes back as an empty vector. Callers that go on to index the
// output assert its size first.
std::vector<float> renderedMono (const std::vector<float>& x, const resynth::Settings& s)
{
    const auto result = renderMono (x, s);
    EXPECT_TRUE (result.wasRendered());
    return result.wasRendered() ? channelOf (result.audio, 0) : std::vector<float>();
}

// A tone running to the very end with two hits on it.
std::vector<float> hitsOverTone (int length = 38400)
{
    // The hits have fixed positions, so a shorter length can leave one out: 21600 lies past the
    // end of a 9600 or 19200 sample tone, while the default 38400 holds both.
    auto x = sineWave (220.0, length, 0.2);
    addNoiseBurst (x, 4800, 0.8, 0.01, 0.05, 11);
    addNoiseBurst (x, 21600, 0.8, 0.01, 0.05, 12);
    return x;
}

std::vector<int> cutsOf (const std::vector<float>& x)
{
    auto onsets = resynth::detectOnsets (x.data(), (int) x.size(), kTestRate);
    // An onset at sample 0 has nothing before it that could fade, so it doesn't count as a cut.
    onsets.erase (std::remove (onsets.begin(), onsets.end(), 0), onsets.end());
    return onsets;
}
} // namespace

TEST (Resynthesis, SourcesTooShortOrEmptyHaveNothingToRenderAndAreNotPolled)
{
    struct Case
    {
        const char* name;
        int channels;
        int samples;
        int length;
    };
    // The shortest source that renders is 64 frames, so 63 sits just under the limit. In the
    // fourth case the buffer holds 40 frames and the length asks for 1000: the smaller number
    // counts, and 40 is again too short. The negative length comes with a full buffer, so the
    // length alone has to be enough to refuse.
    const Case cases[] = {
        { "63 frames", 1, 63, 63 },           { "no frames", 2, 0, 0 },
        { "no channels", 0, 1000, 1000 },     { "a length past the source's end is cut to it", 1, 40, 1000 },
        { "a negative length", 1, 1000, -5 },
    };
    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> source (c.channels, c.samples);
        source.clear();
        // Counts calls of the predicate. Zero at the end shows that the source was turned down
        // before the first poll.
        int polls = 0;
        const auto result = resynth::render (source, c.length, kTestRate, resynthesis(),
                                             [&]
                                             {
                                                 ++polls;
                                                 return false;
                                             });
        EXPECT_EQ (result.outcome, Outcome::nothingToRender) << c.name;
        EXPECT_FALSE (result.wasCancelled()) << c.name;
        EXPECT_EQ (result.audio.getNumChannels(), 0) << c.name;
        EXPECT_EQ (result.audio.getNumSamples(), 0) << c.name;
        EXPECT_EQ (polls, 0) << c.name;
    }

    // The other side of the limit: one frame more than the first case, and a render of the same
    // length comes out.
    const auto shortest = renderMono (sineWave (1000.0, 64), resynthesis());
    EXPECT_EQ (shortest.outcome, Outcome::rendered);
    EXPECT_EQ (shortest.audio.getNumSamples(), 64);
}

TEST (Resynthesis, PlainStretchOfOneReturnsTheInputExceptJustBeforeEachCut)
{
    const auto x = hitsOverTone();
    const auto cuts = cutsOf (x);
    // The windows checked below are built from these cuts. With a missed or an extra onset they
    // would lie in the wrong places, so the test stops here.
    ASSERT_EQ (cuts.size(), 2u);
    const auto out = renderedMono (x, stretchOnly (1.0));
    ASSERT_EQ (out.size(), x.size());

    // Each frame fades out over the 64 samples before its gate; where too few windows are left to
    // normalise, the output fades towards zero at the cut. Everywhere else, up to the last sample, the
    // input comes back.
    auto beforeCut = [&] (int o)
    {
        for (const int c : cuts)
            if (o >= c - 64 && o < c)
                return c;
        return -1;
    };
    for (int o = 0; o < (int) x.size(); ++o)
    {
        // Outside the fades the output must equal the input. Inside them only an upper bound
        // holds, since the depth of the fade depends on how many windows still overlap there.
        if (beforeCut (o) < 0)
            ASSERT_NEAR (out[(size_t) o], x[(size_t) o], 1e-6) << "sample " << o;
        else
            ASSERT_LE (std::abs (out[(size_t) o]), std::abs (x[(size_t) o]) + 1e-6) << "sample " << o;
    }
    // The bound in the loop would also accept an output that doesn't fade at all. This one demands
    // that the last sample before a cut has dropped to a twentieth of the input or less.
    for (const int c : cuts)
        EXPECT_LE (std::abs (out[(size_t) c - 1]), 0.05 * std::abs (x[(size_t) c - 1]) + 1e-6);
}

TEST (Resynthesis, StretchKeepsOnsetsInProportionAndTonesAtTheirPitch)
{
    std::vector<float> hits (28800, 0.0f);
    addNoiseBurst (hits, 4800, 0.9, 0.01, 0.08, 21);
    addNoiseBurst (hits, 14400, 0.9, 0.01, 0.08, 22);
    addNoiseBurst (hits, 24000, 0.9, 0.01, 0.08, 23);
    const auto tone = sineWave (440.0, 24000, 0.5);
    // The reference is what the detector finds in the input, not the positions written above, so a
    // constant offset of the detector largely cancels out of the comparison.
    const auto in = resynth::detectOnsets (hits.data(), (int) hits.size(), kTestRate);

    for (const bool on : { false, true })
        for (const double stretch : { 2.0, 1.5, 0.5 })
        {
            SCOPED_TRACE (testing::Message() << "stretch " << stretch << (on ? " resynthesized" : " plain"));
            auto s = on ? resynthesis() : stretchOnly (stretch);
            // Needed for the resynthesis branch, whose settings come without a stretch.
            s.stretch = stretch;

            const auto out = renderedMono (hits, s);
            const double expectedLength = hits.size() * stretch;
            // A plain render may miss the exact length by one sample for rounding. With
            // resynthesis on, one more sample is allowed for each onset.
            EXPECT_NEAR ((double) out.size(), expectedLength, on ? (double) in.size() + 1.0 : 1.0);
            const auto found = resynth::detectOnsets (out.data(), (int) out.size(), kTestRate);
            ASSERT_EQ (found.size(), in.size());
            // Frames centred after a cut still lay its attack at its distance from their centre, so when
            // compressing the attack can arrive up to (1 - stretch) half-frames early.
            const double tolerance = 240.0 + std::max (0.0, 1.0 - stretch) * 1024.0;
            for (size_t i = 0; i < in.size(); ++i)
                EXPECT_NEAR (found[i], in[i] * stretch, tolerance) << "onset " << i;

            const auto stretched = renderedMono (tone, s);
            // The window is centred so that it fits the shortest output too: at 0.5 the tone has
            // 12000 samples, and the 8192 measured run from 1904 to 10095.
            const int middle = (int) stretched.size() / 2;
            EXPECT_NEAR (strongestFrequency (stretched, middle - 4096, 8192), 440.0, 440.0 * 0.005);
        }
}

// Values outside the range are pulled to its nearer end, not refused. Each request is rendered
// next to the limit it should become, and the two must agree in length and in every sample.
TEST (Resynthesis, StretchIsReadBetweenAQuarterAndTen)
{
    const auto x = hitsOverTone (4800);
    struct Case
    {
        double asked;
        double used;
    };
    for (const auto& c : { Case { 0.1, 0.25 }, Case { -3.0, 0.25 }, Case { 12.0, 10.0 } })
    {
        const auto a = renderMono (x, stretchOnly (c.asked));
        const auto b = renderMono (x, stretchOnly (c.used));
        ASSERT_TRUE (a.wasRendered() && b.wasRendered());
        // Taking off 1e-9 before rounding up keeps a tiny floating point excess from adding a
        // sample. Here 4800 samples become 1200 at 0.25 and 48000 at 10.
        EXPECT_EQ (a.audio.getNumSamples(), (int) std::ceil (x.size() * c.used - 1e-9)) << "stretch " << c.asked;
        EXPECT_EQ (channelOf (a.audio, 0), channelOf (b.audio, 0)) << "stretch " << c.asked;
    }
}

TEST (Resynthesis, SilenceStaysSilentAtTheStretchedLength)
{
    const std::vector<float> x (10000, 0.0f);
    for (const bool on : { false, true })
    {
        auto s = stretchOnly (1.75);
        s.on = on;
        const auto out = renderedMono (x, s);
        EXPECT_EQ ((int) out.size(), 17500);
        // A maximum and a minimum of exactly zero together mean that each sample is zero, so
        // neither path may add even a trace of noise.
        EXPECT_EQ (*std::max_element (out.begin(), out.end()), 0.0f);
        EXPECT_EQ (*std::min_element (out.begin(), out.end()), 0.0f);
    }
}

TEST (Resynthesis, RendersTheFirstTwoChannelsOnOneSharedTimeMap)
{
    const auto left = hitsOverTone (19200);
    // The third channel is a constant 0.25, unlike the other two, and must be dropped. The right
    // channel is the left at half level, which makes its expected output known without a second
    // reference render.
    std::vector<float> right (left.size()), third (left.size(), 0.25f);
    for (size_t i = 0; i < left.size(); ++i)
        right[i] = 0.5f * left[i];

    for (const bool on : { false, true })
    {
        auto s = stretchOnly (1.6);
        s.on = on;
        const auto mono = resynth::render (toBuffer ({ left }), (int) left.size(), kTestRate, s, kNeverStop);
        EXPECT_EQ (mono.audio.getNumChannels(), 1);

        const auto result = resynth::render (toBuffer ({ left, right, third }), (int) left.size(), kTestRate, s,
                                             kNeverStop);
        ASSERT_TRUE (result.wasRendered());
        ASSERT_EQ (result.audio.getNumChannels(), 2);
        // Half the signal gives half the render: same onsets, same map, each channel its own frames.
        const auto outLeft = channelOf (result.audio, 0);
        const auto outRight = channelOf (result.audio, 1);
        double largest = 0.0;
        for (size_t i = 0; i < outLeft.size(); ++i)
            largest = std::max (largest, (double) std::abs (outRight[i] - 0.5f * outLeft[i]));
        // The bound allows for rounding in the arithmetic. Had the quieter channel been given cuts
        // or a map of its own, its samples would land elsewhere and differ by far more.
        EXPECT_LT (largest, 1e-4) << (on ? "resynthesized" : "plain");
    }
}

TEST (Resynthesis, NeutralControlsReturnTheInputApartFromItsEdgeBins)
{
    auto x = sineWave (440.0, 24000, 0.3);
    const auto mid = sineWave (1234.5, 24000, 0.2, kTestRate, 1.0);
    const auto high = sineWave (3000.0, 24000, 0.1, kTestRate, 2.0);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += mid[i] + high[i];
    const auto out = renderedMono (x, resynthesis());
    ASSERT_EQ (out.size(), x.size());
    // In the steady part the edge bins hold next to nothing; the frames that reach past either end of
    // the sound see an abrupt start or stop, whose edge bins hold more.
    EXPECT_LT (largestDifference (out, x, 2048, (int) x.size() - 2048), 1e-6);
    EXPECT_LT (largestDifference (out, x, 0, (int) x.size()), 0.01);

    // The frames' DC bins are not written, so a constant offset does not come back whole.
    auto offset = x;
    for (auto& v : offset)
        v += 0.3f;
    const auto shifted = renderedMono (offset, resynthesis());
    // Averages 8000 samples from the middle. The tones nearly cancel over that span, so what
    // remains is the offset that survived: of the 0.3 added, less than half may return.
    double mean = 0.0;
    for (int i = 8000; i < 16000; ++i)
        mean += shifted[(size_t) i] / 8000.0;
    EXPECT_LT (mean, 0.15);
}

TEST (Resynthesis, PitchMovesATonesFrequency)
{
    const auto x = sineWave (440.0, 24000, 0.5);
    for (const double pitch : { 12.0, -12.0, 7.0, 3.0 })
    {
        auto s = resynthesis();
        s.pitch = pitch;
        const auto out = renderedMono (x, s);
        ASSERT_EQ (out.size(), x.size());
        // Twelve semitones double the frequency: 12 gives 880 Hz, -12 gives 220 Hz and 7 about 659
        // Hz. The length must stay as it was, which the size check above makes sure of.
        const double expected = 440.0 * std::pow (2.0, pitch / 12.0);
        EXPECT_NEAR (strongestFrequency (out, 6000, 12000), expected, expected * 0.01) << "pitch " << pitch;
    }

    // With resynthesis off the pitch is not read.
    auto off = stretchOnly (1.0);
    off.pitch = 12.0;
    EXPECT_NEAR (strongestFrequency (renderedMono (x, off), 6000, 12000), 440.0, 2.0);
}

TEST (Resynthesis, FormantOppositeToPitchKeepsTheSpectralPeakInPlace)
{
    // Harmonics of 150 Hz under two formants, at 600 Hz and 3000 Hz; the upper one is followed.
    std::vector<float> x (48000, 0.0f);
    addHarmonics (
        x, 150.0, 9000.0,
        [] (double f)
        { return 0.3 * std::exp (-std::abs (f - 3000.0) / 800.0) + 0.3 * std::exp (-std::abs (f - 600.0) / 300.0); });
    // The search starts at 1800 Hz so that the lower formant can't win. Even raised by five
    // semitones it only reaches about 801 Hz.
    auto upperPeak = [] (const std::vector<float>& y)
    { return strongestFrequency (y, 12000, 24000, kTestRate, 1800.0, 6000.0); };
    ASSERT_NEAR (upperPeak (x), 3000.0, 1.0);

    struct Case
    {
        double pitch;
        double formant;
        double low;
        double high;
    };
    // Five semitones are a factor of about 1.335, so the 3000 Hz peak moves to about 4005 Hz or
    // down to about 2247 Hz. The limits are wide because the strongest partial is a harmonic near
    // the envelope's top, and harmonics of 150 Hz lie about 200 Hz apart after the upward shift.
    const Case cases[] = {
        { 5.0, 0.0, 3600.0, 4500.0 },  // the envelope moves with the pitch
        { 5.0, -5.0, 2600.0, 3400.0 }, // and stays where it was when the formant undoes it
        { -5.0, 5.0, 2600.0, 3400.0 }, { -5.0, 0.0, 2000.0, 2500.0 },
        { 0.0, 5.0, 3600.0, 4500.0 }, // the formant alone moves it
    };
    for (const auto& c : cases)
    {
        auto s = resynthesis();
        s.pitch = c.pitch;
        s.formant = c.formant;
        const double peak = upperPeak (renderedMono (x, s));
        EXPECT_GT (peak, c.low) << "pitch " << c.pitch << ", formant " << c.formant;
        EXPECT_LT (peak, c.high) << "pitch " << c.pitch << ", formant " << c.formant;
    }
}

TEST (Resynthesis, BodyAirSeparatesTonesFromNoise)
{
    auto x = sineWave (1000.0, 48000, 0.3);
    // The noise is kept apart from the mix so that its own power can serve as the unit for what is
    // left in the output.
    std::vector<float> noiseOnly (x.size(), 0.0f);
    addNoiseBurst (noiseOnly, 0, 0.2, 1000.0, 1.0, 5);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += noiseOnly[i];
    const double noisePower = meanSquare (noiseOnly, 12000, 24000);

    // Fits a sine and a cosine at 1000 Hz to samples 12000 to 35999 and returns the mean square of
    // the remainder. Using both makes the fit independent of the phase the render gives the tone.
    auto residual = [&] (const std::vector<float>& out)
    {
        // Power left after taking out the tone at its measured amplitude and phase.
        const auto tone = sineWave (1000.0, (int) out.size(), 1.0);
        double re = 0.0, im = 0.0;
        for (int i = 12000; i < 36000; ++i)
        {
            re += out[(size_t) i] * tone[(size_t) i];
            im += out[(size_t) i] * std::cos (2.0 * 3.14159265358979 * 1000.0 * i / kTestRate);
        }
        // The square of a sine averages one half, so an amplitude of 0.3 sums to about 3600 over
        // 24000 samples, and this factor turns that back into 0.3.
        re *= 2.0 / 24000;
        im *= 2.0 / 24000;
        double sum = 0.0;
        for (int i = 12000; i < 36000; ++i)
        {
            const double t = 2.0 * 3.14159265358979 * 1000.0 * i / kTestRate;
            const double v = out[(size_t) i] - re * std::sin (t) - im * std::cos (t);
            sum += v * v;
        }
        return sum / 24000;
    };

    struct Case
    {
        double bodyAir;
        double toneAtLeast;
        double toneAtMost;
        double noiseAtLeast;
        double noiseAtMost;
    };
    // Tone limits are amplitudes around the 0.3 that went in; noise limits are fractions of the
    // input's noise power. The middle case leaves both about as they were, so the outer two show a
    // real separation and not a loss common to all settings.
    const Case cases[] = {
        { -1.0, 0.27, 0.33, 0.0, 0.5 }, // body: the tone stays, most noise goes
        { 0.0, 0.27, 0.33, 0.8, 1.2 },
        { 1.0, 0.0, 0.03, 0.3, 1.2 }, // air: the tone goes, noise stays
    };
    for (const auto& c : cases)
    {
        auto s = resynthesis();
        s.bodyAir = c.bodyAir;
        const auto out = renderedMono (x, s);
        const double tone = amplitudeAt (out, 12000, 24000, 1000.0);
        const double noise = residual (out) / noisePower;
        EXPECT_GE (tone, c.toneAtLeast) << "bodyAir " << c.bodyAir;
        EXPECT_LE (tone, c.toneAtMost) << "bodyAir " << c.bodyAir;
        EXPECT_GE (noise, c.noiseAtLeast) << "bodyAir " << c.bodyAir;
        EXPECT_LE (noise, c.noiseAtMost) << "bodyAir " << c.bodyAir;
    }
}

TEST (Resynthesis, DensityZeroKeepsOnlyTheStrongestPeak)
{
    auto x = sineWave (500.0, 24000, 0.5);
    const auto weak = sineWave (3000.0, 24000, 0.1);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += weak[i];

    for (const double density : { 0.0, 1.0 })
    {
        auto s = resynthesis();
        s.density = density;
        const auto out = renderedMono (x, s);
        // The stronger tone must survive at full level for both densities; only the weaker one may
        // depend on the setting.
        EXPECT_NEAR (amplitudeAt (out, 6000, 12000, 500.0), 0.5, 0.02) << "density " << density;
        EXPECT_NEAR (amplitudeAt (out, 6000, 12000, 3000.0), density == 0.0 ? 0.0 : 0.1, 0.005)
            << "density " << density;
    }
}

TEST (Resynthesis, SnapScalesTheRenderByItsGains)
{
    const auto x = hitsOverTone (24000);
    const auto plain = renderedMono (x, resynthesis());
    const auto onsets = resynth::detectOnsets (x.data(), (int) x.size(), kTestRate);
    // Rebuilds the time map for a stretch of one at each sample, so that the gains computed below
    // belong to the same positions as the render's.
    const auto map = resynth::buildTimeMap (std::vector<double> (x.size(), 1.0), onsets, 1.0, (int) x.size());

    for (const double snap : { 0.0, 0.6, 2.0 })
    {
        auto s = resynthesis();
        s.snap = snap;
        const auto snapped = renderedMono (x, s);
        ASSERT_EQ (snapped.size(), plain.size());
        const auto gains = resynth::snapGains (onsets, map, (int) x.size(), resynth::deriveControls (s, kTestRate));
        // Counts gains other than one. If they were all one, the comparison would pass without
        // snap having done anything; note that a snap of 0.0 has to change the sound too.
        int changed = 0;
        for (size_t i = 0; i < plain.size(); ++i)
        {
            // Exact equality works because the gain is cast to float before multiplying.
            // Multiplying in double and rounding afterwards could differ in the last bit.
            ASSERT_EQ (snapped[i], plain[i] * (float) gains[i]) << "snap " << snap << " sample " << i;
            changed += gains[i] != 1.0 ? 1 : 0;
        }
        EXPECT_GT (changed, 1000) << "snap " << snap;
    }
}

TEST (Resynthesis, StopPredicateEndsTheRenderAtTheNextPoll)
{
    // Polls: once after the time map, before every frame of each channel and after each channel.
    const auto x = hitsOverTone (9600);
    const auto source = toBuffer ({ x, x });
    for (const bool on : { false, true })
    {
        auto s = stretchOnly (1.3);
        s.on = on;
        int total = 0;
        const auto full = resynth::render (source, (int) x.size(), kTestRate, s,
                                           [&]
                                           {
                                               ++total;
                                               return false;
                                           });
        ASSERT_TRUE (full.wasRendered());
        const int outLen = full.audio.getNumSamples();
        // Rounds (outLen + 768) / 256 up and adds one. For 12480 output samples that is 52 + 1 =
        // 53 frames, so the total is 1 + 2 * (53 + 1) = 109 polls.
        const int frames = (outLen + 768 + 255) / 256 + 1;
        ASSERT_EQ (total, 2 * frames + 3);

        // These polls cover each kind of place. With 53 frames, 1 follows the time map, 2 precedes
        // the first frame, 53 falls late in the first channel, 55 follows that channel, 56 opens
        // the second one, 108 precedes its last frame and 109 comes after everything is computed.
        // Even that last stop must discard the audio.
        for (const int stopAt : { 1, 2, frames, frames + 2, frames + 3, 2 * frames + 2, total })
        {
            int polls = 0;
            const auto r = resynth::render (source, (int) x.size(), kTestRate, s, [&] { return ++polls >= stopAt; });
            EXPECT_EQ (r.outcome, Outcome::cancelled) << "stop at poll " << stopAt;
            EXPECT_EQ (r.audio.getNumChannels(), 0) << "stop at poll " << stopAt;
            // Equality shows that the render doesn't ask again once it has been told to stop.
            EXPECT_EQ (polls, stopAt) << "stop at poll " << stopAt;
        }
    }

    // An empty predicate never stops a render.
    const auto unstoppable = resynth::render (source, (int) x.size(), kTestRate, stretchOnly (1.3), {});
    EXPECT_TRUE (unstoppable.wasRendered());
}

TEST (ResynthThreads, EachThreadPollsItsOwnPredicate)
{
    const auto x = hitsOverTone (48000);
    const auto source = toBuffer ({ x });
    // Set from one thread and read from the other, so it has to be atomic.
    std::atomic<bool> started { false };
    // Each thread writes its own result, and the test reads them only after both joins, so they
    // need no lock.
    resynth::Result cancelled, rendered;

    // One render waits at its first poll until the other has started, then stops; the other never stops.
    std::thread stopper (
        [&]
        {
            cancelled = resynth::render (source, (int) x.size(), kTestRate, resynthesis(),
                                         [&]
                                         {
                                             // Holding the first render here makes the two overlap
                                             // for certain. The wait ends because the other render
                                             // polls at least once for a source of this length.
                                             while (! started.load())
                                                 std::this_thread::yield();
                                             return true;
                                         });
        });
    std::thread runner (
        [&]
        {
            rendered = resynth::render (source, (int) x.size(), kTestRate, resynthesis(),
                                        [&]
                                        {
                                            started = true;
                                            return false;
                                        });
        });
    // The runner never waits for the stopper, so joining it first can't block the test.
    runner.join();
    stopper.join();
    EXPECT_TRUE (cancelled.wasCancelled());
    EXPECT_TRUE (rendered.wasRendered());
    EXPECT_EQ (rendered.audio.getNumSamples(), (int) x.size());
}
