/*
 * Turns presses on a row of tabs into callbacks and paints the row from state arrays that its
 * owner fills in. Geometry works in tab positions and the rest in track numbers, with kOrder and
 * positionOf converting between the two. A press first settles a rename open on another tab, then
 * is read in turn as a solo, a double-click or a plain click, which is remembered for the next
 * press to compare with. Pointer events and animateHint share hovered, pressed and hintDwell,
 * which together decide when the hint bubble appears.
 */
#include "ui/InstrumentTabs.h"
#include <cmath>
#include "ui/EasedAmount.h"
#include "ui/OrvaneLookAndFeel.h"
#include "ui/TabHint.h"

namespace
{
constexpr float kTabWidth = 588.0f / 8.0f; // 73.5: the tabs are 74 or 73 wide
constexpr float kNameFont = 10.0f, kBadgeFont = 13.5f, kHintFont = 9.0f;
// A name starts kNameGap right of the badge's left edge, 4 px past the 11 px badge. kNameReserve
// is the part of a tab its name may not use: a 74 px tab leaves it 74 - 21 = 53 px.
constexpr float kBadgeSize = 11.0f, kNameGap = 15.0f, kNameReserve = 21.0f;
constexpr juce::uint32 kTeal = 0xff3aaebf, kAmber = 0xffffa000, kRed = 0xffff637b, kGrey = 0xff6e6e6e;
constexpr juce::uint32 kName = 0xffdddddd, kFlash = 0xffececec, kBadgeText = 0xff101214;
constexpr float kHintRise = 0.07f, kHintFall = 0.05f;
const char* const kHintSeparator = "  \xc2\xb7  "; // two spaces, a middle dot, two spaces
} // namespace

InstrumentTabs::InstrumentTabs()
{
    // Milliseconds become seconds here, the unit kDoubleClickSeconds is compared in.
    clock = [] { return juce::Time::getMillisecondCounterHiRes() / 1000.0; };
    gesturesUsed = TabHint::loadUsed();
}

InstrumentTabs::~InstrumentTabs()
{
    // A rename still open when the window closes is not reported into a half-destroyed editor.
    if (renameEditor != nullptr)
        renameEditor->onFocusLost = nullptr;
}

// Builds the field hidden and wires its three endings. Return and the loss of focus can both fire
// for one rename; the second call finds renaming at -1 and does nothing.
void InstrumentTabs::makeRenameEditor()
{
    if (renameEditor != nullptr)
        return; // the last rename's field, not yet released
    renameEditor = std::make_unique<juce::TextEditor>();
    auto& field = *renameEditor;
    field.setMultiLine (false);
    field.setJustification (juce::Justification::centredLeft);
    // With no border and no indents the text starts exactly at the field's left edge, which
    // mouseDown places where paint would have started the name.
    field.setBorder ({});
    field.setIndents (0, 0);
    field.setInputRestrictions (kNameChars);
    field.setSelectAllWhenFocused (true);
    for (auto id : { juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
                     juce::TextEditor::focusedOutlineColourId })
        field.setColour (id, juce::Colours::transparentBlack);
    field.onReturnKey = [this] { finishRename(); };
    field.onFocusLost = [this] { finishRename(); };
    field.onEscapeKey = [this] { cancelRename(); };
    addChildComponent (field);
}

void InstrumentTabs::releaseRenameEditor()
{
    // The field may be the caller (its Return key, its focus lost): it goes once that call has returned, unless
    // a new rename has taken it by then.
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<InstrumentTabs> (this)]
        {
            // The pointer is null if the strip was deleted before this message ran.
            if (safe != nullptr && safe->renaming < 0)
                safe->renameEditor.reset();
        });
}

// Neighbours share one rounded edge, so tabs never gap or overlap: positions 0 to 3 give 0, 74,
// 147 and 221, hence widths 74, 73, 74, and position 8 gives 588.
int InstrumentTabs::tabEdge (int position)
{
    return (int) std::round (kTabWidth * (float) position); // halves away from zero
}

// Each tab owns its left edge but not its right one: x 73.9 is position 0, 74 is position 1, and
// 588 is already outside.
int InstrumentTabs::positionAt (float x)
{
    if (x < 0.0f || x >= (float) tabEdge (kNumTracks))
        return -1;
    for (int p = 0; p < kNumTracks; ++p)
        if (x < (float) tabEdge (p + 1))
            return p;
    return -1;
}

int InstrumentTabs::positionOf (int track)
{
    for (int p = 0; p < kNumTracks; ++p)
        if (kOrder[(size_t) p] == track)
            return p;
    return -1;
}

