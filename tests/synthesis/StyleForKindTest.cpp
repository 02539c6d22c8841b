/*
 * Checks the lookup from kind number to style: kinds from 0 up reach their factory style, other
 * numbers one shared empty style. Addresses are compared, so an equal copy would fail.
 */
#include "synthesis/DrumSound.h"
#include "synthesis/Style.h"
#include "synthesis/StyleForKind.h"

#include <gtest/gtest.h>

namespace
{
TEST (StyleForKind, EachKindHasItsFactoryStyleAndOtherKindsShareOneEmptyStyle)
{
    // The position in this array is the kind number, so the order matters.
    const drum::Style* factory[] = { &drum::style_kick(),      &drum::style_snare(),   &drum::style_clap(),
                                     &drum::style_closedhat(), &drum::style_openhat(), &drum::style_fm() };
    for (int kind = 0; kind < drum::kKindCount; ++kind)
    {
        EXPECT_EQ (&drum::style (kind), factory[kind]) << kind;
        EXPECT_EQ (drum::style (kind).kind, kind);
    }

    const auto& none = drum::style (-1);
    for (int kind : { 6, 99, -7 })
        EXPECT_EQ (&drum::style (kind), &none) << kind;
    EXPECT_EQ (none.kind, -1);
    EXPECT_TRUE (none.seeds.empty());
    EXPECT_TRUE (none.lo.empty());
    EXPECT_TRUE (none.hi.empty());
}
} // namespace
