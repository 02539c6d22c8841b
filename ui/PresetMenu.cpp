/*
 * Draws a pop-up card with a scrolling list on top and a block of action rows below it, and
 * reports the id of the clicked row through onPick. open() takes both row sets and works out box
 * and listArea, which painting, hit testing and wheel handling then share, so it has to run before
 * the menu is of use. Mouse positions go through hitAt(), whose (kind, index) pair feeds both the
 * hover highlight and the click: kind 0 is a list row, 1 an action, -1 nothing. Positions are
 * fixed in the component's own coordinates, and a click outside the card hides the menu.
 */
#include "ui/PresetMenu.h"
#include <cmath>
#include "ui/OrvaneLookAndFeel.h"

namespace
{
// kHeading is more than the space above the list: the list starts 28 below the card top (58 - 30),
// and the other 8 end up as padding under the last action.
constexpr float kCardX = 180.0f, kCardY = 30.0f, kCardWidth = 240.0f, kHeading = 36.0f;
constexpr float kListX = 184.0f, kListY = 58.0f, kListWidth = 232.0f;
constexpr float kWheelRows = 6.0f; // rows per wheel unit
constexpr int kScrollbarRows = 8;  // from this many rows the list scrolls
// ARGB values: the card is opaque, the rest are white at low alpha, so they lighten whatever lies
// beneath.
constexpr juce::uint32 kCard = 0xff151515, kOutline = 0x17ffffff, kTrack = 0x0dffffff, kThumb = 0x40ffffff,
                       kDivider = 0x12ffffff;

// An id of 0 marks a separator, so a pickable action needs a non-zero id.
float heightOf (const PresetMenu::Item& item)
{
    return item.id == 0 ? PresetMenu::kSeparatorHeight : PresetMenu::kRowHeight;
}
} // namespace

PresetMenu::PresetMenu() { setWantsKeyboardFocus (true); }

float PresetMenu::actionTop (int index) const
{
    // One separator height is kept free between list and actions; open() adds the same gap to the
    // card height, so change both together.
    float y = listArea.getBottom() + kSeparatorHeight;
    for (int i = 0; i < index; ++i)
        y += heightOf (actions[(size_t) i]);
    return y;
}

void PresetMenu::open (std::vector<Item> listRows, std::vector<Item> actionRows)
{
    items = std::move (listRows);
    actions = std::move (actionRows);
    const float listHeight = (float) juce::jmin (rows(), kVisibleRows) * kRowHeight;
    float actionsHeight = 0.0f;
    for (const auto& a : actions)
        actionsHeight += heightOf (a);
    box = { kCardX, kCardY, kCardWidth, kHeading + listHeight + kSeparatorHeight + actionsHeight };
    listArea = { kListX, kListY, kListWidth, listHeight };

    const int maxScroll = juce::jmax (0, rows() - kVisibleRows);
    scroll = 0;
    // Puts the ticked row fourth from the top, clamped to the scroll range: row 10 gives scroll 7
    // if maxScroll allows it. With several ticked rows the last one wins.
    for (int k = 0; k < rows(); ++k)
        if (items[(size_t) k].ticked)
            scroll = juce::jmin (maxScroll, juce::jmax (0, k - 3));
    wheelAccum = 0.0f;
    hoverKind = hoverIndex = -1;

    // Must come before grabKeyboardFocus(), since a component that isn't showing can't take the
    // focus Escape relies on.
    setVisible (true);
    toFront (false);
    grabKeyboardFocus();
    repaint();
}

std::pair<int, int> PresetMenu::hitAt (juce::Point<float> p) const
{
    // Also serves as the left edge for the action rows, whose own test checks just the right edge.
    if (p.x < listArea.getX())
        return { -1, -1 };
    if (listArea.contains (p))
        for (int j = 0; scroll + j < juce::jmin (scroll + kVisibleRows, rows()); ++j)
        {
            const int r = scroll + j;
            const float top = listArea.getY() + kRowHeight * (float) j;
            if (items[(size_t) r].enabled && p.y >= top && p.y < top + kRowHeight)
                return { 0, r };
        }
    for (int i = 0; i < (int) actions.size(); ++i)
    {
        const auto& a = actions[(size_t) i];
        const float top = actionTop (i);
        if (a.id != 0 && a.enabled && p.y >= top && p.x < listArea.getRight() && p.y < top + kRowHeight)
            return { 1, i };
    }
    return { -1, -1 };
}

void PresetMenu::setHover (std::pair<int, int> hit)
{
    // Mouse moves within one row stop here and cause no repaint.
    if (hit.first == hoverKind && hit.second == hoverIndex)
        return;
    hoverKind = hit.first;
    hoverIndex = hit.second;
    repaint();
}

void PresetMenu::mouseMove (const juce::MouseEvent& e) { setHover (hitAt (e.position)); }

void PresetMenu::mouseExit (const juce::MouseEvent&) { setHover ({ -1, -1 }); }