juce::Rectangle<int> InstrumentTabs::tabArea (int track) const
{
    const int p = positionOf (track);
    if (p < 0)
        return {};
    // Track 3 sits at position 1, edges 74 to 147, so its area starts at x 73 and is 75 wide.
    return juce::Rectangle<int> (tabEdge (p), 0, tabEdge (p + 1) - tabEdge (p), getHeight()).expanded (1, 0);
}

void InstrumentTabs::finishRename()
{
    if (renaming < 0)
        return;
    const int track = renaming;
    // Cleared before the field is hidden, because hiding it can take its focus and re-enter here
    // through onFocusLost. The inner call then returns at once and onRename runs a single time.
    renaming = -1;
    renameEditor->setVisible (false);
    if (onRename)
        onRename (track, renameEditor->getText());
    releaseRenameEditor();
    repaint();
}

void InstrumentTabs::cancelRename()
{
    if (renaming < 0)
        return;
    // This has to come before hiding the field: a loss of focus would otherwise reach finishRename
    // with the rename still open and commit the text being dropped.
    renaming = -1;
    renameEditor->setVisible (false);
    releaseRenameEditor();
    repaint();
}

// Records a gesture as known, which removes it from hintText. The settings are written just the
// first time a gesture is used, not on each click.
void InstrumentTabs::learn (int gesture)
{
    if ((gesturesUsed & gesture) != 0)
        return;
    gesturesUsed |= gesture;
    TabHint::saveUsed (gesturesUsed);
}

void InstrumentTabs::mouseMove (const juce::MouseEvent& e)
{
    const auto at = e.getPosition();
    // The distance is measured from the previous event, not from where the rest began, and its
    // fraction is cut: a step of (2, 2) is 2.83, counts as 2 and keeps the dwell running, while
    // (3, 0) restarts it.
    if ((int) at.getDistanceFrom (lastMousePos) >= 3)
        hintDwell = 0.0f;
    lastMousePos = at;
    const int p = positionAt ((float) at.x);
    hovered = p >= 0 ? kOrder[(size_t) p] : -1;
}

void InstrumentTabs::mouseExit (const juce::MouseEvent&) { hovered = -1; }

void InstrumentTabs::mouseUp (const juce::MouseEvent&)
{
    pressed = false;
    hintDwell = 0.0f;
}

void InstrumentTabs::mouseDown (const juce::MouseEvent& e)
{
    // Set before the position is tested, so a press beside the tabs holds the hint back too.
    pressed = true;
    const int p = positionAt (e.position.x);
    if (p < 0)
    {
        // Beside the tabs: a click away, which ends a rename like any other press elsewhere.
        finishRename();
        return;
    }
    const int t = kOrder[(size_t) p];
    if (t == renaming)
        return; // a press inside the open rename leaves it alone
    // The old name is reported before the press is acted on, so it goes out under its own track
    // before onSelect can change the selection.
    finishRename();

    if (e.mods.isPopupMenu() || e.mods.isCtrlDown())
    {
        if (onToggleSolo)
            onToggleSolo (t);
        learn (TabHint::kSoloClick);
        return;
    }

    const double now = clock();
    // In kOrder positions 6 and 7 hold tracks 6 and 7, the same pair hintText offers the rename
    // for; the two tests must change together.
    const bool userTrack = p >= 6;
    if (t == lastClickTrack && userTrack && now - lastClickTime < kDoubleClickSeconds)
    {
        if (lastClickMuted && onToggleMute)
            onToggleMute (t); // undoes the mute the first click of the pair toggled
        // Forgetting the click keeps a third quick press from pairing with the second.
        lastClickTrack = -1;
        renaming = t;
        makeRenameEditor();
        auto& field = *renameEditor;
        const int x0 = tabEdge (p), w = tabEdge (p + 1) - x0;
        field.setFont (OrvaneLookAndFeel::rubikFont (kNameFont));
        field.setColour (juce::TextEditor::textColourId, juce::Colour (0xffececec));
        field.setColour (juce::CaretComponent::caretColourId, juce::Colour (0xffdddddd));
        field.setColour (juce::TextEditor::highlightColourId, juce::Colours::white.withAlpha ((juce::uint8) 0x2e));
        field.setText (names[t], juce::dontSendNotification);
        // 19 is the 4 px where paint pins the badge during a rename plus kNameGap, so the text
        // being edited lines up beside the badge; the field ends 2 px before the tab does.
        field.setBounds (x0 + 19, 1, w - 21, getHeight() - 2);
        field.setVisible (true);
        field.grabKeyboardFocus();
        field.selectAll();
        repaint();
        learn (TabHint::kRename);
        return;
    }

    // Read before any callback runs, since onSelect may lead the owner to change selected. It is
    // kept below as lastClickMuted, which tells a double-click whether its first half toggled the
    // mute.
    const bool wasSelected = t == selected;
    if (wasSelected)
    {
        if (onToggleMute)
            onToggleMute (t);
        learn (TabHint::kMuteClick);
    }
    else if (onSelect)
    {
        onSelect (t);
    }
    lastClickTrack = t;
    lastClickTime = now;
    lastClickMuted = wasSelected;
}

