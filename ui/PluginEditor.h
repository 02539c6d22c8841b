#pragma once
#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "processor/PluginProcessor.h"
#include "samples/CropReading.h"

#include "ui/AboutScreen.h"
#include "ui/BrandBadge.h"
#include "ui/FrameSource.h"
#include "ui/GlassBezel.h"
#include "ui/InstrumentTabs.h"
#include "ui/OrvaneHeader.h"
#include "ui/OrvaneLookAndFeel.h"
#include "ui/PresetMenu.h"
#include "ui/StateChangeCount.h"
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
#include "synthesis/SynthWorker.h"

// The plug-in's window. It shows one fixed design of 600 x 520 units, scaled to the window; every view,
// control and label is a member, built in declaration order and destroyed in reverse. It polls the processor
// on its 33 ms timer, eases what moves once per display frame, and finds everything it must show again after
// the host re-creates it in the processor (parameters, state properties, the editor mode).
//
// Definitions by concern (each group of declarations below names its file too):
//   EditorConstruction.cpp  construction and teardown
//   EditorWiring.cpp        every view's callbacks, installed once by the constructor
//   EditorControls.cpp      the track panel's knobs, buttons and labels, their settings and parents
//   EditorKnobs.cpp         parameter attachments, the knobs' labels, knob drags and the locks they write,
//                           RECORD, STRETCH
//   EditorLayout.cpp        window size, the fixed design's bounds, the knob rows and the lock dots' places
//   EditorModes.cpp         the four modes and the drawer's layout
//   EditorFrames.cpp        the timer's poll and the per-frame animation
//   EditorTrack.cpp         the selected track's mirror in the tabs, the sample area's sync, and undo
//   EditorTabs.cpp          track selection, the tabs' rename, mute and solo, mute dimming
//   EditorPresets.cpp       the preset selectors and menu, preset files
//   EditorChrome.cpp        the header, the about screen and the badge
//   EditorPaint.cpp         what is drawn behind the controls
//   EditorGrid.cpp          the step grid's edits and the grid's copies of the track's steps
//   EditorLocks.cpp         the step selection, lock marks, lock dots and clearing automation
//   EditorWidgets.cpp       the undo button, the Audition pad, hover labels and tip cards
//   EditorActions.cpp       the action bar under the grid
//   EditorDice.cpp          the pattern, notes and slice dice and their words
//   EditorFills.cpp         fill variations
//   EditorKeyboard.cpp      keyboard shortcuts, the content's press listener and click-away
//   EditorSampleView.cpp    the sample editor's handlers, slices on steps, slice lanes
//   EditorSlotStatus.cpp    slot status, the sample name button, slot titles
//   EditorDrop.cpp          files dropped on the window
//   EditorCrop.cpp          the crop queue and its overlay
//   EditorLoading.cpp       loading and locating sample files, trims of a new sound
//   EditorSliceMode.cpp     the play-mode squares and the slice prompt
//   EditorSynth.cpp         the synthesis page and the SYNTHESIZE word
//   EditorBrowser.cpp       the sample browser and sample stepping
//   EditorEffects.cpp       the effects drawer's and the info strip's handlers
//   EditorMaster.cpp        the master box, effect names, drawer header and arrows, OUTPUT, level meter
//   EditorExport.cpp        the loop export handle
class KelvoEditor : public juce::AudioProcessorEditor,
                    public juce::FileDragAndDropTarget,
                    public juce::Timer,
                    public SynthReceiver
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
        juce::Component* component = nullptr; // not owned
        float hover = 0.0f;
    };

    static constexpr int kDesignWidth = 600, kDesignHeight = 520;
    static constexpr int kMinWidth = 400, kMaxWidth = 1000;
    static constexpr int kDefaultWidth = 800;
    static constexpr int kTimerMs = 33;
    static constexpr int kNumModes = 4; // EditorMode: 0 SAMPLE, 1 EFFECTS, 2 RESYNTHESIS, 3 MASTER
    static constexpr int kNumLockDots = 16;
    static constexpr int kNumTips = 5;
    // What the editor keeps in the processor's state: the preset it shows and its window's width.
    static inline const juce::Identifier kPresetNameKey { "currentPresetName" }, kEditorWidthKey { "editorWidth" };
    // The dice and the fills: a bar's steps, and the rolls each track's histories keep.
    static constexpr int kBarSteps = 16, kRememberedRolls = 50;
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
    // The 14 controls whose lock rings the timer keeps and the animation lights, in the rings' order.
    static constexpr int kNumLockable = 14;
    std::array<juce::Component*, kNumLockable> lockableControls();
    // The window at rest dozes: once nothing has been drawn and no input has come for kDozeAfterMs of frames,
    // the frames slow to the doze pace and the timer stops, each doze frame running the poll first; input wakes
    // them at once, and a doze frame that draws something (the transport started, the host moved a parameter)
    // wakes them too.
    static constexpr double kDozeAfterMs = 1500.0;
    void wakeFrames(); // the pointer or a key in the window
    // Asks for the next side of the rim that has yet to show the newest shade (one a frame).
    void repaintBezelSide();
    bool dozing() const { return animFrames->getPace() == FrameSource::Pace::doze; }

    // The selected track, the sample area's sync and undo (EditorTrack.cpp)
    int selectedTrack() const;
    bool inSlice (int track) const;
    // Pushes the selected track's sound, trims, envelopes, loop and slices into the sample editor, the step
    // grid's slice display, the envelope toggle and the info strip; finishes a load's tempo guess
    // (EditorSampleSync.cpp).
    void syncSampleEditor();
    void syncInstrumentButton (int track);
    // Reverts the newest undo step and shows the track that was selected when it was made.
    void performUndo();

    // Track selection, the tabs and mute dimming (EditorTabs.cpp)
    void setInstrument (int track);
    void renameTrack (int track, const juce::String& text); // InstrumentTabs::onRename
    void toggleMute (int track);                            // InstrumentTabs::onToggleMute, keys 1 to 8
    void toggleSolo (int track);                            // InstrumentTabs::onToggleSolo
    void applyMuteDim();

    // Presets (EditorPresets.cpp)
    void openPresetMenu(); // the preset name's click
    void cyclePreset (int direction);
    void presetPicked (int id); // PresetMenu::onPick
    void loadPresetFile (const juce::File& file);
    // Writes the complete state to the file and makes it the current preset; false when the write failed.
    bool savePresetFile (const juce::File& file);
    void promptSaveAs();
    void initPreset(); // INIT: every parameter and reader back to its default
    void showPresetName (bool defaultWhenEmpty);
    static juce::File getPresetsFolder();

    // Header, about screen and badge (EditorChrome.cpp)
    void showAboutScreen();  // OrvaneHeader::onTitleClick, and the badge through it
    void closeAboutScreen(); // AboutScreen::onClose

    // Step grid edits (EditorGrid.cpp). Steps are 0-based but in toggleStep and setStepVelocity, as the
    // grid's callbacks number them.
    void moveStep (int from, int to, bool copy);
    void toggleStep (int step, bool on);
    void setStepVelocity (int step, float velocity);
    void setSubVelocity (int step, int sub, float velocity);
    void cycleRatchet (int step);
    void setGateLength (int step, int length);
    void setPatternLength (int length);
    void nudgeSelection (int step, float delta);
    void resetNudge (int step);
    void setStepPan (int step, float pan);
    void setStepPitch (int step, float semitones);
    void paintSliceLane (int step, int lane, bool painting);
    // Switches the step on if it is off (clean, at full velocity) and has it play the slice.
    void playSliceOnStep (int track, int step, int slice);
    void moveSelection (juce::uint32 mask, int delta, bool copy);
    void followStepSlice (int step); // StepGrid::onFollowSlice
    // Pushes the selected track's on-steps, velocities, ratchets and gates into the grid.
    void reloadGridSteps();
    void reloadGridMask();
    void reloadGridVelocities();
    void refreshTimingData();
    void refreshPanPreview();
    int sliceForLane (int track, int step, int lane, bool strongOnly);

    // Step selection, lock marks and lock dots (EditorLocks.cpp)
    void onSelectionChanged (juce::uint32 mask, int focus);
    void refreshPLockMask();
    void syncLockDots();
    void disarmDots();
    void lockDotClicked (LockDot& dot);
    void clearAutomation();
    void clearStepAutomation (bool all); // CycleBox::onClearAutomation

    // Attachments and labels, knob drags and the locks they write (EditorKnobs.cpp)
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
    // The three drag callbacks of every knob of the track panel and the sends; the knob says which.
    void knobDragStarted (juce::Slider& knob);
    void knobValueChanged (juce::Slider& knob);
    void knobDragEnded (juce::Slider& knob);
    void lockSwitchClicked (juce::Button& button); // REV and TAPE STOP
    void recordClicked();
    void stretchDragStarted();
    void stretchDragEnded();
    // What a knob of the track panel or the sends is to its drags: its dragging flag, its label updater and the
    // selected track's lane of its locks (indexed by step; null for PAN and DRIVE, which have none).
    struct KnobRole
    {
        bool* dragging;
        void (KelvoEditor::*updateLabel) (bool live);
        std::atomic<float>* steps;
    };
    KnobRole knobRole (juce::Slider& knob);
    int attachmentBuilds = 0; // how many times the track's attachments were built; a track change builds once

    // Small widgets (EditorWidgets.cpp)
    void auditionPressed();
    void auditionReleased();
    void animateTips (float dt);

    // The action bar (EditorActions.cpp)
    void clearPattern();
    void toggleChromatic();
    void toggleFill();
    void randomVelocityStart();
    void randomVelocityAmount (float amount);
    void scaleVelocityStart();
    void scaleVelocity (float scale, float tilt);
    void randomPanStart();
    void randomPanAmount (float amount);
    void setPanLaneShown (bool shown);
    // Eases the bar's hover amounts and hover label once per frame.
    void animateActionBar (double dt);

    // The dice (EditorDice.cpp)
    void rollRandomPattern();
    void rollRandomNotes();
    void chooseDiceTarget (bool notes); // RandWord::onClick: false PATTERN, true NOTES
    void syncRandSwitch();

    // Fills (EditorFills.cpp)
    void rollFillVariation();

    // Keys, presses and click-away (EditorKeyboard.cpp)
    bool keyPressed (const juce::KeyPress& key) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void clickAway();

    // The sample editor, slices on steps and slice lanes (EditorSampleView.cpp)
    float samplePlayhead(); // SampleEditor::getPlayhead
    void trimStarted();
    void trimChanged (int handle, float start, float end);
    void trimEnded();
    void scrollSampleView (float start);
    void zoomSampleView (float factor, float anchor);
    void pickSlice (int slice);
    void slicesEdited();
    void auditionSlice (int slice);
    void dragSliceToGrid (int slice, juce::Point<int> screenPos, int dropped);
    void setLoop (float start, float end);
    void selectEnvelope (int half);          // EnvToggle::onSelect
    void enableEnvelope (int half, bool on); // EnvToggle::onEnable
    bool interceptSamplePress();             // SampleEditor::interceptClick
    void layoutSlicesOnSteps (int track);
    void followSlice (int track, int slice);
    // The lane of each of the track's slices, cached; read it at once, the next call may change it.
    const std::vector<int>& sliceLanes (int track);
    void refreshSlices (int track, bool layout);
    void resliceFromScratch (int track);

    // Slot status and the sample name (EditorSlotStatus.cpp)
    void syncSlotStatus();
    void updateSampleDisplay();
    juce::String slotTitle (int track) const;

    // Files dropped on the window (EditorDrop.cpp)
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void applyDrop (const juce::StringArray& files);
    void selectDropped (const SampleRef& ref);
    void replaceSample (int track); // SlicePrompt::onReplaceSample
    // What decoding one dropped file found: a failure's headline and detail, or a file too long to use whole.
    struct DropDecode
    {
        juce::File file;
        juce::String title, detail; // empty title: the file is good
        bool tooLong = false;
    };
    // The decoded drop, back on the message thread: loads, stores, queues and reports as the drop asked.
    void dropDecoded (int track, const std::vector<DropDecode>& results);
    // Files of drops and crop confirmations being decoded off the message thread.
    int filesDecoding = 0;

    // The crop queue (EditorCrop.cpp)
    void startNextCrop();
    void auditionCrop (double startSeconds);
    void finishCrop (bool confirm);
    void cancelAllCrops();
    void overviewArrived (int generation, const CropReading::Overview& overview);
    void cropDecoded (int track, const juce::File& file, double start, const juce::String& title,
                      const juce::String& detail);
    void closeCropOverlay(); // hidden, emptied, no crop open

    // Loading and locating sample files (EditorLoading.cpp)
    void useSampleFile (const juce::File& file, bool audition);
    void locateSample (int track);
    void resetTrim (int track);
    // The locate dialog's answer for the track: reloads it from the file, rewrites the library and records the move.
    void sampleLocated (int track, const SampleRef& old, const juce::File& result);
    // The file patterns a drop or the locate dialog take: every basic audio format, then "*.kvdrum".
    static const juce::String& importPatterns();
    // Runs a file dialog with its title and hands on its answer (an empty file when dismissed); tests answer it
    // themselves.
    using ChooserAnswer = std::function<void (const juce::File&)>;
    std::function<void (juce::FileChooser& chooser, const juce::String& title, int chooserFlags, ChooserAnswer done)>
        openChooser = [] (juce::FileChooser& chooser, const juce::String&, int chooserFlags, ChooserAnswer done)
    { chooser.launchAsync (chooserFlags, [done] (const juce::FileChooser& c) { done (c.getResult()); }); };

    // Play-mode squares and the slice prompt (EditorSliceMode.cpp)
    bool sliceBlocked();             // ModeSquares::isSliceBlocked
    void playModeChanged();          // ModeSquares::onChanged
    void requestSliceMode (bool on); // ModeSquares::onSliceModeRequest
    void generateSlices (int track); // SlicePrompt::onGenerateSlices
    void leaveSliceMode (int track); // SlicePrompt::onLeaveSliceMode

    // The synthesis page (EditorSynth.cpp)
    void toggleSynthPage(); // the SYNTHESIZE word
    void synthMake (bool vary);
    void synthPreview();
    void synthSave();
    void synthUse();
    void synthKindChanged (int kind);
    void closeSynth();
    void syncSynthDark();
    void installSynthResult (const SynthResult& result) override; // a worker's sound, on the message thread
    void loadSynthSound (int track, const SampleRef& ref);        // the load sequence of install, save, revert
    void closeSynthKeeping();                                     // the common close steps

    // The sample browser and sample stepping (EditorBrowser.cpp)
    void showSampleList();
    void cycleSample (int direction);
    void scanUserSamples();

    // The effects drawer and the info strip (EditorEffects.cpp)
    void resetSlices();        // InfoStrip::onResetSlices
    void stripSlicesChanged(); // InfoStrip::onSlicesChanged
    int drawerPrimaryStep();   // FxDrawer::getPrimaryStep
    // The timer's part: the info strip's sound length, and a SENS drag's slicing, at most once a tick while it
    // lasts and laid on the steps once when it ends.
    void syncInfoStrip();
    void settleSensDrag();
    // The animation's part: the spectrum tap's source and the drawer's analyser, and the EQ page's step.
    void animateSpectrum (double dt);
    // Runs the slicer for a track (refreshSlices); tests count the runs.
    std::function<void (int track, bool layout)> runSlicer = [this] (int t, bool layout) { refreshSlices (t, layout); };
    int sensSliceTrack = -1;  // a SENS drag step waits for the next tick
    int sensLayoutTrack = -1; // a SENS drag sliced: lay out when it ends

    // Master box, effect names, drawer header and arrows, OUTPUT, level meter (EditorMaster.cpp)
    void fxNameClicked (int page);
    void sendPressed (int page);               // PressOpens::onPress
    void selectNeighbourTrack (int direction); // FxArrow::onClick: -1 previous, +1 next in tab order
    float masterFeedback();                    // MasterBox::getFeedback
    void setMasterFeedback (float value);      // MasterBox::onFeedbackChanged
    void updateOutputLabel (bool live);
    void outputDragStarted();
    void outputValueChanged();
    void outputDragEnded();
    void showFxPage (int page); // -1: no page, the drawer slides shut holding its page
    void updateLevelMeter();

    // The loop export handle (EditorExport.cpp)
    void openExportMenu();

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
    // The OUTPUT knob of the master volume and its label; not shown by the frame.
    juce::Slider outputKnob;
    juce::Label outputLabel;
    std::unique_ptr<SliderAttachment> outputAttachment; // "masterVolume", shared with the master fader
    bool outputLive = false;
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
    juce::Array<juce::File> presetFiles; // as listed when the menu last opened; its ids 1 to N index it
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
    // The high-resolution clock in milliseconds and whether a mouse button is held; tests drive both.
    std::function<double()> nowMs = [] { return juce::Time::getMillisecondCounterHiRes(); };
    std::function<bool()> mouseButtonsHeld = []
    { return juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown(); };
    UserInputWatch userInputWatch { *this };

    // Plain state of the window, by concern. Their order carries no behaviour.
    // The step selection (EditorLocks.cpp), step copies (EditorKeyboard.cpp), RECORD (EditorKnobs.cpp)
    juce::uint32 selectedSteps = 0;
    int focusStep = -1;
    std::vector<std::pair<int, KelvoProcessor::StepData>> stepClipboard; // offset from the lowest copied step
    bool recordOn = false;

    // Layout and the animation (EditorLayout.cpp, EditorFrames.cpp)
    bool sliceKnobRow = false;
    float fxOpenAmount = 0.0f;
    float muteDim = 1.0f;
    double lastFrameMs = 0.0;
    double animTime = 0.0;
    double recordHoverStart = -1.0;
    float lockLitAmount = 0.0f;
    float envelopeFocus = 0.0f;
    float silencedAmount = 0.0f;
    int tipShown = -1;
    double tipSince = 0.0;
    float tipAlpha[kNumTips] = {};
    double stretchCap = -1.0;
    float resynthShade = 0.0f;
    float resynthOn = 0.0f;
    float chromaticAmount = 0.0f;
    float sensAmount = 0.0f;
    float thresholdShow = 0.0f;
    float squareHover[3] = {};
    float eqOnAmount = 0.0f;
    int lastFxChange = 0;
    float bezelActivity = 0.0f;
    double bezelPhase = 0.0;
    double lastBezelMs = 0.0;
    bool bezelReady = false;
    static constexpr int kBezelSides = 4;
    int bezelSidesDue = 0; // sides of the rim still to show the newest shade, one per frame
    int bezelNextSide = 0;
    float badgeGlow = 0.0f;

    // The timer (EditorFrames.cpp): the undo watch's gate, REV at its current step, and per slot what is still
    // to be applied after a load. Every path that loads a sound arms the post-load marks and the tempo guess.
    int undoTicks = 0;
    // The undo watch looks only after a change: the state's change count it last saw, the looks it still
    // owes the last change (one to see it, one to find it settled), and when it last looked.
    std::unique_ptr<StateChangeCount> stateChanges;
    juce::uint32 undoChangesSeen = 0;
    int undoLooksOwed = 0;
    double lastUndoPollMs = -1.0e12;
    // The frames' pace (EditorFrames.cpp): the repaints counted at the last frame, the last frame that saw
    // something move, and input since the last frame.
    juce::uint64 repaintsSeen = 0;
    double lastBusyFrameMs = -1.0;
    bool inputSinceFrame = false;
    bool reverseNow = false;
    struct PostLoad
    {
        int mark = 0;      // 2, or 1 when the sound before the load carried an FM patch; 0 none
        bool gate = false; // set "gate" once the new sound is ready
    };
    PostLoad pendingPostLoad[8];
    struct TempoGuess
    {
        bool armed = false;
        const SampleBuffer* before = nullptr; // the playable buffer before the load; compared only
    };
    TempoGuess pendingTempoGuess[8];

    // The action bar's dice (EditorActions.cpp); index = step x 3 + ratchet hit
    struct VelocityDice
    {
        float snapshot[StepGrid::kSteps * StepGrid::kHits] = {};
        float targets[StepGrid::kSteps * StepGrid::kHits] = {};
    };
    VelocityDice velocityDice;
    float velocityScaleSnapshot[StepGrid::kSteps * StepGrid::kHits] = {};
    float panDiceTargets[StepGrid::kSteps] = {};
    bool panLaneShown = false;
    // The slice chosen at the press of a slice-lane stroke, kept while the stroke paints on (EditorGrid.cpp)
    int laneStrokeSlice = -1;

    // Each track's sample view and slices (EditorSampleView.cpp)
    float zoom[8] = { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    float viewStart[8] = {};
    bool trimGestureOpen = false;
    bool autoSliceLayout[8] = {};
    const SampleBuffer* slicedBuffer[8] = {}; // the buffer the stored slices came from; compared only
    std::vector<int> sliceLaneCache[8];
    juce::uint64 sliceLaneStamp[8] = {};
    SampleBuffer::Ptr sliceLaneBuffer[8]; // held while its stamp is cached, so its address cannot be reused

    // Crops, locating and the user's samples (EditorCrop.cpp, EditorLoading.cpp, EditorBrowser.cpp)
    juce::Array<juce::File> cropQueue;
    int cropTrack = -1;
    int cropGeneration = 0;
    std::unique_ptr<juce::FileChooser> locateChooser;
    juce::Array<juce::File> userSamples[8];

    // The synthesis page (EditorSynth.cpp): what it restores on a cancel, and the kind chosen per track
    SampleRef synthBefore;
    float synthTrimsBefore[2] = {};
    std::map<int, int> synthKindByTrack;

    // Panel rectangles, in design units (set by resized)
    juce::Rectangle<float> pickerArea, knobPanelLeft, knobPanelRight, sendsPanel, trackPanel, sequencerPanel,
        knobRowPanel, gridArea;

private:
    void installCallbacks();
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
    juce::AffineTransform designTransform() const;
    void paintFrame (juce::Graphics& g);
    void paintShadowRings (juce::Graphics& g, juce::Rectangle<float> area,
                           const std::function<juce::Path (juce::Rectangle<float>, float)>& shape);
    void paintOutline (juce::Graphics& g, juce::Rectangle<float> area,
                       const std::function<juce::Path (juce::Rectangle<float>, float)>& shape);
    void paintSeparators (juce::Graphics& g, juce::Rectangle<float> panel);
    void paintSampleScreen (juce::Graphics& g);
    void paintKnobRowPanel (juce::Graphics& g);
    void paintBezel (juce::Graphics& g);
    // The rim drawn at the window's pixel size: its lines once per size, its glass once per new shade. The
    // window then copies the band's pixels, instead of resampling the glass and stroking the whole outline
    // for every side it repaints.
    void renderRim (float scale, int pixelWidth, int pixelHeight);
    // The rim's band in design units: the strips along the top, bottom, left and right edges, then the squares
    // at the top-left, top-right, bottom-left and bottom-right corners, where the band curves inwards.
    static std::array<juce::Rectangle<float>, 8> rimBandParts();
    juce::Image rimImage, rimLines;
    juce::RectangleList<int> rimBand, rimBandPixels; // in the editor's and in image pixels
    float rimScale = 0.0f;
    int rimShade = -1; // the bezel's shade the image holds
    // The window's gradient, metal texture and the panels over them (frame, sample screen, knob row, mode
    // screen, separators), drawn once per window size, pixel scale and panel layout: every repaint of a control
    // or of the rim copies it, where drawing them afresh each time was most of the cost of a playing window.
    juce::Image backdrop;
    float backdropScale = 0.0f;
    // What the panels were drawn from: ten values of the tabs, drawer and mode, then eight panels' bounds.
    std::array<float, 10 + 8 * 4> backdropInputs {};
    // The timer's parts (EditorFrames.cpp)
    void applyPostLoad (KelvoProcessor& k, int slot, int selected);
    void recordMotion (KelvoProcessor& k, int track, int step);
    void updateLockRings (KelvoProcessor& k, int track);
    std::atomic<float>* ringValues[kNumLockable][8] = {}; // each ring's parameter per track, found once
    // The animation's parts (EditorFrames.cpp)
    void animateBezel (double dt, double frameMs);
    void animateHover (double dt);
    void animateLockLight (double dt);
    void animateTabs (double dt);
    void animateSampleSide (KelvoProcessor& k, int selected, double dt);
    void animateDrawer (double dt);
    void updateFramePace (double frameMs);
    void setFramePace (FrameSource::Pace pace);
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
