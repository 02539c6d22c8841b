/*
 * Builds a random FM sound by drawing a family, then a tonal or atonal character, then parameters
 * from ranges that belong to the family. Values start at the schema's defaults, so a family sets
 * only what should differ. Rules shared by all families follow, then seed and name. All randomness
 * comes from one sequence of draws, so adding, removing or reordering a draw changes everything
 * drawn after it.
 */
#include "synthesis/FreeFM.h"

#include "synthesis/GeneratorDraws.h"
#include "synthesis/ParamSpec.h"
#include "synthesis/RowScale.h"

#include <cstring>

namespace drum
{
namespace
{
// Operator ratios of tonal sounds; 1 and 2 stand twice so they come up twice as often.
constexpr double kHarmonic[] = { 0.5, 1, 1, 2, 2, 3, 4, 5, 6, 8 };
// Operator ratios of atonal sounds, each detuned by up to 3 % when drawn.
constexpr double kInharmonic[] = { 1.41, 1.73, 2.41, 2.76, 3.14, 3.5, 4.2, 5.4, 7, 9.3, 11.7 };

// Indexed by Family, so the order must match the enum.
constexpr const char* kFamilyName[] = { "Donk", "Pluck", "Metal", "Zap", "Noisy" };

// Upper edges of the family draw: 36, 36, 14, 7 and 7 per cent.
constexpr double kFamilyEdges[] = { 0.36, 0.72, 0.86, 0.93 };

constexpr int kPickAttempts = 40;
constexpr int kSchemaVersion = 3; // every fm version shares one schema
constexpr int kFmVersion = 1;

// Serves for one sound only: make moves the result out of the builder.
class FreeFmBuilder
{
public:
    // Fills one value per schema row, in schema order; set relies on the two lists sharing their
    // indexes.
    FreeFmBuilder (std::mt19937& rng) : draw (rng), schema (specs (kFm, kSchemaVersion))
    {
        sound.kind = kFm;
        sound.version = kFmVersion;
        for (const auto& row : schema)
            sound.values.push_back (rowDefault (row));
    }

    Sound make()
    {
        const double u = draw.unit();
        // Noisy is what remains when no edge lies above u. A draw of 0.80 passes 0.36 and 0.72 and
        // stops at 0.86, index 2, which is metal.
        family = noisy;
        for (int f = 0; f < 4; ++f)
            if (u < kFamilyEdges[f])
            {
                family = static_cast<Family> (f);
                break;
            }
        // Must be drawn before the family's parameters, because pick chooses its ratio table by
        // it.
        tonal = draw.chance (0.5);

        switch (family)
        {
            case donk:
                makeDonk();
                break;
            case pluck:
                makePluck();
                break;
            case metal:
                makeMetal();
                break;
            case zap:
                makeZap();
                break;
            case noisy:
                makeNoisy();
                break;
        }
        shareRules();

        set ("seed", draw.integer (1, 999999));
        sound.name = juce::String ("Syn FM ") + kFamilyName[family] + (tonal ? "" : " Atonal") + " " +
                     juce::String (draw.integer (1000, 9999));
        // The explicit move is needed because a member, unlike a local variable, is not moved on
        // return by itself.
        return std::move (sound);
    }

private:
    // Limits the value to the row's range. An id that the schema lacks changes nothing and reports
    // nothing, so a misspelt one goes unnoticed.
    void set (const char* id, double value)
    {
        for (size_t i = 0; i < schema.size(); ++i)
            if (std::strcmp (schema[i].id, id) == 0)
                sound.values[i] = rowClamp (schema[i], static_cast<float> (value));
    }

    // Draws from the whole table until a ratio lies in [lo, hi], and gives lo after 40 misses.
    // Tonal with 0.5 to 4.5 accepts 0.5, 1, 2, 3 and 4, with 1 and 2 twice as likely. The number
    // of draws used therefore varies from call to call.
    double pick (double lo, double hi)
    {
        for (int attempt = 0; attempt < kPickAttempts; ++attempt)
        {
            double r;
            // The index bounds here and below follow the table lengths, 10 and 11, and must change
            // with them.
            if (tonal)
                r = kHarmonic[draw.integer (0, 9)];
            else
            {
                const double ratio = kInharmonic[draw.integer (0, 10)];
                // The detuning comes before the range test, so a ratio near a limit can pass or
                // fail by its detune.
                r = ratio * draw.uniform (0.97, 1.03);
            }
            if (lo <= r && r <= hi)
                return r;
        }
        return lo;
    }

    // Builds ids such as op2Ratio. The temporary strings live until each set call has returned, so
    // the raw pointers stay valid.
    void setOp (int n, double ratio, double index, double decay)
    {
        const juce::String op = "op" + juce::String (n);
        set ((op + "Ratio").toRawUTF8(), ratio);
        set ((op + "Index").toRawUTF8(), index);
        set ((op + "Dec").toRawUTF8(), decay);
    }

    // The draws of an operator come in the order ratio, index, decay.
    void drawOp (int n, double ratioLo, double ratioHi, double indexLo, double indexHi, double decLo, double decHi)
    {
        // Ratio and index get their own variables because C++ leaves the evaluation order of call
        // arguments open; drawn inside the call, they could come in a different order on another
        // compiler.
        const double ratio = pick (ratioLo, ratioHi);
        const double index = draw.uniform (indexLo, indexHi);
        setOp (n, ratio, index, draw.logUniform (decLo, decHi));
    }

