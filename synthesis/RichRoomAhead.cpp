#include "synthesis/RichRoomAhead.h"

#include "synthesis/AudibleEnd.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace drum::rich
{
namespace
{
using blocks::kRoundingRoom;

constexpr size_t kBlock = 240;       // the run's samples are kept as the largest of each 5 ms
constexpr size_t kBlocksPerRest = 4; // how often the run weighs the energy left: that reads every line
constexpr double kRestShare = 0.5;   // the run stops once the energy left bounds below this share of its largest sample
} // namespace

void RoomAhead::start (const Room& room, size_t origin)
{
    copy = room;
    first = origin;
    running = true;
    after.clear();

    const double held = copy.outputBound (0.0);
    rest = held;
    if (! std::isfinite (held))
        return;

    // The room and the copy differ, beyond the input, only by the rounding of their steps: each step
    // rounds every value it writes by a few units in the last place of the sizes involved, at most
    // 8 DBL_EPSILON x the root of the energy held plus the input, and that root is at most sqrt 2 times
    // the sample bounds `heldFirst` and `input` stand for. The loop carries such errors on as it carries
    // an input (energy 4 e^2 / (1 - g^2) per step of error e, a sample within the root of half of it),
    // so over the render's K steps, counting the room's rounding and the copy's, they stay within
    // 2 x 8 sqrt 2 x sqrt (2 K / (1 - g^2)) = 32 sqrt (K / (1 - g^2)) DBL_EPSILON times those bounds;
    // the drift below is eight times that.
    const double loop = copy.boundedLoop();
    drift = 256.0 * DBL_EPSILON * std::sqrt (static_cast<double> (blocks::kModelLength) / (1.0 - loop * loop));
    heldFirst = held;

    double largest = 0.0;
    const double silence[kBlock] = {};
    for (size_t made = origin; made < blocks::kModelLength;)
    {
        double left[kBlock] = {}, right[kBlock] = {};
        const size_t count = std::min (kBlock, blocks::kModelLength - made);
        copy.process (silence, 1.0, left, right, count);
        double blockLargest = 0.0;
        for (size_t i = 0; i < count; ++i)
            blockLargest = std::max ({ blockLargest, std::abs (left[i]), std::abs (right[i]) });
        after.push_back (blockLargest);
        largest = std::max (largest, blockLargest);
        made += count;
        if (after.size() % kBlocksPerRest == 0 || made == blocks::kModelLength)
        {
            rest = copy.outputBound (0.0);
            if (rest <= kRestShare * largest)
                break;
        }
    }
    for (size_t b = after.size(); b-- > 1;)
        after[b - 1] = std::max (after[b - 1], after[b]);
}

double RoomAhead::boundFrom (size_t next, double inputRoot) const noexcept
{
    if (! running || next < first || ! std::isfinite (rest))
        return std::numeric_limits<double>::infinity();
    // A sample inside a block of the run is bounded by that block's largest sample from its start on.
    const size_t block = (next - first) / kBlock;
    const double own = std::max (block < after.size() ? after[block] : 0.0, rest);
    const double input = copy.inputBound (inputRoot);
    return kRoundingRoom * (own + input) + drift * (heldFirst + input);
}

bool RoomAhead::passed (size_t next) const noexcept
{
    return ! running || next < first || (next - first) / kBlock >= after.size();
}
} // namespace drum::rich
