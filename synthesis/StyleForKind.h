#pragma once

namespace drum
{
struct Style;

// The factory style of a drum kind (0 kick .. 5 fm); any other kind gets one process-wide empty style
// (kind -1, no seeds, empty box). Built once on first use, safe to call from any thread.
const Style& style (int kind);
} // namespace drum
