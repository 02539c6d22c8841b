/*
 * Lays out a row of text labels for one track's slice or loop settings and turns presses and drags
 * on them into changes. The row is rebuilt from the current settings for painting and for hit
 * testing alike, so what is drawn and what can be pressed agree. Toggles act on the press, while
 * sens, groove and xfade note a start value and height that mouseDrag works from until mouseUp.
 * Slice settings are written directly into the processor's effects, loop and mono settings through
 * parameter edits. Without a processor the row is empty and presses do nothing.
 */
#include "ui/sample/InfoStrip.h"
#include <cmath>

#include "processor/PluginProcessor.h"
#include "ui/OrvaneLookAndFeel.h"

namespace
{
constexpr float kSensThrow = 120.0f, kThrow = 150.0f; // pixels of a drag from 0 to 1
constexpr float kHitMargin = 3.0f;
constexpr float kFallbackBpm = 120.0f;
constexpr juce::uint32 kOn = 0xffecdcb9, kOnHighlighted = 0xffefe1c3, kOff = 0xffe8d4a8;

bool largeWord (const juce::String& key)
{
    // The key alone picks the font size, so measuring in items() and drawing in paint() cannot
    // disagree about a label's width.
    return key == "mono" || key == "reset" || key == "loopOn" || key == "fwd" || key == "pingpong" || key == "xfade";
}
juce::Font fontFor (const juce::String& key) { return OrvaneLookAndFeel::rubikFont (largeWord (key) ? 10.0f : 9.0f); }
float widthOf (const juce::Font& font, const juce::String& text)
{
    return std::ceil (OrvaneLookAndFeel::textWidth (font, text));
}
// Percentages and tempi print rounded to the nearest whole number, halves to the even neighbour.
juce::String whole (float v) { return juce::String ((int) std::nearbyint (v)); }
} // namespace

// Ends a crossfade edit that a drag may have left open when the strip is destroyed before the
// mouse is released.
InfoStrip::~InfoStrip() { xfadeEdit.end(); }

int InfoStrip::track() const { return processor != nullptr ? processor->getInstrumentType() : 0; }

// Parameter ids end in the track number, so "loopXfade" on track 2 reads "loopXfade2". The
// processor must be set; callers check it first.
float InfoStrip::param (const juce::String& id) const
{
    return boxgfx::ParamEdit::get (processor->parameters, id + juce::String (track()));
}

int InfoStrip::shownBars() const
{
    const int stored = processor->effects.sliceSettings[track()].bars.load();
    if (stored > 0)
        return stored;
    const int bpm100 = processor->readouts.bpmTimes100.load (std::memory_order_relaxed);
    // The tempo is stored in hundredths; a reading of 1 BPM or less falls back to 120.
    const float tempo = bpm100 / 100.0f > 1.0f ? (float) bpm100 / 100.0f : kFallbackBpm;
    // The length in bars of four beats, tempo / 60 * seconds / 4. The floor of 1 also keeps the
    // logarithm below from meeting zero.
    const float v = juce::jmax (1.0f, tempo * seconds / 240.0f);
    // Rounds to the nearest power of two on a logarithmic scale and limits it to 1 to 8 bars. Six
    // seconds at 120 BPM are 3 bars, whose log2 of about 1.58 rounds to 2, giving 4 bars.
    const int power = juce::jlimit (0, 3, (int) std::round (std::log2 (v)));
    return 1 << power;
}

