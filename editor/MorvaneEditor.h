#pragma once

#include "editor/FilterGraphComponent.h"
#include "editor/GlobalTapDrawerComponent.h"
#include "editor/HistoryArrowButton.h"
#include "editor/IndicatorToggle.h"
#include "editor/MVNLookAndFeel.h"
#include "editor/PresetSaveOverlay.h"
#include "editor/ReverseSlider.h"
#include "editor/SpatialMapComponent.h"
#include "editor/StyledButton.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class MorvaneProcessor;

// The plug-in's window, a fixed 820 x 580: the header row (preset, undo, input and output
// formats, algorithm or HRTF profile), the spatial map with the global tap drawer, the control
// column (DELAY, MOD, TONE, MIX, OSC) and the panel of the selected object below the map.
//
// Message thread only. Knobs, the ON toggle and the hidden choice boxes are bound to their
// parameters by attachments; every other control writes its parameter itself inside a change
// gesture. Each user step leaves one named undo snapshot in the processor's history.
//
// The controls are public so that the editor's tests can drive them as a user would.
class MorvaneEditor : public juce::AudioProcessorEditor,
                      private juce::Timer,
                      public SpatialMapComponent::Listener
{
public:
    static constexpr int editorWidth = 820;
    static constexpr int editorHeight = 580;
    static constexpr int numObjects = 12;
    // A knob held for this long or less leaves no undo entry.
    static constexpr double minimumDragMs = 20.0;

    explicit MorvaneEditor (MorvaneProcessor& processorToEdit);
    ~MorvaneEditor() override;

    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    // Knob presses, watched to tell a mouse drag from an edit that comes from the keyboard, the
    // value box or a double-click.
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

    void objectMoved (int objectIndex, float azimuthDeg, float distance) override;
    void objectSelected (int objectIndex) override;

    // Global tap offsets; the processor moves the objects. Offsets OSC set move the enabled
    // objects and the drawer's knobs; then the knobs follow the six parameters (host automation),
    // moving no object. resetGlobalTaps sets the six parameters to 0 before a preset load.
    void applyPendingGlobalTapOffsets();
    void syncDrawerFromParameters();
    void resetGlobalTaps();

    // Shows object `index` (clamped to 0..11) in the object panel and binds its controls to it.
    void selectObject (int index);
    // Copies every object's position, hold flag and trajectory state into the map.
    void refreshObjectPositions();
    void updateTapButtonColours();
    void updateUndoRedoButtons();
    void updatePresetButtonText();
    // The preset menu: one sub-menu per category that has presets, in the library's order (factory
    // presets, a separator, then user presets), and a "User" placeholder while no preset lies
    // directly in the user folder. A preset's item id is its index + 1.
    juce::PopupMenu buildPresetMenu() const;
    void showPresetMenu();
    // Loads the preset of a menu item id; 0 or less (a dismissed menu) does nothing.
    void presetMenuItemChosen (int result);
    // What the open menu delivers its result to. It holds the editor weakly: a menu that outlives
    // its editor delivers nowhere.
    std::function<void (int)> presetMenuResultHandler();
    // The "<" and ">" buttons: step through the library's display order, wrapping at both ends.
    void loadPreviousPreset();
    void loadNextPreset();
    void updateInputChannelButton();

    // The line under the filter graph: "HP 50  Res 0.71    LP 5.0k  Res 0.71".
    static juce::String filterReadOut (float highPassHz, float highPassQ, float lowPassHz, float lowPassQ);

    // Host notice that non-parameter state changed; nothing while a snapshot or a state is
    // being applied.
    void notifyHostOfStateChange();

    // The OSC panel's callbacks: each goes through the processor's OSC settings, which mark the
    // settings dirty and connect as configured. A port field takes 1024..65535 written in plain
    // digits; any other text puts the port in use back.
    void receiveToggleClicked();
    void receivePortEdited();
    void sendToggleClicked();
    void sendAddressEdited();
    void sendPortEdited();
    // RECEIVE and SEND as the connections stand: a switch that is on while its connection could
    // not be made shows as not connected, its tooltip saying why.
    void updateOscConnectionDisplay();
    // Four dot-separated decimal parts of 0..255 each, without leading zeros.
    static bool isValidSendAddress (const juce::String& text);

    //==================================================================================================
    // Members in construction order; attachments come after the controls they drive, so they go
    // first, and the shared look-and-feel outlives every component that draws with it.
    std::unique_ptr<StyledButton> logoButton;
    bool wobbleEnabledShown = false;
    MorvaneProcessor& morvaneProcessor;
    std::shared_ptr<MVNLookAndFeel> sharedLookAndFeel;
    SpatialMapComponent spatialMap;
    GlobalTapDrawerComponent globalTapDrawer;

    juce::Slider inputGainKnob, outputGainKnob, delayTimeKnob, noteDivisionKnob, feedbackKnob, filterHPKnob,
        filterLPKnob, dryWetKnob;
    juce::ComboBox algorithmBox, hrtfProfileBox, syncModeBox, outputFormatBox;
    juce::Label outputFormatCaption;
    std::unique_ptr<StyledButton> syncButton, dottedButton, tripletButton;
    std::array<juce::TextButton, numObjects> tapButtons;
    ReverseSlider azimuthKnob;
    juce::Slider elevationKnob, distanceKnob;
    std::unique_ptr<IndicatorToggle> enabledToggle;
    int selectedObject = 0;
    juce::Slider dopplerKnob;
    juce::Label dopplerCaption;
    juce::Slider pitchKnob;
    juce::Label pitchCaption;
    std::unique_ptr<StyledButton> inputChannelButton;
    juce::ComboBox inputChannelBox, trajectoryBox;
    juce::Label trajectoryCaption;
    std::unique_ptr<StyledButton> forwardButton, reverseButton;
    juce::ComboBox directionBox;
    juce::Slider speedKnob;
    juce::Label speedCaption;
    juce::TextButton presetButton;
    juce::Label presetCaption;
    juce::TextButton previousPresetButton, nextPresetButton, savePresetButton;
    PresetSaveOverlay saveOverlay;
    juce::ComboBox inputFormatBox;
    juce::Label inputFormatCaption;
    FilterGraphComponent filterGraph;
    std::unique_ptr<IndicatorToggle> receiveToggle;
    juce::Label receivePortField;
    std::unique_ptr<IndicatorToggle> sendToggle;
    juce::Label sendAddressField, sendPortField;
    juce::Slider wobbleAmountKnob, wobbleMorphKnob;
    juce::Label wobbleAmountCaption, wobbleMorphCaption;
    int modSectionTop = 0;
    std::unique_ptr<IndicatorToggle> airToggle, filterToggle, modToggle;
    juce::Label inputGainCaption, outputGainCaption, timeCaption, feedbackCaption, filterHPCaption, filterLPCaption,
        dryWetCaption, algorithmCaption, hrtfProfileCaption, azimuthCaption, elevationCaption, distanceCaption;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    std::unique_ptr<SliderAttachment> inputGainAttachment, outputGainAttachment, delayTimeAttachment,
        noteDivisionAttachment, feedbackAttachment, filterHPAttachment, filterLPAttachment, dryWetAttachment;
    std::unique_ptr<ComboBoxAttachment> syncModeAttachment;
    int algorithmListKind = -1;
    int lastBusWidth = -1;
    int lastShownReceivePort = -1;
    std::function<void()> refreshTempoSyncDisplay;
    std::unique_ptr<SliderAttachment> wobbleAmountAttachment, wobbleMorphAttachment;
    std::unique_ptr<SliderAttachment> azimuthAttachment, elevationAttachment, distanceAttachment;
    std::unique_ptr<ButtonAttachment> enabledAttachment;
    std::unique_ptr<SliderAttachment> dopplerAttachment, pitchAttachment;
    std::unique_ptr<ComboBoxAttachment> inputChannelAttachment;
    std::unique_ptr<SliderAttachment> speedAttachment;
    std::unique_ptr<ComboBoxAttachment> directionAttachment;
    std::array<float, numObjects> smoothedLevels {};
    int rightColumnX = 0, rightColumnWidth = 0, delaySectionTop = 0, toneSectionTop = 0, mixSectionTop = 0,
        oscSectionTop = 0, objectPanelTop = 0;
    bool filterEnabledShown = false;
    std::vector<juce::RangedAudioParameter*> globalTapDragParameters;
    std::array<juce::RangedAudioParameter*, 2> mapDragParameters {};
    std::vector<juce::RangedAudioParameter*> filterDragParameters;
    std::unique_ptr<HistoryArrowButton> undoButton, redoButton;
    // Shows the tooltips of the window's controls (Undo, Redo).
    juce::TooltipWindow tooltipWindow { this };
    double dragStartMs = 0.0;

    // Where paint writes the OSC rows' "Port", "IP" and "Port" captions; resized keeps every field
    // clear of them.
    juce::Rectangle<int> receivePortCaptionArea, sendAddressCaptionArea, sendPortCaptionArea;

    // One refresh tick; the timer calls it every 33 ms while the window is visible, every 200 ms
    // while it is not. Public so that tests can drive it.
    void timerCallback() override;

private:
    // OUTPUT items enabled by the bus width; ALGORITHM or PROFILE by the active format's class,
    // the ALGORITHM list and the algorithm kept within that class.
    void updateFormatControls();
    // Meters and the map's animation clock and pulses; only while the window is visible.
    void updateLevels();
    // Trajectory box and arrows follow the selected object; its controls dim while it is off.
    void updateSelectedObjectControls (bool objectEnabled);
    // MOD toggle, AMOUNT and MORPH follow wobbleEnabled.
    void updateModulationControls (bool wobbleOn);
    // PROFILE, OUTPUT, INPUT, the OSC switches and fields and the drawer's open state follow the
    // processor's settings.
    void updateSettingControls();
    enum AlgorithmListKind
    {
        ambisonicList = 1,
        stereoModeList = 2,
        speakerAlgorithmList = 3
    };

    void setupKnob (juce::Slider& knob, juce::Label& caption, const juce::String& captionText,
                    const juce::String& parameterId, std::unique_ptr<SliderAttachment>& slot);
    void setupChoiceBox (juce::ComboBox& box, juce::Label& caption, const juce::String& captionText,
                         const juce::String& parameterId, const juce::StringArray& itemTexts,
                         std::unique_ptr<ComboBoxAttachment>& slot);
    void styleHeaderCaption (juce::Label& caption, const juce::String& text);
    void styleField (juce::Label& field, const juce::String& text);

    void paintSectionCaption (juce::Graphics& g, int x, int y, int width, const juce::String& text);
    void placeObjectKnob (juce::Slider& knob, juce::Label& caption, int x, int y, int width);

    juce::RangedAudioParameter* findParameter (const juce::String& parameterId) const;
    juce::RangedAudioParameter* findObjectParameter (const juce::String& field) const;
    void setWithGesture (juce::RangedAudioParameter& parameter, float value);
    void toggleParameter (const juce::String& parameterId, const juce::String& transactionName);
    void pushSnapshot (const juce::String& transactionName);

    // The drag callbacks of a knob: `namePart` names its undo entry, `parameterId` the parameter
    // whose gesture the attachment opens.
    void installKnobDragCallbacks (juce::Slider& knob, const juce::String& namePart, const juce::String& parameterId);
    void knobDragStarted (juce::Slider& knob, const juce::String& parameterId);
    void knobDragEnded (juce::Slider& knob, const juce::String& namePart);

    void syncModeButtonClicked (bool dotted);
    void directionButtonClicked (bool forward);
    void cycleInputChannel();

    void beginObjectDrag (int objectIndex);
    void endObjectDrag();
    void beginFilterDrag (bool isHighPass);
    void endFilterDrag();
    void writeFilterValue (const juce::String& parameterId, float value);
    void beginGlobalTapDrag (int offsetIndex);
    void endGlobalTapDrag();
    // A drawer knob moved by `delta`: every enabled object's field moves with it.
    void globalTapOffsetChanged (int offsetIndex, float delta);
    // The drawer's knobs to the offsets the objects carry.
    void showAppliedGlobalTapOffsets();
    void drawerOpenStateChanged();
    void openMakerWebsite();
    void showSavePresetOverlay();
    // A field's text editor as it opens: centred, its text selected; the send address also takes
    // only what an address is written with.
    void prepareFieldEditor (juce::Label& field, bool isAddress);
    // Every preset load goes between these: the offsets are cleared first, the button and the
    // history follow after.
    void prepareForPresetLoad();
    void finishPresetLoad();

    // Ends the gestures that a drag list still holds open.
    static void endGestures (std::vector<juce::RangedAudioParameter*>& parameters);
    // Whether the parameters and settings already equal the history's current snapshot.
    bool stateMatchesHistory() const;

    juce::Font monoFont (float height, float kerning) const;
    juce::Font monoMediumFont (float height, float kerning) const;

    // Arrow keys on a focused knob step it inside a change gesture, like any other edit.
    class KnobKeyHandler : public juce::KeyListener
    {
    public:
        bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    };

    KnobKeyHandler knobKeyHandler;
    // The knob the mouse is held down on, null otherwise.
    juce::Slider* knobPressedByMouse = nullptr;
    // Knob drags whose gesture is open, with their parameters: closing the window ends them.
    std::vector<std::pair<juce::Slider*, juce::RangedAudioParameter*>> openKnobGestures;
    // Normalised values at the start of a map or filter drag: a drag that moves nothing leaves
    // no entry.
    std::vector<float> mapDragStartValues, filterDragStartValues;
    juce::Rectangle<int> drawerArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorvaneEditor)
};