void PresetMenu::mouseDown (const juce::MouseEvent& e)
{
    const auto [kind, index] = hitAt (e.position);
    if (kind < 0)
    {
        // Clicks on the heading, a separator or a disabled row leave the menu open.
        if (! box.contains (e.position))
            setVisible (false);
        return;
    }
    // The id is copied and the menu hidden before the callback runs, so onPick may call open()
    // again, replacing both vectors, without the new menu being hidden afterwards.
    const int id = kind == 0 ? items[(size_t) index].id : actions[(size_t) index].id;
    setVisible (false);
    if (onPick)
        onPick (id);
}

void PresetMenu::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! listArea.contains (e.position) || rows() < kScrollbarRows)
        return;
    // Fractions carry over between events so that small deltas add up: two of 0.1 give -0.6, then
    // -1.2, which scrolls up one row and keeps -0.2.
    wheelAccum += -kWheelRows * wheel.deltaY;
    const int whole = (int) wheelAccum; // toward zero
    if (whole == 0)
        return;
    wheelAccum -= (float) whole;
    const int next = juce::jlimit (0, rows() - kVisibleRows, scroll + whole);
    if (next == scroll)
        return;
    scroll = next;
    hoverKind = hoverIndex = -1;
    setHover (hitAt (e.position));
    // Needed even after setHover(), which returns without repainting when no row is under the
    // pointer.
    repaint();
}

bool PresetMenu::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Takes plain Escape alone; returning false lets JUCE offer other keys elsewhere.
    if (key.getKeyCode() != juce::KeyPress::escapeKey || mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() ||
        mods.isCommandDown())
        return false;
    setVisible (false);
    return true;
}

void PresetMenu::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (kCard));
    g.fillRoundedRectangle (box, 6.0f);
    g.setColour (juce::Colour (kOutline));
    // Insetting by half the stroke width keeps the one-unit outline inside the card, hence radius
    // 5.5 against 6.
    g.drawRoundedRectangle (box.getX() + 0.5f, box.getY() + 0.5f, juce::jmax (box.getWidth() - 1.0f, 0.0f),
                            juce::jmax (box.getHeight() - 1.0f, 0.0f), 5.5f, 1.0f);
    OrvaneLookAndFeel::drawCardSectionLabel (
        g, { box.getX() + 26.0f, box.getY() + 10.0f, box.getWidth() - 26.0f, 18.0f }, "PRESETS");

    const bool scrolls = rows() >= kScrollbarRows;
    {
        // Every row is drawn, including those scrolled out of view, and the clip hides them. The
        // scope's end restores the full area for the scrollbar and actions.
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (listArea.toNearestInt());
        for (int r = 0; r < rows(); ++r)
        {
            const auto& item = items[(size_t) r];
            const juce::Rectangle<float> area (listArea.getX(), listArea.getY() + (float) (r - scroll) * kRowHeight,
                                               listArea.getWidth(), kRowHeight);
            OrvaneLookAndFeel::drawCardRow (g, area, item.text, hoverKind == 0 && hoverIndex == r ? 1.0f : 0.0f,
                                            item.ticked, item.enabled, scrolls ? 8.0f : 0.0f);
        }
    }

    if (scrolls)
    {
        const juce::Rectangle<float> track (listArea.getRight() - 5.0f, listArea.getY() + 4.0f, 3.0f,
                                            listArea.getHeight() - 8.0f);
        g.setColour (juce::Colour (kTrack));
        g.fillRoundedRectangle (track, 1.5f);
        const float thumbHeight = juce::jmax (14.0f, (float) kVisibleRows * track.getHeight() / (float) rows());
        // Maps scroll 0 to the track top and the last scroll position to the thumb touching the
        // track bottom. The division needs kScrollbarRows to stay above kVisibleRows.
        const float thumbY = track.getY() +
                             (float) scroll / (float) (rows() - kVisibleRows) * (track.getHeight() - thumbHeight);
        g.setColour (juce::Colour (kThumb));
        g.fillRoundedRectangle (track.withY (thumbY).withHeight (thumbHeight), 1.5f);
    }

    const auto divider = [&] (float y)
    {
        g.setColour (juce::Colour (kDivider));
        // Rounding puts the line on a whole coordinate, so 263.5 draws at 264.
        g.fillRect (
            juce::Rectangle<float> (listArea.getX() + 10.0f, std::round (y), listArea.getWidth() - 20.0f, 1.0f));
    };
    divider (listArea.getBottom() + 5.5f);
    for (int i = 0; i < (int) actions.size(); ++i)
    {
        const auto& a = actions[(size_t) i];
        const float top = actionTop (i);
        if (a.id == 0)
            divider (top + 5.5f);
        else
            OrvaneLookAndFeel::drawCardRow (g, { listArea.getX(), top, listArea.getWidth(), kRowHeight }, a.text,
                                            hoverKind == 1 && hoverIndex == i ? 1.0f : 0.0f, a.ticked, a.enabled, 0.0f);
    }
}