    void makeDonk()
    {
        set ("algo", draw.chance (0.6) ? 2 : 3);
        set ("pitch", draw.logUniform (110, 420));
        set ("drop", draw.uniform (3, 24));
        set ("sweep", draw.logUniform (2, 20));
        set ("decay", draw.logUniform (120, 450));
        set ("shape", draw.uniform (0.15, 0.55));
        drawOp (2, 0.5, 4.5, 2.5, 8, 6, 60);
        drawOp (3, 1, 8, 0, 3, 15, 150);
        drawOp (4, 3, 16, 0, 3, 2, 12);
    }

    void makePluck()
    {
        set ("algo", draw.chance (0.5) ? 0 : 3);
        // One draw picks the range and a second the pitch: 60 % fall in 40 to 130, the rest in 130
        // to 330.
        set ("pitch", draw.chance (0.6) ? draw.logUniform (40, 130) : draw.logUniform (130, 330));
        // Four in ten get no drop, and then no second draw is made.
        set ("drop", draw.chance (0.6) ? draw.uniform (0, 5) : 0.0);
        set ("sweep", draw.logUniform (2, 10));
        set ("decay", draw.logUniform (200, 1000));
        set ("shape", draw.uniform (0.25, 0.6));
        drawOp (2, 0.5, 3, 1.5, 6, 8, 120);
        drawOp (3, 1, 6, 0, 3, 10, 200);
        drawOp (4, 1, 8, 0, 2, 3, 40);
    }

    void makeMetal()
    {
        // The algorithm is fixed here, so it costs no draw. This is the only family to set
        // indexSus and c2Lvl; the others keep the defaults.
        set ("algo", 1);
        set ("pitch", draw.logUniform (140, 700));
        set ("drop", draw.uniform (0, 3));
        set ("sweep", draw.logUniform (1, 8));
        set ("decay", draw.logUniform (200, 900));
        set ("shape", draw.uniform (0.05, 0.35));
        set ("indexSus", draw.uniform (0, 0.12));
        set ("c2Lvl", draw.uniform (0.4, 0.9));
        drawOp (2, 1, 5, 1, 5, 20, 200);
        {
            const double ratio = pick (2.5, 16); // index 0: no draw between ratio and decay
            setOp (3, ratio, 0, draw.logUniform (300, 1500));
        }
        drawOp (4, 1, 8, 1, 6, 30, 300);
    }

    void makeZap()
    {
        set ("algo", 0);
        set ("pitch", draw.logUniform (45, 160));
        set ("drop", draw.uniform (18, 48));
        set ("sweep", draw.logUniform (4, 40));
        // Half of these sounds get exactly 1, the others 0 to 0.6, so nothing falls between. Other
        // families leave modDrop at its default.
        set ("modDrop", draw.chance (0.5) ? 1.0 : draw.uniform (0, 0.6));
        set ("decay", draw.logUniform (120, 500));
        set ("shape", draw.uniform (0.3, 0.6));
        drawOp (2, 0.5, 3, 1, 5, 20, 120);
        drawOp (3, 0.5, 4, 0, 2, 20, 120);
        // Only the ratio is drawn; index 0 and decay 20 are constants and use no draws.
        setOp (4, pick (1, 4), 0, 20);
    }

    void makeNoisy()
    {
        set ("algo", draw.chance (0.5) ? 0 : 3);
        set ("pitch", draw.logUniform (100, 500));
        set ("drop", draw.uniform (0, 12));
        set ("sweep", draw.logUniform (2, 12));
        set ("decay", draw.logUniform (60, 400));
        set ("shape", draw.uniform (0.2, 0.55));
        set ("feedback", draw.uniform (0.5, 1));
        drawOp (2, 0.5, 4, 1, 5, 10, 80);
        drawOp (3, 0.5, 4, 1, 4, 10, 80);
        drawOp (4, 0.5, 4, 1, 5, 10, 80);
    }

    // Runs after the family's own settings, so what it sets here replaces them. Click, drive and
    // lp keep their defaults when their chance fails.
    void shareRules()
    {
        // Noisy sounds already carry their strong feedback and make no draw for the light one.
        if (family != noisy && draw.chance (0.25))
            set ("feedback", draw.uniform (0.05, 0.3));
        if (draw.chance (0.5))
        {
            set ("click", draw.uniform (0.05, 0.35));
            set ("clickHz", draw.logUniform (1500, 9000));
            set ("clickDecay", draw.logUniform (0.5, 5));
        }
        if (draw.chance (0.25))
            set ("drive", draw.uniform (0.1, 0.4));
        if (draw.chance (0.3))
            set ("lp", draw.logUniform (5000, 16000));
        // Always set, unlike the options above: 15 % of sounds get exactly 0, the rest at least
        // 0.4.
        set ("coreWidth", draw.chance (0.85) ? draw.uniform (0.4, 1) : 0.0);
    }

    // make casts an index into kFamilyEdges to this type, so the first four must stay in the order
    // of the edges and noisy must stay last.
    enum Family
    {
        donk,
        pluck,
        metal,
        zap,
        noisy
    };

    GeneratorDraws draw;
    const std::vector<ParamSpec>& schema;
    Sound sound;
    Family family = donk;
    bool tonal = true;
};
} // namespace

Sound generateFMFree (std::mt19937& rng) { return FreeFmBuilder (rng).make(); }
} // namespace drum
