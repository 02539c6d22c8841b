/*
 * Translates pointer positions and keys into changes of the open place, the crumbs, the scroll
 * position and the selected file. Hover and presses use the same fixed rectangles and helpers,
 * tested in a matching order, so the part that lights up is the part that reacts. Whatever changes
 * the place or the crumbs sets them and the scroll first and then calls requestList, which copies
 * them and empties the rows. Files are picked through pickRow, by press or by arrow key, and close
 * hides the component without destroying it.
 */
#include "ui/sample/SampleBrowser.h"

// The browser's gestures: hover, presses, double clicks, the wheel and the keys.

namespace
{
// Hit areas; each range takes its lower bound and leaves out its upper one.
const juce::Rectangle<float> kCard (24.0f, 73.0f, 552.0f, 374.0f);
const juce::Rectangle<float> kCloseArea (546.0f, 81.0f, 24.0f, 24.0f);
const juce::Rectangle<float> kBackArea (177.0f, 80.0f, 18.0f, 18.0f);
const juce::Rectangle<float> kAddFolderArea (24.0f, 411.0f, 150.0f, 24.0f);
const juce::Rectangle<float> kListArea (175.0f, 125.0f, 383.0f, 312.0f);
// Reaches 8 units further right than the list, so the wheel also works over the strip beside the
// rows, where a press hits no row.
const juce::Rectangle<float> kWheelArea (175.0f, 125.0f, 391.0f, 312.0f);
constexpr float kSidebarRight = 174.0f;
constexpr float kRemoveCrossLeft = 150.0f;
constexpr float kFirstFolderTop = 223.0f;
constexpr float kStarLeft = 531.0f, kStarRight = 551.0f;
constexpr float kRevealLeft = 511.0f;

struct SidebarPlace
{
    int place;
    float top;
};
constexpr SidebarPlace kFixedPlaces[] = { { BrowserListing::factory, 125.0f },
                                          { BrowserListing::favorites, 149.0f },
                                          { BrowserListing::userImports, 173.0f } };

bool within (float v, float lo, float hi) { return v >= lo && v < hi; }

// The place of the sidebar row under a point (x already left of the list); -1 for none.
int sidebarPlaceAt (juce::Point<float> at, int folderCount)
{
    // The three fixed rows cover 125 to 197. Between there and the first folder at 223 nothing
    // matches, so the gap gives -1.
    for (const auto& fixed : kFixedPlaces)
        if (within (at.y, fixed.top, fixed.top + SampleBrowser::kRowHeight))
            return fixed.place;
    if (at.y >= kFirstFolderTop)
    {
        // At y 250 this is 27 / 24, so index 1, the second folder. Heights below the last folder
        // fail the count test.
        const int index = (int) ((at.y - kFirstFolderTop) / SampleBrowser::kRowHeight);
        if (index < folderCount)
            return BrowserListing::firstUserFolder + index;
    }
    return -1;
}

enum class RowPart
{
    body,
    star,
    reveal
};

RowPart rowPartAt (juce::Point<float> at, float rowTop)
{
    // The icons leave out 2 units at the top and bottom of the 24 unit row; a press in those
    // margins counts as the row's body.
    if (within (at.y, rowTop + 2.0f, rowTop + 22.0f))
    {
        if (within (at.x, kStarLeft, kStarRight))
            return RowPart::star;
        if (within (at.x, kRevealLeft, kStarLeft))
            return RowPart::reveal;
    }
    return RowPart::body;
}
} // namespace

// The first visible row when the list is scrolled to its end: 20 rows give 7, and 13 or fewer give
// 0.
int SampleBrowser::maxScroll() const { return juce::jmax (0, (int) rows.size() - kVisibleRows); }

int SampleBrowser::rowAt (juce::Point<float> at) const
{
    if (! kListArea.contains (at))
        return -1;
    // With scroll at 5, y 200 lies 75 units below the list's top, which is screen row 3 and so row
    // 8. The area test above keeps the division from seeing a negative height, and the check below
    // rejects the empty space under a short list.
    const int index = (int) ((at.y - kListTop) / kRowHeight) + scroll;
    return index >= 0 && index < (int) rows.size() ? index : -1;
}

