#pragma once
#include "synthesis/Generator.h"

namespace kelvotest
{
// The texture odds MAKE NEW draws with: a little under half the sounds dry, seeds with a floor of their own
// keep it half the time.
inline constexpr drum::TextureOdds kMakeNewOdds { 0.45, 0.5, 0.4, 0.3, 0.2 };
} // namespace kelvotest
