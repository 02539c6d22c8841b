#pragma once
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// The five pattern actions under the step grid: TOGGLE FILL, RANDOMIZE VELOCITY, SCALE VELOCITY, PAN and CLEAR
// PATTERN, left to right on screen. The bar keeps only gesture state and turns gestures into its callbacks; the
// editor's handlers change the selected track's pattern. CLEAR PATTERN asks for a second click; the velocity dice,
// the velocity scale and PAN are dragged for an amount. Hover amounts and the hover label are eased by the editor's
// animation and only read here.
//
// Definitions: MidiActionBar.cpp (geometry and gestures), MidiActionBarPaint.cpp (paint).
class MidiActionBar : public juce::Component
{
public:
    // Actions by index; their place on screen is kSlotOf.
    enum Action
    {
        clearPattern = 0,
        toggleFill = 1,
        randomVelocity = 2,
        scaleVelocity = 3,
        pan = 4
    };
    static constexpr int kNumActions = 5;
    static const char* const kLabels[kNumActions];
    static const int kSlotOf[kNumActions];
    static const float kInkW[kNumActions];  // by slot
    static const int kHitLeft[kNumActions]; // by action: hit zones are 50 units wide
    static constexpr int kHitWidth = 50, kHitTop = 14, kHitBottom = 63;
    static constexpr float kIconCentreY = 39.0f;
    static constexpr float kDragSpan = 80.0f; // units of drag that span an amount's whole range
    static constexpr float kPanDragThreshold = 4.0f;
    static constexpr int kClickSlop = 5; // a vertical move this long cancels a click
    static constexpr float kScaleDeadZone = 6.0f;
    static constexpr float kInitialVelocityAmount = 0.1f;

    ~MidiActionBar() override;

    //==============================================================================
    float velocityAmount = kInitialVelocityAmount; // kept from one gesture to the next
    bool fillLit = false;                          // the selected track's fill is playing; written by the editor
    bool clearArmed = false;                       // the first CLEAR PATTERN click is done
    bool velocityDragging = false;
    float velocityPressY = 0.0f, velocityStartAmount = 0.0f;
    bool scaleDragging = false;
    juce::Point<float> scalePressPoint;
    float scaleAmounts[2] = {}; // vertical level a, horizontal tilt b, each -1..1
    bool panLaneShown = false;
    bool panPressed = false;
    bool panDragged = false;
    float panPressY = 0.0f;
    float panAmount = 0.0f;
    int pressedAction = -1; // a pressed click action (0 or 1)
    bool pressMoved = false;
    int hoverAction = -1;
    // Eased by the editor's animation
    int labelAction = -1;
    float hoverAmounts[kNumActions] = {};
    float labelAlpha = 0.0f;

    //==============================================================================
    std::function<void()> onClearPattern;
    std::function<void()> onToggleFill;
    std::function<void()> onRandomVelocityStart;
    std::function<void (float amount)> onRandomVelocityAmount;
    std::function<void()> onScaleVelocityStart;
    std::function<void (float scale, float tilt)> onScaleVelocity;
    std::function<void()> onRandomPanStart;
    std::function<void (float amount)> onRandomPanAmount;
    std::function<void (bool shown)> onPanLaneShown;
    std::function<void()> onClickAway;
    std::function<void()> onToggleChromatic; // fired by the sample area's LOOP/CHROM square, never by the bar

    //==============================================================================
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // The action under a point, -1 none.
    static int actionAt (juce::Point<int> position);
    static float iconCentreX (int action);
    juce::Rectangle<float> iconBounds (int action) const;
    static juce::Path scaleTriangle (juce::Rectangle<float> box);
    // The idle ink of an action with hover amount h.
    static juce::Colour idleInk (float hover);

private:
    void closePanLane();
    void paintClear (juce::Graphics& g, float cx) const;
    void paintFill (juce::Graphics& g, float cx) const;
    void paintVelocityDice (juce::Graphics& g, float cx) const;
    void paintScale (juce::Graphics& g, float cx) const;
    void paintPan (juce::Graphics& g, float cx) const;
    void paintText (juce::Graphics& g) const;
};
