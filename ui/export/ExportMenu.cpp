/*
 * Shows the export card, runs an export behind it and hands the finished files to an external
 * drag. show() takes a job, empties the rows and starts the exporter; exported() later fills the
 * rows and sets ready, which unlocks dragging and changes what paint draws. A drag passes through
 * mouseDown, mouseDrag and mouseUp, tied together by pressedRow, with rowAt turning points into
 * rows for both pressing and hovering.
 */
#include "ui/export/ExportMenu.h"
#include "processor/PluginProcessor.h"
#include "ui/OrvaneLookAndFeel.h"

namespace
{
using Palette = OrvaneLookAndFeel::Palette;

constexpr juce::uint32 kDetail = 0x8cdddddd, kDetailOff = 0x59dddddd;
constexpr juce::uint32 kGripHover = 0xe6dddddd, kGrip = 0x66dddddd;
constexpr float kTitleRightReserve = 76.0f;
// The detail sits left of the grip: 96 units in from the row's right end, 72 wide.
constexpr float kDetailFromRight = 96.0f, kDetailWidth = 72.0f;

const char* const kCaption = "Drag a row into your DAW to export loops";
const juce::String kRendering = juce::String::fromUTF8 ("RENDERING\xe2\x80\xa6");

juce::StringArray pathsOf (const juce::Array<juce::File>& files)
{
    juce::StringArray paths;
    for (const auto& f : files)
        paths.add (f.getFullPathName());
    return paths;
}

juce::Array<juce::File> filesOf (const juce::StringArray& paths)
{
    juce::Array<juce::File> files;
    for (const auto& p : paths)
        files.add (juce::File (p));
    return files;
}
} // namespace

ExportMenu::ExportMenu()
{
    setWantsKeyboardFocus (true);
    // The false tells the receiver that it may copy the files but not move them away.
    dragFilesOut = [] (const juce::StringArray& paths, juce::Component& source)
    { juce::DragAndDropContainer::performExternalDragDropOfFiles (paths, false, &source); };
    // The callback holds a bare this, so the exporter must not outlive the menu; the destructor
    // stops its thread first.
    exporter.onExported = [this] (const ExportFiles& files) { exported (files); };
}

ExportMenu::~ExportMenu()
{
    // The job looks at its stop request between render blocks, so this returns at once.
    exporter.stopThread (kStopTimeoutMs);
}

void ExportMenu::show()
{
    if (isVisible())
    {
        setVisible (false); // the export goes on; the next opening stops it and starts afresh
        return;
    }
    if (processor == nullptr)
        return;

    job = ExportJob::take (*processor);
    rows = job.rows (*processor);
    // The rows stay without files until exported() fills them, so nothing from an earlier export
    // can be dragged meanwhile.
    for (auto& row : rows)
        row.files.clear();
    ready = false;
    card = { kCardX, kCardY, kCardWidth, kCardHeight };
    hoverRow = pressedRow = -1;

    // Shown before the focus is asked for, since a component that is not showing cannot take it,
    // and Escape arrives through that focus.
    setVisible (true);
    toFront (false);
    grabKeyboardFocus();
    repaint();
    // Stops the export still running, if any; its late result no longer matches the job's number.
    exporter.startExport (*processor, job, exportParent);
}

void ExportMenu::exported (const ExportFiles& files)
{
    // This can also run while the card is closed, because closing leaves the export going; the
    // next show() clears these files again.
    rows[Row::currentTrack].files = filesOf (files.current);
    rows[Row::masterMix].files = filesOf (files.mix);
    rows[Row::allTracks].files = filesOf (files.all);
    ready = true;
    repaint();
}

juce::Rectangle<float> ExportMenu::rowArea (int row) const
{
    // Row 1 of the card at its default place starts at x 362 and y 30 + 28 + 28 = 86, and measures
    // 228 by 28.
    return { card.getX() + kRowInset, card.getY() + kRowTop + kRowHeight * (float) row,
             card.getWidth() - 2.0f * kRowInset, kRowHeight };
}

int ExportMenu::rowAt (juce::Point<float> p) const
{
    // Left and top edges belong to a row, right and bottom edges do not, so y 86 falls in row 1
    // alone and no point hits two rows.
    if (p.x < card.getX() + kRowInset || p.x >= card.getRight() - kRowInset)
        return -1;
    for (int i = 0; i < Row::kNumRows; ++i)
    {
        const float top = card.getY() + kRowTop + kRowHeight * (float) i;
        if (p.y >= top && p.y < top + kRowHeight)
            return i;
    }
    return -1;
}