std::vector<InfoStrip::Item> InfoStrip::items() const
{
    std::vector<Item> list;
    if (processor == nullptr)
        return list;
    float x = 0.0f;
    // Appends to the run that grows from the left edge; x ends up past the last label and its gap,
    // which the later space checks rely on.
    const auto add = [&] (const juce::String& key, const juce::String& label, bool isOn, float gap)
    {
        const float width = widthOf (fontFor (key), label);
        list.push_back ({ key, label, isOn, x, width });
        x += width + gap;
    };
    const float stripWidth = (float) getWidth();
    const bool slicing = on ("sliceMode");
    if (slicing)
    {
        const auto& slices = processor->effects.sliceSettings[track()];
        const int bars = shownBars();
        // The tempo at which the sound fills the shown bars: 2 bars over 4 seconds give 2 * 4 * 60
        // / 4 = 120.
        const float bpm = seconds > 0.0f ? (float) bars * 4.0f * 60.0f / seconds : 0.0f;
        add ("sens", "SENS " + whole (100.0f * slices.sensitivity.load()) + "%", true, 16.0f);
        add ("bars", juce::String (bars) + (bars == 1 ? " BAR" : " BARS"), true, 6.0f);
        add ("bpm", whole (bpm) + " BPM", false, 16.0f);
        add ("groove", "TIGHT " + whole (100.0f * (1.0f - slices.groove.load())) + "%", true, 10.0f);
        add ("flow", "FILL GAPS", slices.flow.load(), 10.0f);
        add ("fadeAll", "ALL", slices.fadeAll.load(), 10.0f);
        const juce::String note = juce::CharPointer_UTF8 ("BARS 1\xe2\x80\x93"
                                                          "2 ON THE STEPS");
        const float noteWidth = widthOf (fontFor ("note"), note);
        // Room kept for MONO and RESET at the right edge, so the note gives way to them on a
        // narrow strip.
        const float reserve = widthOf (fontFor ("mono"), "MONO RESET") + 30.0f;
        if (bars >= 3 && stripWidth - reserve > x + noteWidth)
            add ("note", note, false, 8.0f);
    }
    else
    {
        const bool looping = on ("loopOn");
        add ("loopOn", looping ? "LOOP ON" : "LOOP OFF", looping, 16.0f);
        if (looping)
        {
            const bool pingPong = on ("loopPing");
            add ("fwd", "FWD", ! pingPong, 8.0f);
            add ("pingpong", "PING-PONG", pingPong, 16.0f);
            add ("xfade", "XFADE " + whole (100.0f * param ("loopXfade")) + "%", true, 8.0f);
        }
    }
    const float monoWidth = widthOf (fontFor ("mono"), "MONO");
    list.push_back ({ "mono", "MONO", on ("mono"), stripWidth - monoWidth - 1.0f, monoWidth });
    if (slicing)
    {
        const float resetWidth = widthOf (fontFor ("reset"), "RESET");
        // RESET stands 16 pixels left of MONO and is left out when it would run into the labels
        // from the left.
        const float resetX = stripWidth - monoWidth - 1.0f - 16.0f - resetWidth;
        if (resetX > x)
            list.push_back ({ "reset", "RESET", true, resetX, resetWidth });
    }
    return list;
}

juce::String InfoStrip::keyAt (float x) const
{
    // Only x counts, so a label can be hit over the strip's full height. Where two widened labels
    // overlap, the earlier one in the list wins.
    for (const auto& item : items())
        if (item.x - kHitMargin <= x && x < item.x + item.width + kHitMargin)
            return item.key;
    return {};
}

//==============================================================================
void InfoStrip::mouseMove (const juce::MouseEvent& e)
{
    const auto key = keyAt (e.position.x);
    if (key != hover)
    {
        hover = key;
        repaint();
    }
}

void InfoStrip::mouseExit (const juce::MouseEvent&)
{
    hover = {};
    repaint();
}

void InfoStrip::pressBars (bool backwards)
{
    auto& slices = processor->effects.sliceSettings[track()];
    // Stepping starts from the count on display, so the first press on a derived count stores an
    // explicit one in its place.
    const int current = shownBars();
    int i = 4; // a count outside the table steps as if it stood past its end
    for (int k = 0; k < 4; ++k)
        if (kBars[k] == current)
            i = k;
    // Adding 3 modulo 4 steps back one entry without going negative: from index 0 it reaches 3.
    // From outside the table, forwards lands on index 1 and backwards on 3.
    const int next = kBars[(i + (backwards ? 3 : 1)) % 4];
    slices.bars.exchange (next);
    slices.handEdited.exchange (false);
    if (onBarsChanged)
        onBarsChanged();
    else if (onSlicesChanged)
        onSlicesChanged();
}

void InfoStrip::pressFadeAll()
{
    auto& slices = processor->effects.sliceSettings[track()];
    if (! slices.fadeAll.load())
    {
        // The slice with the longest fades lends them to every slice.
        const int count = juce::jmin (slices.count.load(), SliceSettings::kMaxSlices);
        // The comparison is strict, so the first of equals wins: fades of 2 + 3, 4 + 4 and 1 + 7
        // pick the second slice. With fewer than two slices, slice 0 lends its fades.
        int longest = 0;
        if (count >= 2)
            for (int s = 1; s < count; ++s)
                if (slices.fadeIn[s].load() + slices.fadeOut[s].load() >
                    slices.fadeIn[longest].load() + slices.fadeOut[longest].load())
                    longest = s;
        const float in = slices.fadeIn[longest].load(), out = slices.fadeOut[longest].load();
        // Fills every slot, including those beyond the current count, before the flag below is
        // raised. Switching the flag off later leaves the copied fades in place.
        for (int s = 0; s < SliceSettings::kMaxSlices; ++s)
        {
            slices.fadeIn[s].exchange (in);
            slices.fadeOut[s].exchange (out);
        }
    }
    slices.fadeAll.exchange (! slices.fadeAll.load());
    if (onRepaintSample)
        onRepaintSample();
}

void InfoStrip::pressLoopOn()
{
    auto& tree = processor->parameters;
    const juce::String n (track());
    const bool looping = on ("loopOn");
    // Looping a loop that spans the whole sound starts from the trimmed region instead.
    if (! looping && param ("loopStart") < 0.0001f && param ("loopEnd") > 0.9999f)
    {
        // The region is set before the loop is switched on, so looping does not begin with the old
        // full span.
        boxgfx::ParamEdit::setOnce (tree, "loopStart" + n, param ("trimStart"));
        boxgfx::ParamEdit::setOnce (tree, "loopEnd" + n, param ("trimEnd"));
    }
    boxgfx::ParamEdit::setOnce (tree, "loopOn" + n, looping ? 0.0f : 1.0f);
}