// Finds what lies under the pointer and repaints when that differs from the last state. The
// add-folder strip is tested before the sidebar because the eighth folder's row, 391 to 415,
// reaches into it from 411; mouseDown keeps the same order.
void SampleBrowser::updateHover (juce::Point<float> at)
{
    int kind = hoverNone, index = -1;
    bool remove = false;
    if (kCloseArea.contains (at))
    {
        kind = hoverClose;
    }
    else if (kBackArea.contains (at))
    {
        kind = hoverBack;
    }
    else if (kAddFolderArea.contains (at))
    {
        kind = hoverAddFolder;
    }
    else if (within (at.x, kCard.getX(), kSidebarRight) && sidebarPlaceAt (at, store.folders.size()) >= 0)
    {
        kind = hoverPlace;
        index = sidebarPlaceAt (at, store.folders.size());
        // The fixed places have no cross, so removal is offered for user folders alone, from x 150
        // on.
        remove = index >= BrowserListing::firstUserFolder && at.x >= kRemoveCrossLeft;
    }
    else if (const int row = rowAt (at); row >= 0)
    {
        kind = hoverRow;
        index = row;
    }

    // Stored even when the hover state stays the same, since the repaint for a row further down
    // depends on it.
    pointer = at.roundToInt();
    if (kind != hoverKind || index != hoverIndex || remove != hoverRemove)
    {
        hoverKind = kind;
        hoverIndex = index;
        hoverRemove = remove;
        repaint();
    }
    else if (kind == hoverRow)
    {
        repaint(); // the reveal icon lights under the pointer
    }
}

void SampleBrowser::mouseMove (const juce::MouseEvent& e) { updateHover (e.position); }

void SampleBrowser::mouseExit (const juce::MouseEvent&)
{
    hoverKind = hoverNone;
    hoverIndex = -1;
    hoverRemove = false;
    pointer = { -1, -1 };
    repaint();
}

void SampleBrowser::close()
{
    setVisible (false);
    if (onClosed)
        onClosed();
}

// The crumbs belong to the old place and would lead to wrong sub-folders in the new one, so they
// are cleared before requestList copies them.
void SampleBrowser::selectPlace (int placeId)
{
    place = placeId;
    crumbs.clear();
    scroll = 0;
    requestList();
}

void SampleBrowser::removeFolder (int index)
{
    store.folders.remove (index);
    // The online flags run parallel to the folders, so the same index goes from both. The size
    // test covers a flag list shorter than the folder list.
    if (index < (int) online.size())
        online.erase (online.begin() + index);
    store.save();

    const int removedPlace = BrowserListing::firstUserFolder + index;
    // Place ids of user folders follow their position in the list. If the third folder is open and
    // the first is removed, the open one becomes the second and its id drops by one; its rows stay
    // valid, so no new listing is needed. Removing the open folder itself falls back to Factory.
    if (place == removedPlace)
        selectPlace (BrowserListing::factory);
    else if (place > removedPlace)
        --place; // the same folder stays open under its new place
    repaint();
}

// The index must be that of an existing file row; callers rule out folders and missing files. The
// selection is set before onPick runs.
void SampleBrowser::pickRow (int index)
{
    const auto& row = rows[(size_t) index];
    selected = row.path;
    repaint();
    if (onPick)
        onPick (juce::File (row.path));
}

