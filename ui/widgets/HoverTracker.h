#pragma once
#include <functional>
#include <utility>
#include <juce_gui_basics/juce_gui_basics.h>

// Follows which part of a view lies under the pointer. The view keeps the hovered part in a member of its own,
// which its painting reads to light that part, and hands its pointer moves and exits to the tracker; the tracker
// asks the view which part is at the pointer and repaints only when the part changes, so gliding across one part
// costs nothing. The whole view is repainted, not the part's own area: a lit part often lights something beside
// it (a hovered fader's readout, the compressor curve under its amount, the other button of a pair).
template <typename Part>
class HoverTracker
{
public:
    using PartAt = std::function<Part (juce::Point<float>)>;

    // hoveredMember: the view's member that holds the part under the pointer; nothing: its value with no part there.
    HoverTracker (juce::Component& owner, Part& hoveredMember, Part nothing, PartAt lookUp)
            : view (owner), hovered (hoveredMember), none (std::move (nothing)), partAt (std::move (lookUp))
    {
    }

    // The pointer is at a point in the view's own coordinates: a move, or a release after a drag.
    void pointerAt (juce::Point<float> position) { show (partAt (position)); }
    // The pointer has left the view.
    void pointerLeft() { show (none); }

private:
    void show (Part part)
    {
        if (part == hovered)
            return;
        hovered = std::move (part);
        view.repaint();
    }

    juce::Component& view;
    Part& hovered;
    const Part none;
    const PartAt partAt;
};
