#pragma once
#include <functional>
#include <vector>
#include <juce_gui_basics/juce_gui_basics.h>

#include "processor/EnvelopeSettings.h"
#include "processor/SliceSettings.h"
#include "samples/SampleBuffer.h"

// The waveform view of the selected track's sound: trim handles, attack and decay, the loop zone, the
// amplitude or pitch envelope, and in slice mode the slice markers, lanes and fades. It owns no sound data:
// the editor pushes the track's state in on every sync, the view edits the track's envelope and slice records
// in place (atomic exchanges only, the audio thread reads them without locks) and reports every other edit
// through its callbacks.
//
// Positions are fractions of the shown buffer (0 first frame, 1 end); envelope points and loop positions are
// fractions of the source sound, turned into buffer fractions by envScale.
//
// Definitions: SampleEditor.cpp (geometry, picture, hit tests, messages, playhead), SampleEditorGestures.cpp
// (mouse handling), SampleEditorPaint.cpp (paint).
class SampleEditor : public juce::Component,
                     private juce::Timer
{
public:
    SampleEditor();
    ~SampleEditor() override;

    //==============================================================================
    // Sound and picture
    SampleBuffer::Ptr buffer;              // the selected track's playable buffer; null without a sound
    SampleBuffer::Ptr peakSource;          // what the picture was built from (kept across same-length resynth renders)
    std::vector<float> peakMins, peakMaxs; // per column, normalised: min <= 0 <= max
    float pendingStretch = 1.0f;           // length factor of the render the track waits for; within 0.001 of 1 is 1
    bool resynthOn = false;
    float envScale = 1.0f; // source fraction -> shown-buffer fraction, 0.01 to 100

    // Playback shape, copied from parameters, knobs and step locks by the editor's sync
    float trimStart = 0.0f, trimEnd = 1.0f;
    float attack = 0.0f, decay = 1.0f;           // as the ATTACK and DECAY knobs show them
    int knobSlice = -1;                          // in slice mode the slice whose step the knobs show
    float attackParam = 0.0f, decayParam = 1.0f; // the track's "attack" and "decay" parameters
    bool reversed = false;                       // the whole display is mirrored
    bool phaseInverted = false;                  // the picture is drawn upside down
    bool loopOn = false;
    float loopStart = 0.0f, loopEnd = 1.0f, loopXfade = 0.0f; // envelope units

    // Envelopes
    EnvelopeSettings* ampEnv = nullptr;
    EnvelopeSettings* pitchEnv = nullptr;
    int editEnv = -1; // -1 none, 0 amplitude, 1 pitch
    int hoverPoint = -1, dragPoint = -1;
    bool pointsFull = false; // the last double-click found 32 points already

    // View window
    float span = 1.0f;      // visible share of the buffer, 0.01 to 100
    float viewStart = 0.0f; // fraction at the left edge
    bool scrollDragging = false, scrollHover = false;
    float scrollPressX = 0.0f, scrollStartAtPress = 0.0f;
    bool expanded = false; // written by the editor's layout: 16 px bottom band instead of 12
    bool covered = false;  // a drawer lies over it: pointer input is ignored

    // Slices (meaningful only while `slices` is set)
    SliceSettings* slices = nullptr; // the track's slices while it is in slice mode
    std::vector<int> lanes;          // lane of each slice: 0 kick, 1 snare, 2 hat
    int currentSlice = -1;
    bool stepsSelected = false;
    int focusedSlice = -1;
    int hoverStepSlice = -1;
    juce::Point<float> playRegion { -1.0f, -1.0f }; // (start, end) of the slice the track plays, x < 0 none
    int hoverMarker = -1, dragMarker = -1;          // markers 1 .. count-1
    int hoverSlice = -1;
    int hoverFade = -1, dragFade = -1; // 2 x slice + (0 fade-in, 1 fade-out)
    float fadeGrab = 0.0f;
    int pressedSlice = -1;
    bool sliceDragging = false;
    juce::Point<float> pressPos;

    // The slicer's onset threshold and the visibility of its level lines (written by the animation and sync)
    float sensLine = 0.5f, sensAmount = 0.0f;

    // Trim handles: 0 the displayed left one, 1 the right one, -1 none
    int dragHandle = -1, hoverHandle = -1;
    int hoverLoop = -1, dragLoop = -1; // 0 loop start marker, 1 end marker, 2 the zone
    float zoneGrab = 0.0f, zoneStartAtPress = 0.0f, zoneLength = 0.0f;

    // Eased amounts, written by the editor's animation
    float handleGlow[2] = {};   // hover glow of the left and right trim handles
    float drawerShade = 1.0f;   // visibility of the trim handles and times: 1 - the drawer amount
    float resynthShade = 0.0f;  // resynthesis tint of the bars and visibility of the ghost shape
    float lockLit = 0.0f;       // turns the handle accent amber while steps are selected
    float lockBreath = 1.0f;    // brightness of that amber
    float envelopeFocus = 0.0f; // the ATTACK or DECAY knob is held
    float playhead = -1.0f;     // fraction, negative = none

    // Messages
    bool dropActive = false;
    juce::String dropTitle;
    juce::String flash[3];  // headline, detail, file names; empty headline = none
    juce::String status[3]; // the slot's load notice: title, detail, path
    bool statusProblem = false;

    //==============================================================================
    std::function<float()> getPlayhead; // 0..1 in the sounding sample, negative when nothing sounds
    std::function<void()> onTrimStart;
    std::function<void (int handle, float start, float end)> onTrim;
    std::function<void()> onTrimEnd;
    std::function<void()> onClick;
    std::function<void()> onLocate;
    std::function<void (float start)> onScroll;
    std::function<bool()> interceptClick; // asked first on every press; true consumes it
    std::function<void (float factor, float anchor)> onZoom;
    std::function<void (int slice)> onPickSlice;
    std::function<void()> onSlicesEdited;
    std::function<void (int slice)> onAuditionSlice;
    std::function<void (int slice, juce::Point<int> screenPos, int dropped)> onSliceDrag;
    std::function<void (float start, float end)> onLoop;

    //==============================================================================
    // Geometry (w, h the view's size)
    float bottomBand() const { return expanded ? 16.0f : 12.0f; }
    float xOf (float fraction) const; // x(f) = 6 + (w - 12) (f - viewStart) / span
    float fractionAt (float x) const; // unclamped
    float waveCentre() const;
    float waveHalfHeight() const;
    float envelopeY (int env, float value) const;
    float envXInv (float x) const;
    float envYInv (float y) const;
    int sliceCount() const;         // 1..64, 0 without slices
    float sliceStart (int i) const; // 0 for slice 0
    float sliceEnd (int i) const;   // the next start, or 1
    // Played length in frames: the pending stretch applied.
    int playedFrames() const;

    // Hit tests
    int handleAt (juce::Point<float> p) const;
    int sliceMarkerAt (juce::Point<float> p) const;
    int sliceAtX (float x) const;
    int fadeHandleAt (juce::Point<float> p) const;
    int envPointAt (juce::Point<float> p) const;
    int loopPartAt (juce::Point<float> p) const;

    void rebuildPeaks();
    static juce::String timeLabel (double milliseconds);
    static juce::Colour loopColour();
    void showFlash (const juce::String& headline, const juce::String& detail, const juce::String& names);

    // Editing operations used by the gestures
    void setFade (int slice, int out, float value);
    void applyDrag (float x);

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    // Every hover state back to none (a drawer came over the view).
    void clearHover();
    // Polls the playhead once; repaints when it moved. The editor's animation frames call it.
    void pollPlayhead();

private:
    static constexpr float kBandTop = 16.0f; // top of the waveform band
    static float clamp01 (float v) { return juce::jlimit (0.0f, 1.0f, v); }

    void timerCallback() override;
    float columnGain (int column, int frames, double sampleRate) const;
    void paintWaveform (juce::Graphics& g);
    void paintMessage (juce::Graphics& g, const juce::String* lines);
    void paintSlices (juce::Graphics& g, float scale);
    void paintLoop (juce::Graphics& g);
    void paintEnvelope (juce::Graphics& g);
    void paintBottomTexts (juce::Graphics& g);
    void removeSlice (int index);
    void addSlice (float at);

    bool pressBetweenLoop = false;
};