void SampleBrowser::mouseDown (const juce::MouseEvent& e)
{
    const auto at = e.position;
    // Comes first, so a press outside the card or on the cross does nothing but close.
    if (! kCard.contains (at) || kCloseArea.contains (at))
    {
        close();
        return;
    }
    if (isShowing())
        grabKeyboardFocus();

    if (kAddFolderArea.contains (at))
    {
        addFolder();
        return;
    }
    if (kBackArea.contains (at))
    {
        // Favorites and User Imports have no level to go up to. Elsewhere the last crumb is
        // dropped, so Drums, Kicks becomes Drums; at the root the press is swallowed.
        if (place != BrowserListing::favorites && place != BrowserListing::userImports && ! crumbs.isEmpty())
        {
            crumbs.remove (crumbs.size() - 1);
            scroll = 0;
            requestList();
        }
        return;
    }
    if (at.x < kSidebarRight)
    {
        const int placeId = sidebarPlaceAt (at, store.folders.size());
        if (placeId >= BrowserListing::firstUserFolder && at.x >= kRemoveCrossLeft)
            removeFolder (placeId - BrowserListing::firstUserFolder);
        else if (placeId >= 0)
            selectPlace (placeId);
        return;
    }

    const int index = rowAt (at);
    // A single press on a folder does nothing; entering it takes a double click.
    if (index < 0 || rows[(size_t) index].isFolder)
        return;
    // Copied, because a star press in Favorites goes on to requestList, which clears the rows.
    const auto row = rows[(size_t) index];
    // The row's top on screen depends on its position after scrolling, so the scroll is taken off
    // the index.
    const auto part = rowPartAt (at, kListTop + kRowHeight * (float) (index - scroll));
    if (part == RowPart::star)
    {
        store.toggleFavorite (row.path);
        // Toggling a star here changes the list being shown, so it is fetched again; in other
        // places a repaint is enough.
        if (place == BrowserListing::favorites)
            requestList();
        repaint();
    }
    else if (! row.missing)
    {
        if (part == RowPart::reveal)
            reveal (row.path);
        else
            pickRow (index);
    }
}

void SampleBrowser::mouseDoubleClick (const juce::MouseEvent& e)
{
    const int index = rowAt (e.position);
    if (index < 0)
        return;
    // The reference holds until requestList empties the rows, so the folder's name goes into the
    // crumbs first.
    const auto& row = rows[(size_t) index];
    if (row.isFolder)
    {
        crumbs.add (row.name);
        scroll = 0;
        requestList();
        return;
    }
    // Each press of the double click has already picked the file, or starred or revealed it.
    if (! row.missing && rowPartAt (e.position, kListTop + kRowHeight * (float) (index - scroll)) == RowPart::body)
        close();
}

void SampleBrowser::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! kWheelArea.contains (e.position) || wheel.deltaY == 0.0f)
        return;
    // One row per wheel event, however large the delta, and held between 0 and the last full page.
    scroll = juce::jlimit (0, maxScroll(), scroll + (wheel.deltaY > 0.0f ? -1 : 1));
    // The rows have moved under a resting pointer, so the hovered index has to be worked out
    // again.
    updateHover (e.position);
    repaint();
}

bool SampleBrowser::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        // Escape with a modifier is left unhandled, so it can go on to another key handler.
        if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
            return false;
        close();
        return true;
    }

    const bool up = key.getKeyCode() == juce::KeyPress::upKey;
    if (! up && key.getKeyCode() != juce::KeyPress::downKey)
        return false;

    const int count = (int) rows.size();
    const int step = up ? -1 : 1;
    // The starting point when the selected file isn't in the list: the top for down, the bottom
    // for up. A match below replaces it with the neighbouring row.
    int index = up ? count - 1 : 0;
    for (int i = 0; i < count; ++i)
    {
        if (! rows[(size_t) i].isFolder && rows[(size_t) i].path.equalsIgnoreCase (selected))
        {
            index = i + step;
            break;
        }
    }
    // Steps over folders and missing files in the direction of travel, which can run past either
    // end.
    while (index >= 0 && index < count && (rows[(size_t) index].isFolder || rows[(size_t) index].missing))
        index += step;
    if (index < 0 || index >= count)
        return true; // at the end of the list the key does nothing, and is still taken

    // Scrolls as little as needed: a row above the view becomes the first line, one below it the
    // last. Going to row 20 from scroll 7 gives 20 - 12 = 8.
    if (index < scroll)
        scroll = index;
    else if (index >= scroll + kVisibleRows)
        scroll = juce::jmin (index - (kVisibleRows - 1), maxScroll());
    pickRow (index);
    return true;
}
