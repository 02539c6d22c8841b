#pragma once

namespace kelvotest
{
// The design's step grid, 592 x 112, in its own units: cells kE wide and kP apart from x = 12, and the
// heights at which a click lands in the nudge row, the header and the cells.
constexpr float kE = 15.8125f, kP = 17.8125f;
inline float stepX (int step) { return 12.0f + (float) step * kP; }
inline float middleX (int step) { return stepX (step) + kE / 2.0f; }
constexpr float kNudgeY = 8.0f, kHeaderY = 24.0f, kCellY = 80.0f;
} // namespace kelvotest
