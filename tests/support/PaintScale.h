#pragma once

namespace kelvotest
{
// Panels whose paint is looked at closely are drawn at four times their design size: a design unit is then
// four pixels, and a pixel read at a design point lies well inside what was drawn there.
constexpr float kPaintScale = 4.0f;
} // namespace kelvotest