// Runs up the left side, over the top and down the right, with square bottom corners. The strip's
// two outer top corners get radius 11, the inner ones 5.
juce::Path InstrumentTabs::outline (int p) const
{
    const float h = (float) getHeight();
    const float x0 = (float) tabEdge (p), x1 = (float) tabEdge (p + 1);
    const float rl = p == 0 ? 11.0f : 5.0f, rr = p == kNumTracks - 1 ? 11.0f : 5.0f;
    juce::Path path;
    path.startNewSubPath (x0, h);
    path.lineTo (x0, rl);
    path.quadraticTo (x0, 0.0f, x0 + rl, 0.0f);
    path.lineTo (x1 - rr, 0.0f);
    path.quadraticTo (x1, 0.0f, x1, rr);
    path.lineTo (x1, h);
    path.closeSubPath();
    return path;
}

void InstrumentTabs::paint (juce::Graphics& g)
{
    const float h = (float) getHeight();
    bool anySolo = false;
    for (bool s : soloed)
        anySolo = anySolo || s;
    const auto nameFont = OrvaneLookAndFeel::rubikFont (kNameFont);

    for (int p = 0; p < kNumTracks; ++p)
    {
        const int t = kOrder[(size_t) p];
        const int x0 = tabEdge (p), w = tabEdge (p + 1) - x0;
        // A tab the repaint does not reach is skipped: a trigger's flash repaints one tab at a time.
        if (! g.clipRegionIntersects (tabArea (t)))
            continue;
        const auto path = outline (p);
        const bool isSelected = t == selected;
        const float hover = isSelected ? 0.0f : hoverAmount[t];

        if (isSelected)
        {
            g.setGradientFill ({ juce::Colours::white.withAlpha ((juce::uint8) 0x1a), 0.0f, 0.0f,
                                 juce::Colours::white.withAlpha ((juce::uint8) 0x0d), 0.0f, h, false });
            g.fillPath (path);
            g.setGradientFill ({ juce::Colours::white.withAlpha ((juce::uint8) 0x29), 0.0f, 0.0f,
                                 juce::Colours::white.withAlpha ((juce::uint8) 0), 0.0f, h, false });
            g.strokePath (path, juce::PathStrokeType (1.0f));
        }
        else
        {
            if (hover > 0.0f)
            {
                g.setColour (juce::Colours::white.withAlpha (0.022f * hover));
                g.fillPath (path);
            }
            // Each tab draws the separator on its own left edge. It is left out at position 0 and
            // on both sides of the selected tab, whose outline marks those edges.
            if (p > 0 && kOrder[(size_t) p - 1] != selected)
            {
                g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
                g.fillRect (juce::Rectangle<float> ((float) x0, 4.0f, 1.0f, h - 8.0f));
            }
        }

        // While any track is soloed, solo alone decides who is silenced and the mute flags are
        // ignored. The colour chain below then ranks soloed first, silenced next and a problem
        // after that, so a silenced tab does not show its problem.
        const bool silenced = anySolo ? ! soloed[t] : muted[t];
        juce::Colour badge, name;
        if (soloed[t])
            badge = name = juce::Colour (kTeal);
        else if (silenced)
            badge = name = juce::Colour (kGrey).withAlpha (isSelected ? 1.0f : 0.7f);
        else if (isSelected && ! problem[t])
            badge = juce::Colour (kAmber), name = juce::Colour (kName);
        else if (isSelected)
            badge = name = juce::Colour (kRed);
        else
        {
            const juce::Colour base (problem[t] ? kRed : kName);
            name = base.withAlpha (0.52f + 0.28f * hover);
            badge = base.withAlpha (0.72f + 0.28f * hover);
        }
        // The flash tints just the badge and stops at 85 percent, so some of the state's colour
        // remains even at its peak.
        if (flash[t] > 0.01f)
            badge = badge.interpolatedWith (juce::Colour (kFlash), 0.85f * flash[t]);

        const auto text = OrvaneLookAndFeel::fitText (nameFont, names[t].toUpperCase(), (float) w - kNameReserve);
        const float nameWidth = OrvaneLookAndFeel::textWidth (nameFont, text);
        // Badge and name are centred as one block: with w 74 and a 30 px name, cx is x0 + (74 - 15
        // - 30) / 2 = x0 + 14.5. During a rename the badge is pinned instead, so it does not slide
        // as the text changes.
        const float cx = t == renaming ? (float) x0 + 4.0f : (float) x0 + ((float) w - kNameGap - nameWidth) / 2.0f;

        const juce::Rectangle<float> badgeBox (cx, (h - kBadgeSize) / 2.0f, kBadgeSize, kBadgeSize);
        g.setColour (badge);
        g.fillRoundedRectangle (badgeBox, 3.0f);
        g.setColour (juce::Colour (kBadgeText));
        g.setFont (OrvaneLookAndFeel::geistFont (kBadgeFont));
        g.drawText (juce::String (p + 1), badgeBox, juce::Justification::centred, false);

        if (t != renaming)
        {
            g.setColour (name);
            g.setFont (nameFont);
            g.drawText (text, juce::Rectangle<float> (cx + kNameGap, 0.0f, nameWidth + 1.0f, h),
                        juce::Justification::centredLeft, false);
            // The line marks the track's own mute, one pixel past the name at either end. A tab
            // that is grey merely because another is soloed gets none.
            if (muted[t] && ! soloed[t])
                g.fillRect (juce::Rectangle<float> (cx + 14.0f, std::round (h / 2.0f) - 0.5f, nameWidth + 2.0f, 1.0f));
        }
    }
}

