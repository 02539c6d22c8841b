/*
 * Draws the sample browser in a single pass from state the component already holds: the open
 * place, its crumbs, the rows, the scroll offset and what the pointer is over. paint() works from
 * back to front, from the dimmed backdrop and the card through header and sidebar to the rows and
 * the scroll bar, so each later step lies over the earlier ones. The small helpers stroke icons,
 * some at positions passed in and some at x positions fixed to the list's columns. Hover changes
 * colours, the room given to names and which marks appear. Coordinates are fixed pixels, so moving
 * one part means adjusting the numbers of its neighbours.
 */
#include "ui/OrvaneLookAndFeel.h"
#include "ui/panels/BoxGraphics.h"
#include "ui/sample/SampleBrowser.h"

// Painting of the sample browser: the card, its header, the sidebar of places and the list.

namespace
{
using LAF = OrvaneLookAndFeel;

const juce::Colour kTextSoft (0xdbdddddd), kTextOff (0x66dddddd);
constexpr float kScrollTrackTop = 129.0f, kScrollTrackHeight = 304.0f;
constexpr float kThumbArea = 3952.0f; // the thumb's height times the rows: 13 rows fill the track
// The text goes through CharPointer_UTF8 because juce::String's plain char constructor accepts
// ASCII only.
const juce::String kDot (juce::CharPointer_UTF8 ("  \xc2\xb7  "));


// Only the vertical centre varies; the outline reaches 4.5 px above and below it. The colour is
// weakened to 70 % of its own alpha, which keeps the icon quieter than a name drawn in the same
// colour.
void drawFolderIcon (juce::Graphics& g, float centre, juce::Colour colour)
{
    juce::Path outline;
    outline.startNewSubPath (184.0f, centre + 4.5f);
    outline.lineTo (184.0f, centre - 4.5f);
    outline.lineTo (188.0f, centre - 4.5f);
    outline.lineTo (189.5f, centre - 3.0f);
    outline.lineTo (195.0f, centre - 3.0f);
    outline.lineTo (195.0f, centre + 4.5f);
    outline.closeSubPath();
    g.setColour (colour.withMultipliedAlpha (0.7f));
    g.strokePath (outline, juce::PathStrokeType (1.1f));
}

void drawStar (juce::Graphics& g, float cx, float cy, bool filled, juce::Colour colour)
{
    juce::Path star;
    star.addStar ({ cx, cy }, 5, 2.52f, 6.0f);
    g.setColour (colour);
    if (filled)
        g.fillPath (star);
    else
        g.strokePath (star, juce::PathStrokeType (1.0f));
}

void drawRevealIcon (juce::Graphics& g, float top, juce::Colour colour)
{
    g.setColour (colour);
    g.drawEllipse (516.0f, top + 7.0f, 8.0f, 8.0f, 1.0f);
    // The handle starts on the circle's rim. The centre is (520, top + 11) and the radius 4, so
    // the 45 degree point lies 4 * 0.707 = 2.83 further right and down.
    g.drawLine (522.83f, top + 13.83f, 526.5f, top + 17.5f, 1.0f);
}

void drawCross (juce::Graphics& g, float x0, float y0, float size, float thickness, juce::Colour colour)
{
    g.setColour (colour);
    g.drawLine (x0, y0, x0 + size, y0 + size, thickness);
    g.drawLine (x0, y0 + size, x0 + size, y0, thickness);
}
} // namespace

// direction multiplies the x offsets, so the same three points serve both ways: 1 puts the tip on
// the right, -1 on the left. With x = 186 and -1 the arms start at 188 and meet at 184.
void SampleBrowser::chevron (juce::Graphics& g, float x, float y, float direction, juce::Colour colour)
{
    juce::Path path;
    path.startNewSubPath (x - 2.0f * direction, y - 4.0f);
    path.lineTo (x + 2.0f * direction, y);
    path.lineTo (x - 2.0f * direction, y + 4.0f);
    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (1.3f));
}

