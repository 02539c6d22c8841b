#pragma once
#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>
#include <vector>

#include "ui/AboutScreen.h"
#include "ui/BrandBadge.h"
#include "ui/FrameSource.h"
#include "ui/GlassBezel.h"
#include "ui/InstrumentTabs.h"
#include "ui/OrvaneHeader.h"
#include "ui/OrvaneLookAndFeel.h"
#include "ui/PresetMenu.h"
#include "ui/TabHint.h"
#include "ui/WindowConstrainer.h"
#include "ui/export/ExportMenu.h"
#include "ui/panels/FxDrawer.h"
#include "ui/panels/LevelMeter.h"
#include "ui/panels/MasterBox.h"
#include "ui/panels/ResynthBox.h"
#include "ui/panels/SynthPage.h"
#include "ui/sample/CropOverlay.h"
#include "ui/sample/InfoStrip.h"
#include "ui/sample/ModePicker.h"
#include "ui/sample/ModeSquares.h"
#include "ui/sample/SampleBrowser.h"
#include "ui/sample/SampleEditor.h"
#include "ui/sample/SlicePrompt.h"
#include "ui/sequencer/CycleBox.h"
#include "ui/sequencer/MidiActionBar.h"
#include "ui/sequencer/StepGrid.h"
#include "ui/widgets/AudioDragHandle.h"
#include "ui/widgets/BackgroundCatcher.h"
#include "ui/widgets/ConfirmPill.h"
#include "ui/widgets/DetentSlider.h"
#include "ui/widgets/DotsIcon.h"
#include "ui/widgets/EnvToggle.h"
#include "ui/widgets/FxArrow.h"
#include "ui/widgets/FxHeader.h"
#include "ui/widgets/FxNameButton.h"
#include "ui/widgets/HoverLabel.h"
#include "ui/widgets/LockDot.h"
#include "ui/widgets/PhaseButton.h"
#include "ui/widgets/PressOpens.h"
#include "ui/widgets/RandWord.h"
#include "ui/widgets/TipCard.h"
#include "ui/widgets/TriggerPad.h"
#include "ui/widgets/UndoButton.h"
#include "ui/widgets/UserInputWatch.h"
#include "ui/widgets/WordButton.h"

class KelvoProcessor;

