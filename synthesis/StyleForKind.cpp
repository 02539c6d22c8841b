/*
 * Maps a kind number to its style with a switch, so callers get a valid reference for any number,
 * even one outside the six kinds.
 */
#include "synthesis/StyleForKind.h"

#include "synthesis/DrumSound.h"
#include "synthesis/Style.h"

namespace drum
{
namespace
{
const Style& emptyStyle()
{
    static const Style none = []
    {
        Style s;
        s.kind = -1;
        return s;
    }();
    return none;
}
} // namespace

const Style& style (int kind)
{
    // A kind without its own case here silently gets the empty style.
    switch (kind)
    {
        case kKick:
            return style_kick();
        case kSnare:
            return style_snare();
        case kClap:
            return style_clap();
        case kClosedHat:
            return style_closedhat();
        case kOpenHat:
            return style_openhat();
        case kFm:
            return style_fm();
        default:
            return emptyStyle();
    }
}
} // namespace drum
