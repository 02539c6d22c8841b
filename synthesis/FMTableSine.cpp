/*
 * Builds the sine table and its rows of value and slope once each, on first use, and looks up the
 * angles that the inline tableSin() passes on. sineSteps() fetches sinTable() itself, so callers
 * need no set order.
 */
#include "synthesis/FMTableSine.h"

namespace drum::fmdetail
{
const SineSteps& sineSteps() noexcept
{
    static const SineSteps steps = []
    {
        SineSteps s {};
        const auto& table = sinTable();
        for (size_t j = 0; j < static_cast<size_t> (kTableSize); ++j)
        {
            const double a = table[j];
            s.row[j + 1][0] = a;
            s.row[j + 1][1] = static_cast<double> (table[j + 1]) - a;
        }
        s.row[0][0] = s.row[kTableSize][0];
        s.row[0][1] = s.row[kTableSize][1];
        return s;
    }();
    return steps;
}

double wideTableSin (const SineSteps& steps, double k) noexcept
{
    // Tested first, because a not-a-number remainder has no defined conversion to a row index.
    if (! std::isfinite (k))
        return 0.0;
    const double whole = std::floor (k);
    double wrapped = std::fmod (whole, static_cast<double> (kTableSize));
    // fmod keeps the sign of its first argument: k = -0.25 has floor -1, which wraps to step 4095
    // with remainder 0.75.
    if (wrapped < 0.0)
        wrapped += kTableSize;
    const double* e = steps.step (static_cast<size_t> (wrapped));
    return e[0] + e[1] * (k - whole);
}

namespace
{
// Builds the tables while the program starts, before any audio thread runs.
[[maybe_unused]] const bool s_tablesBuilt = sineSteps().step (0)[1] > 0.0;
} // namespace

const std::vector<float>& sinTable()
{
    static const std::vector<float> table = []
    {
        std::vector<float> t (kTableSize + 1);
        // Includes kTableSize itself, so that the last step, 4095, has a right neighbour for its
        // slope.
        for (int i = 0; i <= kTableSize; ++i)
            t[static_cast<size_t> (i)] = static_cast<float> (std::sin (kTwoPi * i / kTableSize));
        return t;
    }();
    return table;
}

double fastSin (double x) noexcept { return tableSin (sineSteps(), x); }
} // namespace drum::fmdetail