juce::String InstrumentTabs::hintText (int track) const
{
    if (track < 0)
        return {};
    juce::StringArray parts;
    if ((gesturesUsed & TabHint::kMuteClick) == 0)
        parts.add ("CLICK: MUTE");
    if ((gesturesUsed & TabHint::kSoloClick) == 0)
        parts.add ("RIGHT-CLICK: SOLO");
    if ((track == 6 || track == 7) && (gesturesUsed & TabHint::kRename) == 0)
        parts.add ("DOUBLE-CLICK: RENAME");
    // The separator holds UTF-8 bytes, so it is wrapped explicitly; a plain char pointer is taken
    // as ASCII by juce::String.
    return parts.joinIntoString (juce::CharPointer_UTF8 (kHintSeparator));
}

void InstrumentTabs::placeHint (int track, const juce::String& text)
{
    hintTrack = track;
    if (hint == nullptr)
        return;
    hint->text = text;
    const int p = positionOf (track);
    const int x0 = tabEdge (p), w = tabEdge (p + 1) - x0;
    const int width = (int) std::ceil (OrvaneLookAndFeel::textWidth (OrvaneLookAndFeel::rubikFont (kHintFont), text)) +
                      16;
    // Adding getX() and getBottom() gives coordinates in the strip's parent, so the bubble has to
    // be a sibling of the strip, not its child.
    int x = (int) std::round ((float) getX() + (float) x0 + (float) w / 2.0f - (float) width / 2.0f);
    // Keeps the bubble between x 8 and 592. With the strip at x 0, a 150 px bubble under the last
    // tab would start at 477 and is moved to 442.
    x = x < 8 ? 8 : juce::jmin (x, 592 - width);
    hint->setBounds (x, getBottom() + 3, width, 16);
    hint->toFront (false);
}

void InstrumentTabs::animateHint (double dt)
{
    hintDwell += (float) dt;
    const auto text = hintText (hovered);
    const bool wanted = hovered >= 0 && renaming < 0 && ! pressed && hintDwell >= kHintDwellSeconds &&
                        text.isNotEmpty();
    // Placed only while wanted, so a bubble that is fading out keeps its text and position even
    // though hovered has changed.
    if (wanted && hint != nullptr && (text != hint->text || hintTrack != hovered))
        placeHint (hovered, text);
    // The easing is the first operand, so the fade is stepped even when there is no bubble to show
    // it.
    if (! EasedAmount::ease (hintFade, wanted ? 1.0f : 0.0f, dt, kHintRise, kHintFall) || hint == nullptr)
        return;
    hint->alpha = hintFade;
    hint->setVisible (hintFade > 0.0f);
    hint->repaint();
}