// The plug-in's window. It shows one fixed design of 600 x 520 units, scaled to the window; every view,
// control and label is a member, built in declaration order and destroyed in reverse. It polls the processor
// on its 33 ms timer, eases what moves once per display frame, and finds everything it must show again after
// the host re-creates it in the processor (parameters, state properties, the editor mode).
//
// Definitions by concern:
//   EditorConstruction.cpp  construction and teardown
//   EditorControls.cpp      the track panel's knobs, buttons and labels, their settings and parents
//   EditorKnobs.cpp         parameter attachments and the knobs' labels
//   EditorLayout.cpp        window size, the fixed design's bounds, the knob rows and the lock dots' places
//   EditorModes.cpp         the four modes and the drawer's layout
//   EditorFrames.cpp        the timer's poll and the per-frame animation
//   EditorTrack.cpp         the selected track's mirror in the tabs, and undo
//   EditorPaint.cpp         what is drawn behind the controls
class KelvoEditor : public juce::AudioProcessorEditor,
                    public juce::FileDragAndDropTarget,
                    public juce::Timer
{
public:
    // The editor's own small widgets, under the names the editor gives them.
    using BackgroundCatcher = ::BackgroundCatcher;
    using LockDot = ::LockDot;
    using ConfirmPill = ::ConfirmPill;
    using DotsIcon = ::DotsIcon;
    using RandWord = ::RandWord;
    using AudioDragHandle = ::AudioDragHandle;
    using UndoButton = ::UndoButton;
    using HoverLabel = ::HoverLabel;
    using TipCard = ::TipCard;
    using PhaseButton = ::PhaseButton;
    using DetentSlider = ::DetentSlider;
    using EnvToggle = ::EnvToggle;
    using TriggerPad = ::TriggerPad;
    using UserInputWatch = ::UserInputWatch;
    using WordButton = ::WordButton;
    using FxNameButton = ::FxNameButton;
    using PressOpens = ::PressOpens;
    using FxArrow = ::FxArrow;
    using FxHeader = ::FxHeader;
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    // One hover-animated control.
    struct Tracked
    {
        juce::Component* component = nullptr;  // not owned
        float hover = 0.0f;
    };

    static constexpr int kDesignWidth = 600, kDesignHeight = 520;
    static constexpr int kMinWidth = 400, kMaxWidth = 1000;
    static constexpr int kDefaultWidth = 800;
    static constexpr int kTimerMs = 33;
    static constexpr int kNumModes = 4;  // EditorMode: 0 SAMPLE, 1 EFFECTS, 2 RESYNTHESIS, 3 MASTER
    static constexpr int kNumLockDots = 16;
    static constexpr int kNumTips = 5;
    // Drawer content heights: the effects page below the sends, the resynthesis and the master boxes.
    static constexpr float kFxPageHeight = 86.0f, kResynthHeight = 150.0f, kMasterHeight = 172.0f;

    // frames: where the animation's frames come from; by default the display that shows the window.
    explicit KelvoEditor (KelvoProcessor& processor, std::unique_ptr<FrameSource> frames = {});
    ~KelvoEditor() override;

    //==============================================================================
    // Window and layout (EditorLayout.cpp, EditorModes.cpp)
    void resized() override;
    void layoutMode();
    void setMode (int mode);
    // The effects drawer's title: "TRACK " + the track's number in tab order + " · " + its name.
    void setFxHeader();
    int getMode() const { return mode; }

    // Painting (EditorPaint.cpp)
    void paint (juce::Graphics& g) override;

    // The poll and the frames (EditorFrames.cpp)
    void timerCallback() override;
    void animate (double frameMs);

    // The selected track, its sound and undo (EditorTrack.cpp)
    int selectedTrack() const;
    bool inSlice (int track) const;
    // Follows the selected track's sound: for now the envelope toggle's visibility and the slice knob row.
    void syncSampleEditor();
    void syncInstrumentButton (int track);
    // Reverts the newest undo step and shows the track that was selected when it was made.
    void performUndo();

    // Attachments and labels (EditorKnobs.cpp)
    void updatePitchAttachment (int track);
    void reconnectPLockKnobs();
    bool chromaticOn (int track) const;
    void updateShuffleLabel (bool live);
    void updateHpLabel (bool live);
    void updateLpLabel (bool live);
    void updateAttackLabel (bool live);
    void updateDecayLabel (bool live);
    void updateLevelLabel (bool live);
    void updatePanLabel (bool live);
    void updateBrightLabel (bool live);
    void updatePitchLabel (bool live);
    void updateSlStretchLabel (bool live);
    void updateDriveLabel (bool live);
    void updateDelayLabel (bool live);
    void updateReverbLabel (bool live);
    void updateRepeatLabel (bool live);

    // Files dropped on the window: not taken until file drops arrive.
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // The editor's processor when it is the plug-in's own (always in the plug-in); null otherwise.
    KelvoProcessor* kelvo() const;

    //==============================================================================
    // Members in construction order (destroyed bottom to top); the order of the views is the window's z-order
    // and teardown order.
    BackgroundCatcher backgroundCatcher;
    LockDot lockDots[kNumLockDots];
    ConfirmPill deletePill;
    DotsIcon diceIcon;
    juce::Array<int> patternHistory[8];
    RandWord patternWord, notesWord;
    juce::StringArray noteHistory[8];
    int noteAnchors[8][3] = {};
    juce::StringArray slicePatternHistory[8];
    juce::StringArray fillHistory[8];
    int laneDragSlice = -1;
    InstrumentTabs tabs;
    TabHint tabHint;
    AudioDragHandle exportHandle;
    UndoButton undoButton;
    HoverLabel exportHint, diceHint, synthHint;
    std::vector<Tracked> tracked;
    GlassBezel bezel;
    std::unique_ptr<FrameSource> animFrames;
    juce::Component content;
    WindowConstrainer constrainer { kDesignWidth, kDesignHeight, kMinWidth, kMaxWidth };
    juce::ResizableCornerComponent resizeCorner { this, &constrainer };
    OrvaneLookAndFeel lookAndFeel;
    AboutScreen aboutScreen;
    OrvaneHeader header;
    LevelMeter levelMeter;

    // Knob groups: slider, label, attachment (after its slider), dragging flag
    DetentSlider levelKnob;
    juce::Label levelLabel;
    std::unique_ptr<SliderAttachment> levelAttachment;
    bool levelDragging = false;
    juce::Slider panKnob;
    juce::Label panLabel;
    std::unique_ptr<SliderAttachment> panAttachment;
    bool panDragging = false;
    juce::Slider driveKnob;
    juce::Label driveLabel;
    std::unique_ptr<SliderAttachment> driveAttachment;
    bool driveDragging = false;
    juce::Slider delayKnob;
    juce::Label delayLabel;
    std::unique_ptr<SliderAttachment> delayAttachment;
    bool delayDragging = false;
    juce::Slider reverbKnob;
    juce::Label reverbLabel;
    std::unique_ptr<SliderAttachment> reverbAttachment;
    bool reverbDragging = false;
    juce::Slider pitchKnob;
    juce::Label pitchLabel;
    std::unique_ptr<SliderAttachment> pitchAttachment;
    bool pitchDragging = false;
    juce::Slider hpKnob;
    juce::Label hpLabel;
    std::unique_ptr<SliderAttachment> hpAttachment;
    bool hpDragging = false;
    juce::Slider lpKnob;
    juce::Label lpLabel;
    std::unique_ptr<SliderAttachment> lpAttachment;
    bool lpDragging = false;
    juce::Slider shuffleKnob;
    juce::Label shuffleLabel;
    std::unique_ptr<SliderAttachment> shuffleAttachment;
    bool shuffleDragging = false;
    juce::Slider attackKnob;
    juce::Label attackLabel;
    std::unique_ptr<SliderAttachment> attackAttachment;
    bool attackDragging = false;
    juce::Slider decayKnob;
    juce::Label decayLabel;
    std::unique_ptr<SliderAttachment> decayAttachment;
    bool decayDragging = false;
    juce::Slider stretchKnob;
    std::unique_ptr<SliderAttachment> stretchAttachment;

    PhaseButton phaseButton;
    EnvToggle envToggle;
    CycleBox cycleBox;
    ModePicker modePicker;
    juce::Component drawerClip;
    juce::Component drawerLayer;
    juce::Component effectsLayer, resynthLayer, masterLayer;
    FxDrawer fxDrawer;
    ResynthBox resynthBox;
    MasterBox masterBox;
    juce::TextButton eqButton;
    juce::Label eqLabel;
    std::unique_ptr<ButtonAttachment> eqAttachment;
    int mode = 0;
    int lastMode = 1;
    int fxPage = 0;
    FxNameButton fxNames[4];
    WordButton synthButton;
    int lastTriggerCounts[8] = {};
    TipCard tips[kNumTips];
    juce::String synthRecipe;
    FxHeader fxHeader;
    FxArrow fxPrev, fxNext;
    PressOpens pressOpens[4];
    TriggerPad auditionPad;
    juce::Component squaresHolder;
    ModeSquares modeSquares;
    SlicePrompt slicePrompt;
    SynthPage synthPage;
    InfoStrip infoStrip;
    float expandAmount = 0.0f;
    int currentSlice[8];
    BrandBadge badge;
    float drawerAmount = 0.0f;
    float drawerHeight = -1.0f;
    juce::TextButton presetButton, presetPrev, presetNext;
    juce::String presetName;
    PresetMenu presetMenu;
    ExportMenu exportMenu;
    juce::StringArray pendingDrop;
    std::unique_ptr<juce::FileChooser> fileChooser;

    // Track-panel switches and the knobs that share the knob row, with their labels and attachments
    juce::TextButton recordButton;
    juce::TextButton monoButton;
    std::unique_ptr<ButtonAttachment> monoAttachment;
    juce::TextButton reverseButton;
    juce::Label reverseLabel;
    juce::Slider looperKnob;
    juce::Label looperLabel;
    bool looperDragging = false;
    juce::Slider sliceStretchKnob;
    juce::Label sliceStretchLabel;
    bool sliceStretchDragging = false;
    juce::TextButton tapeStopButton;
    juce::Label tapeStopLabel;
    juce::Slider timbreKnob;
    juce::Label timbreLabel;
    bool timbreDragging = false;
    std::unique_ptr<SliderAttachment> looperAttachment;
    std::unique_ptr<SliderAttachment> sliceStretchAttachment;
    std::unique_ptr<ButtonAttachment> reverseAttachment;
    std::unique_ptr<ButtonAttachment> tapeStopAttachment;
    std::unique_ptr<SliderAttachment> timbreAttachment;
    std::unique_ptr<ButtonAttachment> phaseAttachment;

    juce::TextButton sampleButton, samplePrev, sampleNext;
    SampleEditor sampleEditor;
    CropOverlay cropOverlay;
    juce::File cropFile;
    StepGrid stepGrid;
    MidiActionBar actionBar;
    SampleBrowser browser;
    double lastUserInputMs = -1.0e9;
    UserInputWatch userInputWatch { *this };

    // Plain state of the window (read by later views)
    juce::uint32 selectedSteps = 0;
    int focusStep = -1;
    bool sliceKnobRow = false;
    float fxOpenAmount = 0.0f;
    float muteDim = 1.0f;
    double lastFrameMs = 0.0;
    double animTime = 0.0;

    // Panel rectangles, in design units (set by resized)
    juce::Rectangle<float> pickerArea, knobPanelLeft, knobPanelRight, sendsPanel, trackPanel, sequencerPanel,
        knobRowPanel, gridArea;

private:
    void buildControls();
    void buildKnob (juce::Slider& knob, juce::Label& label, const char* text, float fontSize, bool labelShown,
                    juce::Component& parent);
    void addChildrenInOrder();
    void fillHoverList();
    void restoreMode();
    void sizeFromState();
    void placeKnobRow();
    void placeSliceKnobRow();
    void placeLockDots();
    void paintModeScreen (juce::Graphics& g);
    // Copies the selected track's steps into the grid, which repaints only on a change.
    void loadGridSteps();
    juce::Slider* lockedControl (int lane);
    void setLabel (juce::Label& label, const juce::String& text, bool live);
    float drawerContentHeight() const;

    KelvoProcessor& owner;
    // Whether the editor has been given a size yet: the slice knob row lays out only after that.
    bool hasSize = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelvoEditor)
};