void SampleBrowser::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x8c));

    g.setColour (juce::Colour (0xff151515));
    g.fillRoundedRectangle (24.0f, 73.0f, 552.0f, 374.0f, 6.0f);
    g.setColour (boxgfx::white (0x17));
    // The outline sits half a pixel inside the filled card, with a radius smaller by the same
    // half, so its 1 px stroke covers whole pixels and follows the card's corners.
    g.drawRoundedRectangle (24.5f, 73.5f, 551.0f, 373.0f, 5.5f, 1.0f);

    // Header: the track's badge and name, the way back, where the list is, and what it holds.
    g.setColour (juce::Colour (OrvaneLookAndFeel::Palette::textBright));
    g.fillRoundedRectangle (46.0f, 87.0f, 18.0f, 18.0f, 4.0f);
    g.setColour (juce::Colour (0xff101214));
    g.setFont (LAF::geistFont (12.0f));
    g.drawText (number, juce::Rectangle<float> (46.0f, 87.0f, 18.0f, 18.0f), juce::Justification::centred, false);

    const auto titleFont = LAF::rubikFont (17.0f);
    g.setFont (titleFont);
    g.setColour (juce::Colour (OrvaneLookAndFeel::Palette::textBright));
    g.drawText (LAF::fitText (titleFont, title.toUpperCase(), 96.0f),
                juce::Rectangle<float> (70.0f, 73.0f, 100.0f, 46.0f), juce::Justification::centredLeft, false);

    // Only these places can be descended into, so only they get the back arrow, and only once
    // crumbs show that the list is below the top level. Favorites and user imports are flat lists.
    const bool folderPlace = place == BrowserListing::factory || place >= BrowserListing::firstUserFolder;
    if (folderPlace && ! crumbs.isEmpty())
    {
        const bool hovered = hoverKind == hoverBack;
        if (hovered)
        {
            g.setColour (boxgfx::white (0x0e));
            g.fillRoundedRectangle (177.0f, 80.0f, 18.0f, 18.0f, 5.0f);
        }
        chevron (g, 186.0f, 89.0f, -1.0f, hovered ? juce::Colour (OrvaneLookAndFeel::Palette::text) : kTextSoft);
    }

    juce::StringArray pathParts (placeName (place));
    pathParts.addArray (crumbs);
    const auto pathFont = LAF::rubikFont (12.0f);
    g.setFont (pathFont);
    g.setColour (juce::Colour (OrvaneLookAndFeel::Palette::text));
    g.drawText (LAF::fitText (pathFont, pathParts.joinIntoString ("  /  ").toUpperCase(), 341.0f),
                juce::Rectangle<float> (197.0f, 81.0f, 341.0f, 16.0f), juce::Justification::centredLeft, false);

    juce::String subtitle;
    if (place == BrowserListing::favorites)
        subtitle = "Starred samples, from anywhere";
    else if (place == BrowserListing::userImports)
        subtitle = "The last 50 samples you dropped in";
    else
    {
        // By this branch the place is either the factory or a user folder, so subtracting
        // firstUserFolder gives the index into store.folders. The crumbs then extend that path
        // down to the level being shown.
        juce::StringArray parts (place == BrowserListing::factory
                                     ? juce::String ("Kelvo factory sounds")
                                     : store.folders[place - BrowserListing::firstUserFolder]);
        parts.addArray (crumbs);
        subtitle = parts.joinIntoString ("/");
    }
    // While loading is set the count is left out, since the rows may not be the final ones. Folder
    // rows are not counted, and only exactly one file takes the singular: 0 gives "0 files".
    if (! loading)
    {
        const auto files = std::count_if (rows.begin(), rows.end(), [] (const Row& r) { return ! r.isFolder; });
        subtitle = juce::String ((int) files) + (files == 1 ? " file" : " files") + kDot + subtitle;
    }
    const auto smallFont = LAF::rubikFont (9.0f);
    g.setFont (smallFont);
    g.setColour (juce::Colour (0x8cdddddd));
    g.drawText (LAF::fitText (smallFont, subtitle, 341.0f), juce::Rectangle<float> (197.0f, 98.0f, 341.0f, 12.0f),
                juce::Justification::centredLeft, false);

    drawCross (g, 553.0f, 88.0f, 10.0f, 1.4f,
               juce::Colour (0xffdddddd).withAlpha (hoverKind == hoverClose ? 1.0f : 0.86f));

    g.setColour (boxgfx::white (0x12));
    g.fillRect (36.0f, 119.0f, 528.0f, 1.0f);
    g.setColour (boxgfx::white (0x0f));
    g.fillRect (174.0f, 127.0f, 1.0f, 312.0f);

    // Sidebar: the three fixed places, then the user's folders.
    LAF::drawCardSectionLabel (g, { 46.0f, 203.0f, 120.0f, 16.0f }, "FOLDERS");
    // Worked out once before the rows are drawn. The place that holds the selected sample gets a
    // dot, even when another place is open.
    const int holder = placeHolding (selected);
    const auto placeRow = [&] (int placeId, float top)
    {
        const bool current = placeId == place;
        const bool hovered = hoverKind == hoverPlace && hoverIndex == placeId;
        // Fixed places have ids below firstUserFolder, so they come out negative and count as
        // online. A user folder with no entry in online yet also counts as online; the size test
        // has to come first to keep the index in range.
        const int folder = placeId - BrowserListing::firstUserFolder;
        const bool userFolder = folder >= 0;
        const bool isOnline = ! userFolder || folder >= (int) online.size() || online[(size_t) folder];
        if (current || hovered)
        {
            g.setColour (boxgfx::white (current ? 0x14 : 0x0e));
            g.fillRoundedRectangle (28.0f, top + 1.0f, 142.0f, 22.0f, 5.0f);
        }
        if (placeId == holder)
        {
            g.setColour (juce::Colour (0xff3aaebf));
            g.fillEllipse (36.0f, top + 10.0f, 4.0f, 4.0f);
        }
        // The name gives way to whatever shares its row. It starts at x = 46, so 104 ends it at
        // 150, before the remove cross at 155; 84 ends it at 130, leaving the right side to the
        // offline label; 120 uses the full row.
        const float fit = userFolder && hovered ? 104.0f : (userFolder && ! isOnline ? 84.0f : 120.0f);
        const auto font = LAF::rubikFont (12.0f);
        g.setFont (font);
        g.setColour (! isOnline
                         ? kTextOff
                         : (current || hovered ? juce::Colour (OrvaneLookAndFeel::Palette::textBright) : kTextSoft));
        g.drawText (LAF::fitText (font, placeName (placeId), fit), juce::Rectangle<float> (46.0f, top, 120.0f, 24.0f),
                    juce::Justification::centredLeft, false);
        // The label and the remove cross share the right end of the row, so hovering swaps one for
        // the other and an offline folder can still show its cross.
        if (userFolder && ! isOnline && ! hovered)
        {
            g.setFont (smallFont);
            g.setColour (kTextOff);
            g.drawText ("OFFLINE", juce::Rectangle<float> (124.0f, top, 42.0f, 24.0f),
                        juce::Justification::centredRight, false);
        }
        if (userFolder && hovered)
            drawCross (g, 155.0f, top + 9.0f, 6.0f, 1.2f,
                       juce::Colour (0xffdddddd).withAlpha (hoverRemove ? 1.0f : 0.45f));
    };
    placeRow (BrowserListing::factory, 125.0f);
    placeRow (BrowserListing::favorites, 149.0f);
    placeRow (BrowserListing::userImports, 173.0f);
    for (int i = 0; i < store.folders.size(); ++i)
        placeRow (BrowserListing::firstUserFolder + i, 223.0f + kRowHeight * (float) i);

    g.setColour (boxgfx::white (0x12));
    g.fillRect (36.0f, 405.0f, 126.0f, 1.0f);
    LAF::drawCardLink (g, { 46.0f, 411.0f, 120.0f, 24.0f }, "+ ADD FOLDER", hoverKind == hoverAddFolder ? 1.0f : 0.0f,
                       juce::Justification::centredLeft);

    // An empty list while loading stays blank, so no message flashes up before the rows arrive.
    // The offline case is tested first because it explains the emptiness better than the place
    // does.
    if (rows.empty() && ! loading)
    {
        const char* head = "NO AUDIO FILES HERE";
        const char* detail = "Drop files or folders anywhere to add them";
        if (offline)
        {
            head = "DRIVE NOT CONNECTED";
            detail = "Plug it in and this folder comes back";
        }
        else if (place == BrowserListing::userImports)
        {
            head = "NO USER IMPORTS YET";
            detail = "Drop a sample anywhere on Kelvo";
        }
        else if (place == BrowserListing::favorites)
        {
            head = "NO FAVORITES YET";
            detail = "Click a sample's star to keep it here";
        }
        g.setFont (LAF::rubikFont (12.0f));
        g.setColour (juce::Colour (0x9edddddd));
        g.drawText (head, juce::Rectangle<float> (175.0f, 263.0f, 391.0f, 16.0f), juce::Justification::centred, false);
        g.setFont (LAF::rubikFont (10.0f));
        g.setColour (juce::Colour (0x7adddddd));
        g.drawText (detail, juce::Rectangle<float> (175.0f, 282.0f, 391.0f, 14.0f), juce::Justification::centred,
                    false);
    }

    // The list's rows, clipped to the list.
    {
        // The saved state restores the old clip region when this block ends; without it the scroll
        // bar at x = 561 would be drawn under the list's clip too.
        juce::Graphics::ScopedSaveState clipped (g);
        g.reduceClipRegion (175, 125, 391, 312);
        // One row beyond kVisibleRows is drawn so that a partly visible row can show at the bottom
        // edge, where the clip cuts it. The minimum stops the loop at the end of rows.
        const int last = juce::jmin ((int) rows.size(), scroll + kVisibleRows + 1);
        for (int i = scroll; i < last; ++i)
        {
            const auto& row = rows[(size_t) i];
            const float top = kListTop + kRowHeight * (float) (i - scroll);
            const float centre = top + 12.0f;
            const bool hovered = hoverKind == hoverRow && hoverIndex == i;
            if (row.isFolder)
            {
                if (hovered)
                {
                    g.setColour (boxgfx::white (0x0e));
                    g.fillRoundedRectangle (179.0f, top + 1.0f, 375.0f, 22.0f, 5.0f);
                }
                const auto colour = hovered ? juce::Colour (OrvaneLookAndFeel::Palette::textBright) : kTextSoft;
                drawFolderIcon (g, centre, colour);
                const auto font = LAF::rubikFont (12.0f);
                g.setFont (font);
                g.setColour (colour);
                g.drawText (LAF::fitText (font, row.name, 327.0f), juce::Rectangle<float> (201.0f, top, 327.0f, 24.0f),
                            juce::Justification::centredLeft, false);
                chevron (g, 542.0f, centre, 1.0f, juce::Colour (hovered ? 0xb2dddddd : 0x4cdddddd));
                // Folder rows end here: they have no sub text, reveal icon or star.
                continue;
            }

            float subWidth = 0.0f;
            if (row.sub.isNotEmpty())
            {
                const auto subText = row.missing ? juce::String ("OFFLINE") : row.sub;
                // The sub text's width is rounded down after adding 10 px of gap, and its box ends
                // at x = 508. The row drawn below ends at 558, so the 50 + subWidth passed to it
                // matches the space taken by icons and sub text.
                subWidth = std::floor (LAF::textWidth (smallFont, subText) + 10.0f);
                g.setFont (smallFont);
                g.setColour (juce::Colour (row.missing ? 0x59dddddd : 0x8cdddddd));
                g.drawText (subText, juce::Rectangle<float> (508.0f - subWidth, top, subWidth, 24.0f),
                            juce::Justification::centredRight, false);
            }
            LAF::drawCardRow (g, { 175.0f, top, 383.0f, 24.0f }, row.name, hovered ? 1.0f : 0.0f,
                              row.path.equalsIgnoreCase (selected), ! row.missing, 50.0f + subWidth);
            if (! row.missing)
            {
                // The pointer is compared with this row's icon area, but the result matters only
                // when the row is hovered. The icon thus has three strengths: faint, brighter on a
                // hovered row, and brightest under the pointer.
                const bool onIcon = pointer.x >= 511 && pointer.x < 530 && (float) pointer.y >= top + 2.0f &&
                                    (float) pointer.y < top + 21.0f;
                drawRevealIcon (g, top, juce::Colour (! hovered ? 0x29dddddd : (onIcon ? 0xd9dddddd : 0x59dddddd)));
            }
            const bool starred = store.favorites.contains (row.path);
            drawStar (g, 541.0f, centre, starred,
                      juce::Colour (starred ? 0xffffa000 : (hovered ? 0x59dddddd : 0x29dddddd)));
        }
    }

    // The bar appears only when there are more rows than fit, which also keeps the divisor count -
    // kVisibleRows at 1 or more.
    if (rows.size() >= (size_t) kVisibleRows + 1)
    {
        const float count = (float) rows.size();
        g.setColour (boxgfx::white (0x0d));
        g.fillRoundedRectangle (561.0f, kScrollTrackTop, 3.0f, kScrollTrackHeight, 1.5f);
        // The thumb shrinks as the list grows: 26 rows give 3952 / 26 = 152 px, half the track.
        // From 283 rows on the quotient falls below 14, so the minimum keeps the thumb visible.
        const float thumb = juce::jmax (14.0f, kThumbArea / count);
        // scroll runs over count - kVisibleRows steps while the thumb travels the track less its
        // own height, so the last step puts its lower end exactly at the track's end.
        const float y = kScrollTrackTop +
                        (float) scroll / (count - (float) kVisibleRows) * (kScrollTrackHeight - thumb);
        g.setColour (boxgfx::white (0x40));
        g.fillRoundedRectangle (561.0f, y, 3.0f, thumb, 1.5f);
    }
}