void ExportMenu::setHover (int row)
{
    // Mouse moves come in streams; a repaint is asked for when the row changes, not for each move.
    if (row == hoverRow)
        return;
    hoverRow = row;
    repaint();
}

void ExportMenu::mouseMove (const juce::MouseEvent& e) { setHover (rowAt (e.position)); }

void ExportMenu::mouseExit (const juce::MouseEvent&) { setHover (-1); }

void ExportMenu::mouseDown (const juce::MouseEvent& e)
{
    // The rows lie inside the card, so a press that closes the menu also leaves pressedRow at -1.
    // A press on the card but off the rows closes nothing.
    pressedRow = rowAt (e.position);
    if (! card.contains (e.position))
        setVisible (false);
}

void ExportMenu::mouseDrag (const juce::MouseEvent& e)
{
    // The test for -1 comes first because pressedRow is used as an index after it. A distance of 3
    // is still a click; 4 starts the drag.
    if (pressedRow < 0 || e.getDistanceFromDragStart() <= kDragStartDistance || ! ready ||
        ! rows[(size_t) pressedRow].enabled)
        return;
    const auto paths = pathsOf (rows[(size_t) pressedRow].files);
    pressedRow = -1; // one drag per press
    // An enabled row may still have received no files, and then no drag is started.
    if (! paths.isEmpty() && dragFilesOut != nullptr)
        dragFilesOut (paths, *this);
}

void ExportMenu::mouseUp (const juce::MouseEvent&) { pressedRow = -1; }

bool ExportMenu::keyPressed (const juce::KeyPress& key)
{
    // Escape with a modifier is reported as unhandled, so it can go on to other key handlers.
    const auto mods = key.getModifiers();
    if (key.getKeyCode() != juce::KeyPress::escapeKey || mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() ||
        mods.isCommandDown())
        return false;
    setVisible (false);
    return true;
}

void ExportMenu::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (Palette::card));
    g.fillRoundedRectangle (card, 6.0f);
    g.setColour (juce::Colour (Palette::cardOutline));
    // A stroke of 1 is centred on its path: half a unit inward and a radius of 5.5 instead of 6
    // keep it within the filled card.
    g.drawRoundedRectangle (card.getX() + 0.5f, card.getY() + 0.5f, juce::jmax (card.getWidth() - 1.0f, 0.0f),
                            juce::jmax (card.getHeight() - 1.0f, 0.0f), 5.5f, 1.0f);
    OrvaneLookAndFeel::drawCardSectionLabel (
        g, { card.getX() + 26.0f, card.getY() + 10.0f, card.getWidth() - 30.0f, 18.0f }, kCaption);

    for (int i = 0; i < Row::kNumRows; ++i)
    {
        const auto& row = rows[(size_t) i];
        const auto area = rowArea (i);
        // A row lights up under the mouse once it can really be dragged.
        const bool lit = row.enabled && ready && i == hoverRow;
        OrvaneLookAndFeel::drawCardRow (g, area, row.title, lit ? 1.0f : 0.0f, false, row.enabled, kTitleRightReserve);

        g.setFont (OrvaneLookAndFeel::rubikFont (9.0f));
        g.setColour (juce::Colour (row.enabled ? kDetail : kDetailOff));
        // While the export runs, an enabled row shows the progress word; a disabled row keeps its
        // own detail, as it waits for nothing.
        g.drawText (row.enabled && ! ready ? kRendering : row.detail,
                    juce::Rectangle<float> (area.getRight() - kDetailFromRight, area.getY(), kDetailWidth, kRowHeight),
                    juce::Justification::centredRight, false);

        if (row.enabled && ready)
        {
            // The grip, six squares of 2 units, appears once the row can be dragged. Its rows run
            // from 9 to 19, centred in the row height of 28.
            g.setColour (juce::Colour (i == hoverRow ? kGripHover : kGrip));
            for (const float dx : { 17.0f, 13.0f })
                for (const float dy : { 9.0f, 13.0f, 17.0f })
                    g.fillRect (area.getRight() - dx, area.getY() + dy, 2.0f, 2.0f);
        }
    }
}