void InfoStrip::mouseDown (const juce::MouseEvent& e)
{
    if (processor == nullptr)
        return;
    const auto key = keyAt (e.position.x);
    auto& slices = processor->effects.sliceSettings[track()];
    const juce::String n (track());
    if (key == "reset")
    {
        if (onResetSlices)
            onResetSlices();
    }
    else if (key == "mono")
        boxgfx::ParamEdit::setOnce (processor->parameters, "mono" + n, on ("mono") ? 0.0f : 1.0f);
    else if (key == "sens")
    {
        dragSens = true;
        dragStartY = e.position.y;
        dragStartValue = slices.sensitivity.load();
        // Cleared on the press itself, even if no drag follows.
        slices.handEdited.exchange (false);
    }
    else if (key == "groove")
    {
        dragGroove = true;
        dragStartY = e.position.y;
        // The label shows tightness, the inverse of the stored groove, so the drag works on 1 -
        // groove and mouseDrag turns it back.
        dragStartValue = 1.0f - slices.groove.load();
    }
    else if (key == "flow")
        slices.flow.exchange (! slices.flow.load());
    else if (key == "fadeAll")
        pressFadeAll();
    else if (key == "bars")
        pressBars (e.mods.isShiftDown());
    else if (key == "loopOn")
        pressLoopOn();
    else if (key == "fwd" || key == "pingpong")
        boxgfx::ParamEdit::setOnce (processor->parameters, "loopPing" + n, key == "pingpong" ? 1.0f : 0.0f);
    else if (key == "xfade")
    {
        dragXfade = true;
        dragStartY = e.position.y;
        // Opens an edit that spans the whole drag; mouseUp ends it.
        xfadeEdit.begin (processor->parameters, "loopXfade" + n);
        dragStartValue = boxgfx::ParamEdit::get (processor->parameters, "loopXfade" + n);
    }
    repaint();
}

void InfoStrip::mouseDrag (const juce::MouseEvent& e)
{
    if (processor == nullptr)
        return;
    const float pixels = dragSens ? kSensThrow : kThrow;
    // Measured from the press rather than the last move, so returning the pointer restores the
    // value. Up raises it, since y grows downwards: SENS pressed at 0.5 and dragged up 30 pixels
    // gives 0.5 + 30 / 120 = 0.75.
    const float v = juce::jlimit (0.0f, 1.0f, dragStartValue + (dragStartY - e.position.y) / pixels);
    auto& slices = processor->effects.sliceSettings[track()];
    if (dragSens)
    {
        slices.sensitivity.exchange (v);
        if (onSlicesChanged)
            onSlicesChanged();
    }
    else if (dragGroove)
        slices.groove.exchange (1.0f - v);
    else if (dragXfade && xfadeEdit.active != nullptr)
    {
        // v is in the parameter's own units, as read on the press, so it is converted to the
        // normalised range before being set.
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (xfadeEdit.active))
            xfadeEdit.setNormalised (ranged->convertTo0to1 (v));
    }
    repaint();
}

void InfoStrip::mouseUp (const juce::MouseEvent&)
{
    dragSens = dragGroove = false;
    if (dragXfade)
        xfadeEdit.end();
    dragXfade = false;
    repaint();
}

void InfoStrip::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (processor == nullptr || keyAt (e.position.x) != "sens")
        return;
    auto& slices = processor->effects.sliceSettings[track()];
    // A double click puts the sensitivity back to 50% and, like a drag, has the slices reported as
    // changed.
    slices.sensitivity.exchange (0.5f);
    slices.handEdited.exchange (false);
    if (onSlicesChanged)
        onSlicesChanged();
    repaint();
}

void InfoStrip::paint (juce::Graphics& g)
{
    if (processor == nullptr)
        return;
    for (const auto& item : items())
    {
        // A dragged label stays highlighted after the pointer has left it. The note never lights
        // up, as it cannot be pressed.
        const bool highlighted = (hover == item.key && item.key != "note") || (dragSens && item.key == "sens") ||
                                 (dragXfade && item.key == "xfade") || (dragGroove && item.key == "groove");
        juce::Colour colour;
        if (item.on)
            colour = juce::Colour (highlighted ? kOnHighlighted : kOn);
        else
            colour = juce::Colour (kOff).withAlpha (juce::jmin (1.0f, highlighted ? 0.75f : 0.6f));
        g.setColour (colour.withMultipliedAlpha (opacity));
        g.setFont (fontFor (item.key));
        // Two spare pixels beyond the measured width, with the ellipsis turned off, keep a tight
        // fit from shortening the text.
        g.drawText (item.label, juce::Rectangle<float> (item.x, 0.0f, item.width + 2.0f, (float) getHeight()),
                    juce::Justification::centredLeft, false);
    }
}
