#pragma once
#include "synthesis/RichRenderer.h"

#include <cstddef>
#include <vector>

namespace drum::rich
{
// A bound on what the rich model's room still adds, closer than Room::outputBound, which bounds every
// later sample by all the energy the room holds at once. The room is linear: from a moment on (the
// origin) its state is that of a copy of it fed silence plus that of an empty room fed the input, up
// to rounding. So a sample it adds is at most
// - what the copy gives at that sample: the copy is run on with silence until the energy left in it
//   bounds every later sample (Room::outputBound with no input) below half the largest it gave, and
//   the largest sample of each 5 ms of the run from then on is kept;
// - plus what the input from the origin on can make of an empty room (Room::inputBound of its energy);
// - plus the drift, which bounds the rounding that sets the room apart from the two.
class RoomAhead
{
public:
    // Runs a copy of `room`, as it stands before sample `origin`, on with silence until the energy left
    // bounds every later sample by less than what it gave in the run, or the render ends. Allocates
    // only to grow.
    void start (const Room& room, size_t origin);

    bool started() const noexcept { return running; }
    size_t origin() const noexcept { return first; }

    // No sample the room adds from sample `next` on (at or after the origin) exceeds this times the
    // amount, given that the root of the energy of its input from the origin on is at most `inputRoot`.
    // Infinity where Room::outputBound is.
    double boundFrom (size_t next, double inputRoot) const noexcept;

    // Whether `next` lies past the run (or there is none): only the energy left at its end bounds the
    // samples from there on, and a new start from the room as it then stands comes out no higher.
    bool passed (size_t next) const noexcept;

private:
    Room copy;
    std::vector<double> after; // per block of the run: the largest sample from its start on
    size_t first = 0;
    double rest = 0.0;      // bounds every sample after the run
    double drift = 0.0;     // per unit of what the room holds and takes: the rounding that sets it apart from the copy
    double heldFirst = 0.0; // Room::outputBound of what the room held at the origin
    bool running = false;
};
} // namespace drum::rich
