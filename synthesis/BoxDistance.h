#pragma once
#include "synthesis/FeatureMeasure.h"
#include "synthesis/Style.h"

namespace drum
{
// The distance of a sound that cannot be set against a box, beyond every measured sound's; a search for
// the sound nearest its box starts from it.
constexpr double kNoDistance = 1e9;

// How far measured features lie outside a style's feature box, in box widths: 0 inside the box widened
// by a margin (a third of the width for the first three features, a sixth for the rest), growing
// linearly beyond it. kNoDistance when the feature count does not match the box or a feature is not a
// number, so an unmeasurable sound never beats a measured one.
double outsideBox (const Style& style, const Features& features);
} // namespace drum
