#include "editor/MorvaneEditor.h"

#include "editor/Icons.h"
#include "editor/Palette.h"
#include "editor/PortText.h"
#include "editor/WidgetStyling.h"
#include "engine/OutputFormatChoice.h"
#include "engine/OutputFormatTable.h"
#include "engine/SpatializationAlgorithm.h"
#include "processor/MorvaneProcessor.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace
{
constexpr int refreshIntervalMs = 33;
constexpr int hiddenRefreshIntervalMs = 200;

const char* const makerWebsite = "https://www.tarnwick.com";

// Preset menu: item ids are preset indices shifted past 0, which a dismissed menu returns.
constexpr int presetMenuIdOffset = 1;
constexpr int emptyPlaceholderId = -1;
constexpr int presetMenuMinimumWidth = 160;
const char* const userPresetCategory = "User";

// OSC send address: a dotted quad.
constexpr int sendAddressMaxLength = 15;
const char* const sendAddressCharacters = "0123456789.";
constexpr int sendAddressParts = 4;
constexpr int maxAddressPartLength = 3;
constexpr int maxAddressPartValue = 255;

// Colours of the window itself (the shared ones are in Palette).
constexpr juce::uint32 windowBackground = 0xff03060b;
constexpr juce::uint32 headerBand = 0xff06090f;
constexpr juce::uint32 titleWhite = 0xffe1e5ea;
constexpr juce::uint32 mixOrange = 0xfff0a646;
constexpr juce::uint32 fieldEditingBackground = 0xff020307;
constexpr float fieldHighlightAlpha = 0.35f;
constexpr float dimmedAlpha = 0.3f;

// Header row.
constexpr int headerHeight = 52;
constexpr int headerCaptionY = 8;
constexpr int headerCaptionHeight = 12;
constexpr int headerControlY = 22;
constexpr int headerControlHeight = 22;
constexpr float headerCaptionFontHeight = 9.5f;
constexpr float headerCaptionKerning = 0.1f;

// Right column and object panel.
constexpr int rightPanelWidth = 264;
constexpr int objectPanelHeight = 120;
constexpr int knobWidth = 72;
constexpr int knobHeight = 54;
constexpr int captionHeight = 12;
constexpr int toggleHeight = 18;
constexpr int objectKnobWidth = 46;
constexpr int objectKnobHeight = 58;
constexpr float captionFontHeight = 10.0f;
constexpr float captionKerning = 0.12f;
constexpr float toggleCaptionKerning = 0.08f;

// The OSC rows: fields sit right of the captions that name them.
constexpr int oscRowHeight = 20;
constexpr int portCaptionWidth = 28;
constexpr int addressCaptionWidth = 14;
constexpr int captionGap = 4;
constexpr int fieldGap = 2;
constexpr int receivePortFieldWidth = 54;
constexpr int sendAddressFieldWidth = 84;
constexpr int sendPortFieldWidth = 44;

constexpr float fieldFontHeight = 11.0f;

const char* const forwardArrow = "\xe2\x86\x92"; // U+2192
const char* const reverseArrow = "\xe2\x86\x90"; // U+2190
const char* const quarterNote = "\xe2\x99\xa9";  // U+2669
const char* const superscriptThree = "\xc2\xb3"; // U+00B3

juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

float textWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}

juce::String objectPrefix (int objectIndex)
{
    return "object" + juce::String (objectIndex + 1) + "_";
}

juce::String formatFrequency (float hz)
{
    return hz >= 1000.0f ? juce::String (hz * 0.001f, 1) + "k" : juce::String (juce::roundToInt (hz));
}
} // namespace

//==================================================================================================
MorvaneEditor::MorvaneEditor (MorvaneProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit),
      morvaneProcessor (processorToEdit),
      sharedLookAndFeel (getSharedLookAndFeel()),
      globalTapDrawer (sharedLookAndFeel.get())
{
    auto* shared = sharedLookAndFeel.get();
    const auto& faces = *sharedLookAndFeel;
    auto& parameters = morvaneProcessor.parameters;

    setLookAndFeel (shared);
    setSize (editorWidth, editorHeight);
    // A click anywhere that no control takes for itself gives the window the undo keys.
    setWantsKeyboardFocus (true);

    addAndMakeVisible (spatialMap);
    spatialMap.listeners.add (this);
    spatialMap.onObjectDragStarted = [this] (int index) { beginObjectDrag (index); };
    spatialMap.onObjectDragEnded = [this] (int) { endObjectDrag(); };
    spatialMap.processor = &morvaneProcessor;

    addAndMakeVisible (globalTapDrawer);
    globalTapDrawer.toFront (false);
    globalTapDrawer.setOpen (morvaneProcessor.globalDrawerOpen, false);
    // The knobs start from the offsets the objects already carry, also those OSC set while no
    // window was open.
    for (int index = 0; index < numGlobalTapOffsets; ++index)
        globalTapDrawer.setOffset (index, morvaneProcessor.appliedGlobalTapValues[(size_t) index]);
    globalTapDrawer.onDragStarted = [this] (int index) { beginGlobalTapDrag (index); };
    globalTapDrawer.onDragEnded = [this] (int) { endGlobalTapDrag(); };
    globalTapDrawer.onOffsetChanged = [this] (int index, float delta) { globalTapOffsetChanged (index, delta); };
    globalTapDrawer.onOpenStateChanged = [this] { drawerOpenStateChanged(); };

    setupKnob (inputGainKnob, inputGainCaption, "INPUT", "inputGain", inputGainAttachment);
    setupKnob (delayTimeKnob, timeCaption, "TIME", "delayTime", delayTimeAttachment);
    setupKnob (noteDivisionKnob, timeCaption, "TIME", "noteDivision", noteDivisionAttachment);
    setupKnob (feedbackKnob, feedbackCaption, "FEEDBACK", "feedback", feedbackAttachment);
    installKnobDragCallbacks (delayTimeKnob, "delayTime", "delayTime");
    installKnobDragCallbacks (feedbackKnob, "feedback", "feedback");
    installKnobDragCallbacks (noteDivisionKnob, "noteDivision", "noteDivision");
    setupKnob (filterHPKnob, filterHPCaption, "HP", "filterHP", filterHPAttachment);
    setupKnob (filterLPKnob, filterLPCaption, "LP", "filterLP", filterLPAttachment);
    setupKnob (dryWetKnob, dryWetCaption, "DRY/WET", "dryWet", dryWetAttachment);
    installKnobDragCallbacks (dryWetKnob, "dryWet", "dryWet");
    installKnobDragCallbacks (inputGainKnob, "inputGain", "inputGain");
    installKnobDragCallbacks (outputGainKnob, "outputGain", "outputGain");
    setupKnob (outputGainKnob, outputGainCaption, "OUTPUT", "outputGain", outputGainAttachment);

    for (auto* knob : { &inputGainKnob, &delayTimeKnob, &noteDivisionKnob, &feedbackKnob })
        knob->setColour (juce::Slider::thumbColourId, juce::Colour (Palette::accent));
    for (auto* knob : { &filterHPKnob, &filterLPKnob })
        knob->setColour (juce::Slider::thumbColourId, juce::Colour (Palette::filter));
    for (auto* knob : { &dryWetKnob, &outputGainKnob })
        knob->setColour (juce::Slider::thumbColourId, juce::Colour (mixOrange));

    setupKnob (wobbleAmountKnob, wobbleAmountCaption, "AMOUNT", "wobbleAmount", wobbleAmountAttachment);
    setupKnob (wobbleMorphKnob, wobbleMorphCaption, "MORPH", "wobbleMorph", wobbleMorphAttachment);
    installKnobDragCallbacks (wobbleAmountKnob, "wobbleAmount", "wobbleAmount");
    installKnobDragCallbacks (wobbleMorphKnob, "wobbleMorph", "wobbleMorph");
    for (auto* knob : { &wobbleAmountKnob, &wobbleMorphKnob })
        knob->setColour (juce::Slider::thumbColourId, juce::Colour (Palette::modulation));

    algorithmBox.setLookAndFeel (shared);
    addAndMakeVisible (algorithmBox);
    styleHeaderCaption (algorithmCaption, "ALGORITHM");
    algorithmBox.onChange = [this] {
        if (const auto id = algorithmBox.getSelectedId(); id > 0)
        {
            morvaneProcessor.configAlgorithm = id - 1;
            morvaneProcessor.settingsDirty = true;
        }
    };

    hrtfProfileBox.addItemList ({ "Simple", "Immersive", "Natural", "Precise", "Spatial", "Studio Ref" }, 1);
    hrtfProfileBox.setLookAndFeel (shared);
    addAndMakeVisible (hrtfProfileBox);
    styleHeaderCaption (hrtfProfileCaption, "PROFILE");
    hrtfProfileBox.setSelectedItemIndex (morvaneProcessor.configHrtfProfile.load(), juce::dontSendNotification);
    hrtfProfileBox.onChange = [this] {
        morvaneProcessor.configHrtfProfile = hrtfProfileBox.getSelectedItemIndex();
        morvaneProcessor.settingsDirty = true;
    };

    setupChoiceBox (syncModeBox, timeCaption, "SYNC MODE", "syncMode",
                    { utf8 (quarterNote), utf8 (quarterNote) + ".", utf8 (quarterNote) + utf8 (superscriptThree) },
                    syncModeAttachment);

    for (int formatId = 0; formatId < numOutputFormats; ++formatId)
        outputFormatBox.addItem (outputFormats[(size_t) formatId].name, formatId + 1);
    outputFormatBox.setLookAndFeel (shared);
    addAndMakeVisible (outputFormatBox);
    styleHeaderCaption (outputFormatCaption, "OUTPUT");
    outputFormatBox.setSelectedItemIndex (morvaneProcessor.configOutputFormat.load(), juce::dontSendNotification);
    outputFormatBox.onChange = [this] {
        const auto index = outputFormatBox.getSelectedItemIndex();
        morvaneProcessor.configOutputFormat = index;
        morvaneProcessor.settingsDirty = true;
        morvaneProcessor.applyOutputFormat (index);
    };

    syncButton = std::make_unique<StyledButton> ("SYNC", juce::Colour (Palette::sync), faces.monoMediumTypeface);
    syncButton->setAlwaysLit();
    syncButton->setClickingTogglesState (false);
    addAndMakeVisible (*syncButton);
    syncButton->onClick = [this] { toggleParameter ("tempoSync", "Toggle Tempo Sync"); };
    // Stored now, run once the sync-mode buttons it shows and hides exist.
    refreshTempoSyncDisplay = [this] {
        const auto* value = morvaneProcessor.parameters.getRawParameterValue ("tempoSync");
        const auto sync = value != nullptr && value->load() > 0.5f;
        delayTimeKnob.setVisible (! sync);
        noteDivisionKnob.setVisible (sync);
        syncModeBox.setVisible (false);
        dottedButton->setVisible (sync);
        tripletButton->setVisible (sync);
        syncButton->setCaption (sync ? "SYNC" : "TIME");
        syncButton->setButtonColour (juce::Colour (sync ? Palette::sync : Palette::accent));
        syncButton->repaint();
        timeCaption.setText ("TIME", juce::dontSendNotification);
        for (auto* knob : { &delayTimeKnob, &noteDivisionKnob })
            knob->setColour (juce::Slider::thumbColourId, juce::Colour (sync ? Palette::sync : Palette::accent));
    };

    dottedButton = std::make_unique<StyledButton> ("", juce::Colour (Palette::sync), faces.monoMediumTypeface);
    tripletButton = std::make_unique<StyledButton> ("", juce::Colour (Palette::sync), faces.monoMediumTypeface);
    dottedButton->setIcon (createDottedNoteIcon(), 1.0f, 0.0f);
    tripletButton->setIcon (createTripletIcon(), 1.0f, 0.0f);
    for (auto* button : { dottedButton.get(), tripletButton.get() })
    {
        button->setClickingTogglesState (false);
        addAndMakeVisible (*button);
    }
    dottedButton->onClick = [this] { syncModeButtonClicked (true); };
    tripletButton->onClick = [this] { syncModeButtonClicked (false); };
    refreshTempoSyncDisplay();

    for (int index = 0; index < numObjects; ++index)
    {
        auto& button = tapButtons[(size_t) index];
        button.setButtonText (juce::String (index + 1));
        button.setClickingTogglesState (false);
        button.setLookAndFeel (shared);
        button.onClick = [this, index] { selectObject (index); };
        addAndMakeVisible (button);
    }
    updateTapButtonColours();

    styleKnob (azimuthKnob, shared, juce::Slider::RotaryHorizontalVerticalDrag);
    azimuthKnob.setRotaryParameters (juce::MathConstants<float>::pi, 3.0f * juce::MathConstants<float>::pi, false);
    azimuthKnob.reversed = true;
    addAndMakeVisible (azimuthKnob);
    styleCaptionLabel (azimuthCaption, "AZIMUTH", shared);
    addAndMakeVisible (azimuthCaption);

    styleKnob (elevationKnob, shared, juce::Slider::RotaryVerticalDrag);
    elevationKnob.setRotaryParameters (juce::MathConstants<float>::pi, juce::MathConstants<float>::twoPi, true);
    addAndMakeVisible (elevationKnob);
    styleCaptionLabel (elevationCaption, "ELEVATION", shared);
    addAndMakeVisible (elevationCaption);
    styleKnob (distanceKnob, shared, juce::Slider::RotaryVerticalDrag);
    addAndMakeVisible (distanceKnob);
    styleCaptionLabel (distanceCaption, "DISTANCE", shared);
    addAndMakeVisible (distanceCaption);

    enabledToggle = std::make_unique<IndicatorToggle> ("ON", juce::Colour (tapColours[0]), faces.monoMediumTypeface);
    enabledToggle->setClickingTogglesState (true);
    addAndMakeVisible (*enabledToggle);

    styleKnob (dopplerKnob, shared, juce::Slider::RotaryVerticalDrag);
    addAndMakeVisible (dopplerKnob);
    styleCaptionLabel (dopplerCaption, "DOPPLER", shared);
    addAndMakeVisible (dopplerCaption);

    trajectoryBox.setLookAndFeel (shared);
    trajectoryBox.addItemList ({ "None", "Bounce", "Circle", "Cross", "Figure-8", "Heart", "Helix", "Infinity", "Line",
                                 "Orbit", "Random", "Spiral", "Square", "Triangle" },
                               1);
    addAndMakeVisible (trajectoryBox);
    styleCaptionLabel (trajectoryCaption, "TRAJECTORY", shared);
    addAndMakeVisible (trajectoryCaption);

    forwardButton = std::make_unique<StyledButton> (utf8 (forwardArrow), juce::Colour (tapColours[0]), faces.monoMediumTypeface);
    reverseButton = std::make_unique<StyledButton> (utf8 (reverseArrow), juce::Colour (tapColours[0]), faces.monoMediumTypeface);
    for (auto* button : { forwardButton.get(), reverseButton.get() })
    {
        button->setClickingTogglesState (false);
        addAndMakeVisible (*button);
    }
    directionBox.addItem ("Forward", 1);
    directionBox.addItem ("Reverse", 2);
    addChildComponent (directionBox);
    forwardButton->onClick = [this] { directionButtonClicked (true); };
    reverseButton->onClick = [this] { directionButtonClicked (false); };
    directionBox.onChange = [this] {
        const auto id = directionBox.getSelectedId();
        forwardButton->setToggleState (id == 1, juce::dontSendNotification);
        reverseButton->setToggleState (id == 2, juce::dontSendNotification);
    };
    trajectoryBox.onChange = [this] {
        if (auto* shape = findObjectParameter ("trajectoryShape"))
        {
            setWithGesture (*shape, (float) (trajectoryBox.getSelectedId() - 1));
            notifyHostOfStateChange();
            pushSnapshot ("Change Trajectory Shape");
        }
    };

    styleKnob (speedKnob, shared, juce::Slider::RotaryVerticalDrag);
    addAndMakeVisible (speedKnob);
    styleCaptionLabel (speedCaption, "SPEED", shared);
    addAndMakeVisible (speedCaption);

    receiveToggle = std::make_unique<IndicatorToggle> ("RECEIVE", juce::Colour (Palette::editorGreen), faces.monoMediumTypeface);
    receiveToggle->setClickingTogglesState (true);
    addAndMakeVisible (*receiveToggle);
    receiveToggle->setToggleState (morvaneProcessor.oscReceiveEnabled, juce::dontSendNotification);
    styleField (receivePortField, juce::String (morvaneProcessor.oscReceivePort));
    receiveToggle->onClick = [this] { receiveToggleClicked(); };
    receivePortField.onEditorShow = [this] { prepareFieldEditor (receivePortField, false); };
    receivePortField.onTextChange = [this] { receivePortEdited(); };

    airToggle = std::make_unique<IndicatorToggle> ("AIR", juce::Colour (Palette::accent), faces.monoMediumTypeface);
    airToggle->setClickingTogglesState (false);
    airToggle->onClick = [this] { toggleParameter ("airAbsorption", "Toggle Air Absorption"); };
    addAndMakeVisible (*airToggle);

    sendToggle = std::make_unique<IndicatorToggle> ("SEND", juce::Colour (Palette::editorGreen), faces.monoMediumTypeface);
    sendToggle->setClickingTogglesState (true);
    sendToggle->setToggleState (morvaneProcessor.oscSendEnabled, juce::dontSendNotification);
    addAndMakeVisible (*sendToggle);
    styleField (sendAddressField, morvaneProcessor.oscSendIP);
    styleField (sendPortField, juce::String (morvaneProcessor.oscSendPort));
    sendToggle->onClick = [this] { sendToggleClicked(); };
    sendAddressField.onEditorShow = [this] { prepareFieldEditor (sendAddressField, true); };
    sendAddressField.onTextChange = [this] { sendAddressEdited(); };
    sendPortField.onEditorShow = [this] { prepareFieldEditor (sendPortField, false); };
    sendPortField.onTextChange = [this] { sendPortEdited(); };
    updateOscConnectionDisplay();

    const auto rawValue = [&parameters] (const char* parameterId) {
        const auto* value = parameters.getRawParameterValue (parameterId);
        return value != nullptr ? value->load() : 0.0f;
    };

    filterToggle = std::make_unique<IndicatorToggle> ("FLT", juce::Colour (Palette::filter), faces.monoMediumTypeface);
    filterToggle->setClickingTogglesState (false);
    filterToggle->onClick = [this] { toggleParameter ("filterEnabled", "Toggle Filter"); };
    addAndMakeVisible (*filterToggle);
    filterEnabledShown = rawValue ("filterEnabled") > 0.5f;
    filterToggle->setToggleState (filterEnabledShown, juce::dontSendNotification);

    modToggle = std::make_unique<IndicatorToggle> ("MOD", juce::Colour (Palette::modulation), faces.monoMediumTypeface);
    modToggle->setClickingTogglesState (false);
    modToggle->onClick = [this] { toggleParameter ("wobbleEnabled", "Toggle Modulation"); };
    addAndMakeVisible (*modToggle);
    wobbleEnabledShown = rawValue ("wobbleEnabled") > 0.5f;
    modToggle->setToggleState (wobbleEnabledShown, juce::dontSendNotification);

    addAndMakeVisible (filterGraph);
    filterGraph.onFrequenciesChanged = [this] (float highPass, float lowPass) {
        writeFilterValue ("filterHP", highPass);
        writeFilterValue ("filterLP", lowPass);
    };
    filterGraph.onHighPassQChanged = [this] (float q) {
        writeFilterValue ("filterHPQ", q);
        repaint();
    };
    filterGraph.onLowPassQChanged = [this] (float q) {
        writeFilterValue ("filterLPQ", q);
        repaint();
    };
    filterGraph.onDragStarted = [this] (bool isHighPass) { beginFilterDrag (isHighPass); };
    filterGraph.onDragEnded = [this] (bool) { endFilterDrag(); };

    styleKnob (pitchKnob, shared, juce::Slider::RotaryVerticalDrag);
    addAndMakeVisible (pitchKnob);
    styleCaptionLabel (pitchCaption, "PITCH", shared);
    addAndMakeVisible (pitchCaption);

    inputChannelBox.addItemList ({ "L+R", "L", "R" }, 1);
    addChildComponent (inputChannelBox);
    inputChannelButton = std::make_unique<StyledButton> ("L+R", juce::Colour (tapColours[0]), faces.monoMediumTypeface);
    inputChannelButton->setClickingTogglesState (false);
    inputChannelButton->setAlwaysLit();
    addAndMakeVisible (*inputChannelButton);
    inputChannelBox.onChange = [this] { updateInputChannelButton(); };
    inputChannelButton->onClick = [this] { cycleInputChannel(); };

    inputFormatBox.setLookAndFeel (shared);
    inputFormatBox.addItem ("Mono", 1);
    inputFormatBox.addItem ("Stereo", 2);
    addAndMakeVisible (inputFormatBox);
    inputFormatBox.setSelectedItemIndex (morvaneProcessor.configInputFormat.load(), juce::dontSendNotification);
    inputFormatBox.onChange = [this] {
        morvaneProcessor.configInputFormat = inputFormatBox.getSelectedItemIndex();
        morvaneProcessor.settingsDirty = true;
    };

    styleHeaderCaption (presetCaption, "PRESET");
    styleHeaderCaption (inputFormatCaption, "INPUT");

    presetButton.setLookAndFeel (shared);
    presetButton.setComponentID (MVNLookAndFeel::presetButtonId);
    for (auto* button : { &presetButton, &previousPresetButton, &nextPresetButton, &savePresetButton })
    {
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (Palette::panel));
        button->setColour (juce::TextButton::textColourOffId, juce::Colour (Palette::brightText));
    }
    addAndMakeVisible (presetButton);
    updatePresetButtonText();

    previousPresetButton.setButtonText ("<");
    nextPresetButton.setButtonText (">");
    savePresetButton.setButtonText ("Save");
    for (auto* button : { &previousPresetButton, &nextPresetButton, &savePresetButton })
    {
        button->setLookAndFeel (shared);
        addAndMakeVisible (*button);
    }
    savePresetButton.onClick = [this] { showSavePresetOverlay(); };
    presetButton.onClick = [this] { showPresetMenu(); };
    previousPresetButton.onClick = [this] { loadPreviousPreset(); };
    nextPresetButton.onClick = [this] { loadNextPreset(); };

    logoButton = std::make_unique<StyledButton> ("TWK", juce::Colour (Palette::accent), faces.robotoTypeface);
    logoButton->setClickingTogglesState (false);
    logoButton->onClick = [this] { openMakerWebsite(); };
    logoButton->setAlwaysLit();
    logoButton->setIcon (createLogoIcon(), 0.036f, 9.0f);
    logoButton->fontSize = 11.5f;
    logoButton->preferredHeight = 17;
    addAndMakeVisible (*logoButton);

    undoButton = std::make_unique<HistoryArrowButton> (true);
    redoButton = std::make_unique<HistoryArrowButton> (false);
    undoButton->setTooltip ("Undo");
    redoButton->setTooltip ("Redo");
    for (auto* button : { undoButton.get(), redoButton.get() })
    {
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (Palette::panel));
        button->setColour (juce::TextButton::textColourOffId, juce::Colour (Palette::brightText));
        addAndMakeVisible (*button);
    }
    undoButton->onClick = [this] {
        morvaneProcessor.undo();
        updatePresetButtonText();
        updateUndoRedoButtons();
    };
    redoButton->onClick = [this] {
        morvaneProcessor.redo();
        updatePresetButtonText();
        updateUndoRedoButtons();
    };

    selectObject (0);
    refreshObjectPositions();
    resized();
    // Reopening the window must not drop the redo steps or fill the history with copies.
    if (! stateMatchesHistory())
        morvaneProcessor.pushConfigSnapshot ("Initial State");
    updateUndoRedoButtons();
    // Shown at once rather than at the first tick, so that ALGORITHM and PROFILE never share
    // their place on screen.
    updateFormatControls();
    startTimer (refreshIntervalMs);
}

MorvaneEditor::~MorvaneEditor()
{
    saveOverlay.hide();
    // A menu left open would draw with the shared look-and-feel and deliver into a freed editor.
    juce::PopupMenu::dismissAllActiveMenus();

    // A host must never be left with a gesture that no drag will end.
    endGestures (globalTapDragParameters);
    endGestures (filterDragParameters);
    for (auto*& parameter : mapDragParameters)
        if (parameter != nullptr)
            std::exchange (parameter, nullptr)->endChangeGesture();
    for (const auto& [knob, parameter] : openKnobGestures)
        parameter->endChangeGesture();
    openKnobGestures.clear();

    // A slider or the drawer torn down mid-drag still reports the drag's end, by then into
    // members that are gone.
    for (auto* knob : { &inputGainKnob, &outputGainKnob, &delayTimeKnob, &noteDivisionKnob, &feedbackKnob, &dryWetKnob,
                        &wobbleAmountKnob, &wobbleMorphKnob, static_cast<juce::Slider*> (&azimuthKnob), &elevationKnob,
                        &distanceKnob, &dopplerKnob, &pitchKnob, &speedKnob })
    {
        knob->onDragStart = nullptr;
        knob->onDragEnd = nullptr;
    }
    globalTapDrawer.onDragStarted = nullptr;
    globalTapDrawer.onDragEnded = nullptr;
    globalTapDrawer.onOffsetChanged = nullptr;
    globalTapDrawer.onOpenStateChanged = nullptr;
    filterGraph.onDragStarted = nullptr;
    filterGraph.onDragEnded = nullptr;
    spatialMap.onObjectDragStarted = nullptr;
    spatialMap.onObjectDragEnded = nullptr;

    spatialMap.listeners.remove (this);
    setLookAndFeel (nullptr);
    stopTimer();
    redoButton.reset();
    undoButton.reset();
}

//==================================================================================================
void MorvaneEditor::visibilityChanged()
{
    startTimer (isVisible() ? refreshIntervalMs : hiddenRefreshIntervalMs);
}

void MorvaneEditor::timerCallback()
{
    if (isVisible())
        updateLevels();

    refreshObjectPositions();
    updateTapButtonColours();

    // The controls that write their parameters themselves follow them here.
    auto& parameters = morvaneProcessor.parameters;
    const auto isOn = [&parameters] (const juce::String& parameterId) {
        const auto* value = parameters.getRawParameterValue (parameterId);
        return value != nullptr && value->load() > 0.5f;
    };

    inputChannelButton->setVisible (morvaneProcessor.configInputFormat.load() == 1);
    updateSelectedObjectControls (isOn (objectPrefix (selectedObject) + "enabled"));
    updateModulationControls (isOn ("wobbleEnabled"));
    updateSettingControls();

    if (morvaneProcessor.stateRestored.exchange (false))
        updatePresetButtonText();
    // An index outside the list leaves the button as it is.
    const auto& presets = morvaneProcessor.presets;
    if (const int index = morvaneProcessor.currentPresetIndex;
        juce::isPositiveAndBelow (index, presets.size()) && presetButton.getButtonText() != presets.getReference (index).name)
        presetButton.setButtonText (presets.getReference (index).name);

    filterEnabledShown = isOn ("filterEnabled");
    filterGraph.enabled = filterEnabledShown;
    filterGraph.repaint();
    filterToggle->setToggleState (filterEnabledShown, juce::dontSendNotification);
    airToggle->setToggleState (isOn ("airAbsorption"), juce::dontSendNotification);

    if (const auto sync = isOn ("tempoSync"); syncButton->getToggleState() != sync)
    {
        syncButton->setToggleState (sync, juce::dontSendNotification);
        refreshTempoSyncDisplay();
    }

    const auto* syncMode = parameters.getRawParameterValue ("syncMode");
    const auto mode = syncMode != nullptr ? (int) syncMode->load() : 0;
    dottedButton->setToggleState (mode == 1, juce::dontSendNotification);
    tripletButton->setToggleState (mode == 2, juce::dontSendNotification);

    const auto value = [&parameters] (const char* parameterId) {
        const auto* raw = parameters.getRawParameterValue (parameterId);
        return raw != nullptr ? raw->load() : 0.0f;
    };
    filterGraph.setFrequencies (value ("filterHP"), value ("filterLP"));
    filterGraph.setQs (value ("filterHPQ"), value ("filterLPQ"));

    // Offsets OSC sent move the objects first; what is left to follow is host automation.
    if (morvaneProcessor.globalTapsChangedByOsc.exchange (false))
        applyPendingGlobalTapOffsets();
    syncDrawerFromParameters();

    updateFormatControls();
    updateUndoRedoButtons();
    updateOscConnectionDisplay();
    repaint();
}

void MorvaneEditor::updateLevels()
{
    constexpr float newLevelWeight = 0.7f;
    // One frame of a 30 Hz refresh per visible tick.
    constexpr float animationStepSeconds = 1.0f / 30.0f;
    spatialMap.animationTime += animationStepSeconds;
    for (int index = 0; index < numObjects; ++index)
    {
        const auto level = morvaneProcessor.tapLevels[(size_t) index].load (std::memory_order_relaxed);
        auto& smoothed = smoothedLevels[(size_t) index];
        smoothed = newLevelWeight * level + (1.0f - newLevelWeight) * smoothed;
        spatialMap.levels[(size_t) index] = smoothed;
    }
    spatialMap.updatePulses();
    spatialMap.repaint();
}

void MorvaneEditor::updateSelectedObjectControls (bool objectEnabled)
{
    const auto* shapeValue = morvaneProcessor.parameters.getRawParameterValue (objectPrefix (selectedObject) + "trajectoryShape");
    const auto shape = shapeValue != nullptr ? (int) shapeValue->load() : 0;
    forwardButton->setVisible (shape > 0);
    reverseButton->setVisible (shape > 0);
    if (trajectoryBox.getSelectedId() != shape + 1)
        trajectoryBox.setSelectedId (shape + 1, juce::dontSendNotification);

    // The ON toggle stays as it is: it is how the object comes back.
    const auto alpha = objectEnabled ? 1.0f : dimmedAlpha;
    for (auto* control : { static_cast<juce::Component*> (&azimuthKnob), static_cast<juce::Component*> (&elevationKnob),
                           static_cast<juce::Component*> (&distanceKnob), static_cast<juce::Component*> (&dopplerKnob),
                           static_cast<juce::Component*> (&pitchKnob), static_cast<juce::Component*> (&speedKnob),
                           static_cast<juce::Component*> (&trajectoryBox), static_cast<juce::Component*> (forwardButton.get()),
                           static_cast<juce::Component*> (reverseButton.get()),
                           static_cast<juce::Component*> (inputChannelButton.get()) })
    {
        control->setEnabled (objectEnabled);
        control->setAlpha (alpha);
    }
    for (auto* caption : { &azimuthCaption, &elevationCaption, &distanceCaption, &dopplerCaption, &pitchCaption, &speedCaption,
                           &trajectoryCaption })
        caption->setAlpha (alpha);
}

void MorvaneEditor::updateModulationControls (bool wobbleOn)
{
    if (wobbleOn == wobbleEnabledShown && wobbleAmountKnob.isEnabled() == wobbleOn)
        return;

    wobbleEnabledShown = wobbleOn;
    modToggle->setToggleState (wobbleOn, juce::dontSendNotification);
    for (auto* knob : { &wobbleAmountKnob, &wobbleMorphKnob })
        knob->setEnabled (wobbleOn);
    for (auto* control : { static_cast<juce::Component*> (&wobbleAmountKnob), static_cast<juce::Component*> (&wobbleMorphKnob),
                           static_cast<juce::Component*> (&wobbleAmountCaption), static_cast<juce::Component*> (&wobbleMorphCaption) })
        control->setAlpha (wobbleOn ? 1.0f : dimmedAlpha);
    repaint();
}

void MorvaneEditor::updateSettingControls()
{
    // A preset load, an undo or a host restore changes the settings behind the boxes' backs.
    for (auto [box, setting] : { std::pair<juce::ComboBox*, int> { &hrtfProfileBox, morvaneProcessor.configHrtfProfile.load() },
                                 { &outputFormatBox, morvaneProcessor.configOutputFormat.load() },
                                 { &inputFormatBox, morvaneProcessor.configInputFormat.load() } })
        if (box->getSelectedItemIndex() != setting)
            box->setSelectedItemIndex (setting, juce::dontSendNotification);

    // A host restore on its own thread writes these under the OSC lock.
    bool receiveEnabled, sendEnabled, drawerOpen;
    int receivePort, sendPort;
    juce::String sendAddress;
    {
        const std::lock_guard<std::recursive_mutex> lock (morvaneProcessor.oscMutex);
        receiveEnabled = morvaneProcessor.oscReceiveEnabled;
        sendEnabled = morvaneProcessor.oscSendEnabled;
        drawerOpen = morvaneProcessor.globalDrawerOpen;
        receivePort = morvaneProcessor.oscReceivePort;
        sendPort = morvaneProcessor.oscSendPort;
        sendAddress = morvaneProcessor.oscSendIP;
    }

    receiveToggle->setToggleState (receiveEnabled, juce::dontSendNotification);
    sendToggle->setToggleState (sendEnabled, juce::dontSendNotification);

    // A field being typed in keeps what the user typed; it shows the setting once it closes.
    const auto showInField = [] (juce::Label& field, const juce::String& text) {
        if (field.getCurrentTextEditor() == nullptr && field.getText() != text)
            field.setText (text, juce::dontSendNotification);
    };
    if (receivePort != lastShownReceivePort && receivePortField.getCurrentTextEditor() == nullptr)
    {
        lastShownReceivePort = receivePort;
        receivePortField.setText (juce::String (receivePort), juce::dontSendNotification);
    }
    showInField (sendAddressField, sendAddress);
    showInField (sendPortField, juce::String (sendPort));

    if (! globalTapDrawer.isTimerRunning() && globalTapDrawer.open != drawerOpen)
        globalTapDrawer.setOpen (drawerOpen, false);
}

void MorvaneEditor::updateFormatControls()
{
    // Formats wider than the bus stay listed, disabled.
    if (const auto busWidth = morvaneProcessor.outputChannelCount.load(); busWidth != lastBusWidth)
    {
        lastBusWidth = busWidth;
        for (int formatId = 0; formatId < numOutputFormats; ++formatId)
            outputFormatBox.setItemEnabled (formatId + 1, outputFormats[(size_t) formatId].channels <= busWidth);
    }

    // The format the settings hold, as it fits the bus. An undo or a restore before the first
    // prepare leaves the layout of the previous one active until that prepare builds it; until
    // then the header shows the format the settings hold and keeps the algorithm that came with it.
    const auto formatId = chooseOutputFormat (clampOutputFormatId (morvaneProcessor.configOutputFormat.load()),
                                              morvaneProcessor.outputChannelCount.load());
    const auto active = morvaneProcessor.activeOutputLayout.load (std::memory_order_acquire);
    const auto formatPending = formatId != morvaneProcessor.outputLayouts[(size_t) active].formatId;
    const auto known = juce::isPositiveAndBelow (formatId, numOutputFormats);
    const auto binaural = formatId == OutputFormatIds::binaural;
    const auto stereo = known && outputFormats[(size_t) formatId].isStereo;
    const auto ambisonic = known && outputFormats[(size_t) formatId].isAmbisonic;

    hrtfProfileBox.setVisible (binaural);
    hrtfProfileCaption.setVisible (binaural);
    algorithmBox.setVisible (! binaural);
    algorithmCaption.setVisible (! binaural);
    if (binaural)
        return;

    if (ambisonic)
    {
        algorithmBox.setEnabled (false);
        algorithmBox.setAlpha (0.5f);
        algorithmBox.setText ("Ambisonics Encode", juce::dontSendNotification);
        if (algorithmListKind != ambisonicList)
        {
            algorithmListKind = ambisonicList;
            algorithmBox.resized();
        }
        return;
    }

    algorithmBox.setEnabled (true);
    algorithmBox.setAlpha (1.0f);
    const auto wanted = stereo ? stereoModeList : speakerAlgorithmList;
    if (algorithmListKind != wanted)
    {
        algorithmListKind = wanted;
        algorithmBox.clear (juce::dontSendNotification);
        if (stereo)
            algorithmBox.addItemList ({ "Equal Power", "Stereo VBAP", "XY Pair", "MS Encode", "Blumlein" },
                                      AlgorithmIds::firstStereoMode + 1);
        else
            for (const auto& [name, id] : { std::pair<const char*, int> { "Constant Power", 2 }, { "Ambisonics", 1 }, { "DBAP", 3 },
                                            { "KNN", 4 }, { "MDAP", 5 }, { "VBAP", 6 }, { "VBIP", 7 } })
                algorithmBox.addItem (name, id);
        algorithmBox.resized();
    }

    // The list holds only the class's own algorithms; the setting follows without a step of its own.
    const auto algorithm = formatPending ? morvaneProcessor.configAlgorithm.load() : morvaneProcessor.keepAlgorithmInOutputClass();
    algorithmBox.setSelectedId (algorithm + 1, juce::dontSendNotification);
}

bool MorvaneEditor::keyPressed (const juce::KeyPress& key)
{
    // X11 reports 'z' with and without Shift, Windows 'Z'.
    const auto isZ = key.getKeyCode() == 'z' || key.getKeyCode() == 'Z';
    const auto modifiers = key.getModifiers().withoutMouseButtons().getRawFlags();
    const auto undo = isZ && modifiers == juce::ModifierKeys::ctrlModifier;
    const auto redo = isZ && modifiers == (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier);
    if (! undo && ! redo)
        return false;

    if (undo)
        morvaneProcessor.undo();
    else
        morvaneProcessor.redo();

    updatePresetButtonText();
    updateUndoRedoButtons();
    return true;
}

void MorvaneEditor::mouseDown (const juce::MouseEvent& event)
{
    knobPressedByMouse = dynamic_cast<juce::Slider*> (event.eventComponent);
}

void MorvaneEditor::mouseUp (const juce::MouseEvent&)
{
    knobPressedByMouse = nullptr;
}

//==================================================================================================
void MorvaneEditor::setupKnob (juce::Slider& knob, juce::Label& caption, const juce::String& captionText,
                               const juce::String& parameterId, std::unique_ptr<SliderAttachment>& slot)
{
    styleKnob (knob, sharedLookAndFeel.get(), juce::Slider::RotaryVerticalDrag);
    addAndMakeVisible (knob);
    styleCaptionLabel (caption, captionText, sharedLookAndFeel.get());
    addAndMakeVisible (caption);

    slot.reset();
    if (findParameter (parameterId) != nullptr)
        slot = std::make_unique<SliderAttachment> (morvaneProcessor.parameters, parameterId, knob);
}

void MorvaneEditor::setupChoiceBox (juce::ComboBox& box, juce::Label& caption, const juce::String& captionText,
                                    const juce::String& parameterId, const juce::StringArray& itemTexts,
                                    std::unique_ptr<ComboBoxAttachment>& slot)
{
    for (int index = 0; index < itemTexts.size(); ++index)
        if (itemTexts[index].isNotEmpty())
            box.addItem (itemTexts[index], index + 1);

    if (&box.getLookAndFeel() != sharedLookAndFeel.get())
        box.setLookAndFeel (sharedLookAndFeel.get());
    addAndMakeVisible (box);

    // The SYNC MODE box shares the TIME caption, which keeps its own text.
    if (&caption != &timeCaption)
    {
        styleCaptionLabel (caption, captionText, sharedLookAndFeel.get());
        addAndMakeVisible (caption);
    }

    slot.reset();
    if (findParameter (parameterId) != nullptr)
        slot = std::make_unique<ComboBoxAttachment> (morvaneProcessor.parameters, parameterId, box);
}

void MorvaneEditor::styleHeaderCaption (juce::Label& caption, const juce::String& text)
{
    caption.setText (text, juce::dontSendNotification);
    caption.setFont (monoMediumFont (headerCaptionFontHeight, headerCaptionKerning));
    caption.setColour (juce::Label::textColourId, juce::Colour (Palette::mutedText));
    caption.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (caption);
}

void MorvaneEditor::styleField (juce::Label& field, const juce::String& text)
{
    field.setText (text, juce::dontSendNotification);
    field.setEditable (true, false, false);
    field.setFont (monoFont (fieldFontHeight, 0.0f));
    field.setColour (juce::Label::textColourId, juce::Colour (Palette::brightText));
    field.setColour (juce::Label::textWhenEditingColourId, juce::Colours::white);
    field.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (fieldEditingBackground));
    field.setColour (juce::Label::outlineWhenEditingColourId, juce::Colour (Palette::accent));
    field.setColour (juce::TextEditor::highlightColourId, juce::Colour (Palette::accent).withAlpha (fieldHighlightAlpha));
    field.setColour (juce::Label::backgroundColourId, juce::Colour (Palette::panel));
    field.setColour (juce::Label::outlineColourId, juce::Colour (Palette::frame));
    field.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (field);
}

juce::Font MorvaneEditor::monoFont (float height, float kerning) const
{
    return makeFont (sharedLookAndFeel->monoTypeface, height, kerning);
}

juce::Font MorvaneEditor::monoMediumFont (float height, float kerning) const
{
    return makeFont (sharedLookAndFeel->monoMediumTypeface, height, kerning);
}

//==================================================================================================
void MorvaneEditor::resized()
{
    // setSize in the constructor calls this before the controls exist; the constructor lays
    // them out once they all do.
    if (redoButton == nullptr)
        return;

    const auto width = getWidth();
    const auto height = getHeight();
    const auto h0 = juce::jmin (headerHeight, height);

    algorithmCaption.setBounds (width - 118, headerCaptionY, 110, headerCaptionHeight);
    hrtfProfileCaption.setBounds (width - 118, headerCaptionY, 110, headerCaptionHeight);
    algorithmBox.setBounds (width - 118, headerControlY, 110, headerControlHeight);
    hrtfProfileBox.setBounds (width - 118, headerControlY, 110, headerControlHeight);
    outputFormatCaption.setBounds (width - 234, headerCaptionY, 110, headerCaptionHeight);
    outputFormatBox.setBounds (width - 234, headerControlY, 110, headerControlHeight);
    inputFormatCaption.setBounds (width - 310, headerCaptionY, 70, headerCaptionHeight);
    inputFormatBox.setBounds (width - 310, headerControlY, 70, headerControlHeight);
    presetCaption.setBounds (240, headerCaptionY, 120, headerCaptionHeight);
    presetButton.setBounds (240, headerControlY, 120, headerControlHeight);
    previousPresetButton.setBounds (362, headerControlY, 22, headerControlHeight);
    nextPresetButton.setBounds (384, headerControlY, 22, headerControlHeight);
    savePresetButton.setBounds (408, headerControlY, 40, headerControlHeight);
    undoButton->setBounds (456, headerControlY, 22, headerControlHeight);
    redoButton->setBounds (478, headerControlY, 22, headerControlHeight);

    const auto logoHeight = logoButton->preferredHeight > 0 ? logoButton->preferredHeight : 18;
    const auto logoWidth = juce::roundToInt (textWidth (makeFont (sharedLookAndFeel->robotoTypeface, 11.5f, 0.08f), "TWK") + 17.5f);
    logoButton->setBounds (10, 26 - logoHeight / 2, logoWidth, logoHeight);

    // Left area: the map, with the drawer over its left edge.
    spatialMap.setBounds (0, h0, width - rightPanelWidth, height - h0 - objectPanelHeight);
    drawerArea = spatialMap.getBounds();
    globalTapDrawer.setBounds (drawerArea.withWidth (globalTapDrawer.currentWidth));
    globalTapDrawer.toFront (false);

    // Right column.
    const auto x0 = rightColumnX = (width - rightPanelWidth) + 16;
    const auto cw = rightColumnWidth = juce::jmax (0, juce::jmin (rightPanelWidth, width) - 32);
    const auto xp = x0 + (cw - 152) / 2;
    const auto xt = x0 + (cw - 232) / 2;
    const auto toggleWidth = [this] (const juce::String& caption) {
        return indicatorToggleWidth (sharedLookAndFeel->monoMediumTypeface, caption);
    };
    const auto placeKnob = [] (juce::Slider& knob, juce::Label& caption, int x, int captionY) {
        caption.setBounds (x, captionY, knobWidth, captionHeight);
        knob.setBounds (x, captionY + captionHeight, knobWidth, knobHeight);
    };

    delaySectionTop = h0 + 6;
    placeKnob (inputGainKnob, inputGainCaption, xt, delaySectionTop + 18);
    placeKnob (delayTimeKnob, timeCaption, xt + 80, delaySectionTop + 18);
    noteDivisionKnob.setBounds (delayTimeKnob.getBounds());
    placeKnob (feedbackKnob, feedbackCaption, xt + 160, delaySectionTop + 18);
    syncButton->setBounds (xt + 91, delaySectionTop + 86, 50, 18);
    dottedButton->setBounds (xt + 91, delaySectionTop + 106, 24, 18);
    tripletButton->setBounds (xt + 117, delaySectionTop + 106, 24, 18);
    const auto sync = syncButton->getToggleState();
    dottedButton->setVisible (sync);
    tripletButton->setVisible (sync);
    syncModeBox.setVisible (false);

    modSectionTop = h0 + 138;
    const auto modWidth = toggleWidth ("MOD");
    modToggle->setBounds (x0 + cw - modWidth, modSectionTop - 2, modWidth, toggleHeight);
    placeKnob (wobbleAmountKnob, wobbleAmountCaption, xp, modSectionTop + 14);
    placeKnob (wobbleMorphKnob, wobbleMorphCaption, xp + 80, modSectionTop + 14);

    toneSectionTop = modSectionTop + 84;
    const auto filterWidth = toggleWidth ("FLT");
    filterToggle->setBounds (x0 + cw - filterWidth, toneSectionTop - 2, filterWidth, toggleHeight);
    filterGraph.setBounds (x0, toneSectionTop + 20, cw, 104);
    for (auto* hidden : { static_cast<juce::Component*> (&filterHPKnob), static_cast<juce::Component*> (&filterLPKnob),
                          static_cast<juce::Component*> (&filterHPCaption), static_cast<juce::Component*> (&filterLPCaption) })
        hidden->setVisible (false);

    mixSectionTop = toneSectionTop + 150;
    const auto airWidth = toggleWidth ("AIR");
    airToggle->setBounds (x0 + cw - airWidth, mixSectionTop - 2, airWidth, toggleHeight);
    placeKnob (dryWetKnob, dryWetCaption, xp, mixSectionTop + 14);
    placeKnob (outputGainKnob, outputGainCaption, xp + 80, mixSectionTop + 14);

    const auto b = juce::jmax (0, height - h0 - 12) + 6 + h0;
    oscSectionTop = h0 - 60 + juce::jmax (0, height - h0 - 12) + 6;
    const auto receiveWidth = toggleWidth ("RECEIVE");
    receiveToggle->setBounds (x0, b - 44, receiveWidth, oscRowHeight);
    receivePortCaptionArea = { receiveToggle->getRight() + captionGap, b - 44, portCaptionWidth, oscRowHeight };
    receivePortField.setBounds (x0 + receiveWidth + 34, b - 44, receivePortFieldWidth, oscRowHeight);

    // The send row names its fields as the receive row does: each caption left of its field.
    const auto sendWidth = toggleWidth ("SEND");
    sendToggle->setBounds (x0, b - 20, sendWidth, oscRowHeight);
    sendAddressCaptionArea = { sendToggle->getRight() + captionGap, b - 20, addressCaptionWidth, oscRowHeight };
    sendAddressField.setBounds (sendAddressCaptionArea.getRight() + fieldGap, b - 20, sendAddressFieldWidth, oscRowHeight);
    sendPortCaptionArea = { sendAddressField.getRight() + captionGap, b - 20, portCaptionWidth, oscRowHeight };
    sendPortField.setBounds (sendPortCaptionArea.getRight() + fieldGap, b - 20, sendPortFieldWidth, oscRowHeight);

    // Object panel.
    objectPanelTop = height - objectPanelHeight;
    const auto rowTop = objectPanelTop + 8;
    for (int index = 0, x = 8; index < numObjects; ++index)
    {
        const auto buttonWidth = index < 3 ? 43 : 42;
        tapButtons[(size_t) index].setBounds (x, rowTop, buttonWidth, 22);
        x += buttonWidth + 3;
    }

    const auto captionFont = monoMediumFont (captionFontHeight, captionKerning);
    const auto trajectoryWidth = juce::jmax ((int) std::ceil (textWidth (captionFont, "TRAJECTORY")) + 6,
                                             (int) std::ceil (textWidth (makeFont (sharedLookAndFeel->regularTypeface, 13.0f, 0.0f),
                                                                            "Figure-8"))
                                                 + 24);
    const auto onWidth = toggleWidth ("ON");
    const auto shared = 540 - onWidth - trajectoryWidth - 34;
    const auto columnWidth = [shared] (int column) { return shared / 6 + (column < shared % 6 ? 1 : 0); };

    const auto captionY = objectPanelTop + 38;
    enabledToggle->setBounds (8, captionY, onWidth, toggleHeight);
    inputChannelButton->setBounds (8, objectPanelTop + 76, juce::jmax (onWidth, 34), toggleHeight);

    auto x = onWidth + 18;
    for (auto [knob, caption, column] : { std::tuple<juce::Slider*, juce::Label*, int> { &azimuthKnob, &azimuthCaption, 0 },
                                          { &elevationKnob, &elevationCaption, 1 },
                                          { &distanceKnob, &distanceCaption, 2 } })
    {
        placeObjectKnob (*knob, *caption, x, captionY, columnWidth (column));
        x += columnWidth (column);
    }
    x += 10;
    placeObjectKnob (pitchKnob, pitchCaption, x, captionY, columnWidth (3));
    x += columnWidth (3);
    placeObjectKnob (dopplerKnob, dopplerCaption, x, captionY, columnWidth (4));
    x += columnWidth (4) + 10;

    const auto xj = x;
    trajectoryCaption.setBounds (xj, captionY, trajectoryWidth, captionHeight);
    trajectoryCaption.setFont (captionFont);
    trajectoryCaption.setJustificationType (juce::Justification::centred);
    trajectoryCaption.setBorderSize ({});
    trajectoryBox.setBounds (xj, objectPanelTop + 52, trajectoryWidth, 20);
    const auto arrowWidth = (trajectoryWidth - 2) / 2;
    reverseButton->setBounds (xj, objectPanelTop + 90, arrowWidth, toggleHeight);
    forwardButton->setBounds (xj + arrowWidth + 2, objectPanelTop + 90, arrowWidth, toggleHeight);

    const auto speedWidth = juce::jmax (50, columnWidth (5));
    placeObjectKnob (speedKnob, speedCaption, 548 - speedWidth, captionY, speedWidth);
}

void MorvaneEditor::placeObjectKnob (juce::Slider& knob, juce::Label& caption, int x, int y, int width)
{
    caption.setBounds (x, y, width, captionHeight);
    caption.setFont (monoMediumFont (captionFontHeight, captionKerning));
    knob.setBounds (x + (width - objectKnobWidth) / 2, y + captionHeight, objectKnobWidth, objectKnobHeight);
}

void MorvaneEditor::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto& faces = *sharedLookAndFeel;

    g.fillAll (juce::Colour (windowBackground));
    g.setColour (juce::Colour (headerBand));
    g.fillRect (0, 0, width, headerHeight);
    g.setColour (juce::Colour (Palette::line));
    g.drawLine (0.0f, (float) headerHeight, (float) width, (float) headerHeight, 1.0f);

    const auto accent = juce::Colour (Palette::accent);
    juce::ColourGradient glow (accent.withAlpha (0.0f), 0.0f, (float) headerHeight, accent.withAlpha (0.0f), (float) width,
                               (float) headerHeight, false);
    glow.addColour (0.2, accent.withAlpha (0.12f));
    glow.addColour (0.5, accent.withAlpha (0.2f));
    glow.addColour (0.8, accent.withAlpha (0.12f));
    g.setGradientFill (glow);
    g.fillRect (0, headerHeight - 1, width, 2);

    const auto leftWidth = width - rightPanelWidth;
    g.setColour (juce::Colour (Palette::editorPanel));
    g.fillRect (leftWidth, headerHeight, rightPanelWidth, height - headerHeight);
    g.fillRect (0, height - objectPanelHeight, leftWidth, objectPanelHeight);
    g.setColour (juce::Colour (Palette::frame));
    g.drawLine ((float) leftWidth, (float) headerHeight, (float) leftWidth, (float) height, 1.0f);
    g.drawLine (0.0f, (float) (height - objectPanelHeight), (float) leftWidth, (float) (height - objectPanelHeight), 1.0f);

    // Title beside the logo.
    const auto logoWidth = juce::roundToInt (textWidth (makeFont (faces.robotoTypeface, 11.5f, 0.08f), "TWK") + 17.5f);
    const auto titleFont = makeFont (faces.mediumTypeface, 17.0f, 0.02f);
    const auto titleWidth = (int) textWidth (titleFont, "Morvane");
    g.setColour (juce::Colour (titleWhite));
    g.setFont (titleFont);
    g.drawText ("Morvane", logoWidth + 16, 0, titleWidth + 4, headerHeight, juce::Justification::centredLeft, false);
    g.setColour (juce::Colour (Palette::mutedText));
    g.setFont (monoFont (11.0f, 0.0f));
    g.drawText ("v1.0", logoWidth + 16 + titleWidth + 4, 0, 40, headerHeight, juce::Justification::centredLeft, false);

    g.setColour (juce::Colour (Palette::frame));
    const auto algorithmPlace = algorithmBox.isVisible() ? algorithmBox.getX() : hrtfProfileBox.isVisible() ? hrtfProfileBox.getX() : 0;
    for (const auto reference : { savePresetButton.getRight() + 4 + 4, inputFormatBox.getX(), outputFormatBox.getX(), algorithmPlace })
        if (reference > 0)
            g.fillRect (reference - 4, 14, 1, 24);

    const auto x0 = rightColumnX;
    const auto cw = rightColumnWidth;
    const auto besideToggle = [cw] (const juce::Component* toggle, int fallback) {
        return toggle != nullptr ? cw - (toggle->getWidth() + 4) : cw - fallback;
    };
    paintSectionCaption (g, x0, delaySectionTop, cw, "DELAY");
    paintSectionCaption (g, x0, modSectionTop, besideToggle (modToggle.get(), 46), "MOD");
    paintSectionCaption (g, x0, toneSectionTop, besideToggle (filterToggle.get(), 42), "TONE");
    paintSectionCaption (g, x0, mixSectionTop, besideToggle (airToggle.get(), 42), "MIX");
    paintSectionCaption (g, x0, oscSectionTop, cw, "OSC");

    g.setColour (juce::Colour (Palette::mutedText));
    g.setFont (monoMediumFont (captionFontHeight, captionKerning));
    if (inputChannelButton->isVisible())
    {
        const auto button = inputChannelButton->getBounds();
        g.drawText ("INPUT", button.getX(), button.getY() - 14, button.getWidth(), 12, juce::Justification::centred, true);
    }
    if (reverseButton->isVisible())
        g.drawText ("DIRECTION", reverseButton->getX(), reverseButton->getY() - 14,
                    forwardButton->getRight() - reverseButton->getX(), 12, juce::Justification::centred, true);

    g.setFont (monoMediumFont (captionFontHeight, toggleCaptionKerning));
    if (receiveToggle->getWidth() > 0)
        g.drawText ("Port", receivePortCaptionArea, juce::Justification::centredLeft, true);
    if (sendToggle->getWidth() > 0)
    {
        g.drawText ("IP", sendAddressCaptionArea, juce::Justification::centredLeft, true);
        g.drawText ("Port", sendPortCaptionArea, juce::Justification::centredLeft, true);
    }

    // Filter read-out under the graph.
    const auto value = [this] (const char* parameterId) {
        const auto* raw = morvaneProcessor.parameters.getRawParameterValue (parameterId);
        return raw != nullptr ? raw->load() : 0.0f;
    };
    const auto readOut = filterReadOut (value ("filterHP"), value ("filterHPQ"), value ("filterLP"), value ("filterLPQ"));
    g.setColour (juce::Colour (Palette::mutedText).withAlpha (filterEnabledShown ? 1.0f : dimmedAlpha));
    g.setFont (monoFont (11.0f, 0.04f));
    const auto graph = filterGraph.getBounds();
    g.drawText (readOut, graph.getX(), graph.getBottom() + 2, graph.getWidth(), 12, juce::Justification::centred, true);
}

juce::String MorvaneEditor::filterReadOut (float highPassHz, float highPassQ, float lowPassHz, float lowPassQ)
{
    return "HP " + formatFrequency (highPassHz) + "  Res " + juce::String (highPassQ, 2) + "    LP " + formatFrequency (lowPassHz)
         + "  Res " + juce::String (lowPassQ, 2);
}

void MorvaneEditor::paintSectionCaption (juce::Graphics& g, int x, int y, int width, const juce::String& text)
{
    const auto font = makeFont (sharedLookAndFeel->monoBoldTypeface, 11.0f, 0.15f);
    g.setColour (juce::Colour (Palette::mutedText));
    g.setFont (font);
    g.drawText (text, x, y, width, 12, juce::Justification::centredLeft, false);
    const auto textEnd = (float) (x + 6 + (int) textWidth (font, text));
    g.setColour (juce::Colour (Palette::line));
    g.drawLine (textEnd, (float) y + 6.0f, (float) (x + width), (float) y + 6.0f, 1.0f);
}

//==================================================================================================
void MorvaneEditor::selectObject (int index)
{
    selectedObject = juce::jlimit (0, numObjects - 1, index);
    const auto prefix = objectPrefix (selectedObject);
    auto& parameters = morvaneProcessor.parameters;

    azimuthAttachment.reset();
    elevationAttachment.reset();
    distanceAttachment.reset();
    enabledAttachment.reset();
    dopplerAttachment.reset();
    pitchAttachment.reset();
    inputChannelAttachment.reset();
    speedAttachment.reset();
    directionAttachment.reset();

    const auto attachKnob = [&] (std::unique_ptr<SliderAttachment>& slot, juce::Slider& knob, const char* field) {
        if (findParameter (prefix + field) != nullptr)
            slot = std::make_unique<SliderAttachment> (parameters, prefix + field, knob);
    };
    const auto attachBox = [&] (std::unique_ptr<ComboBoxAttachment>& slot, juce::ComboBox& box, const char* field) {
        if (findParameter (prefix + field) != nullptr)
            slot = std::make_unique<ComboBoxAttachment> (parameters, prefix + field, box);
    };

    attachKnob (azimuthAttachment, azimuthKnob, "azimuth");
    attachKnob (elevationAttachment, elevationKnob, "elevation");
    attachKnob (distanceAttachment, distanceKnob, "distance");
    // The toggle takes its colour when it is made, so the object's colour comes with a new one.
    const auto toggleBounds = enabledToggle->getBounds();
    enabledToggle = std::make_unique<IndicatorToggle> ("ON", juce::Colour (tapColours[(size_t) selectedObject]),
                                                       sharedLookAndFeel->monoMediumTypeface);
    enabledToggle->setClickingTogglesState (true);
    enabledToggle->setBounds (toggleBounds);
    addAndMakeVisible (*enabledToggle);
    if (findParameter (prefix + "enabled") != nullptr)
        enabledAttachment = std::make_unique<ButtonAttachment> (parameters, prefix + "enabled", *enabledToggle);
    attachKnob (dopplerAttachment, dopplerKnob, "dopplerAmount");
    attachKnob (pitchAttachment, pitchKnob, "pitchShift");
    attachBox (inputChannelAttachment, inputChannelBox, "inputChannel");

    for (auto [knob, field] : { std::pair<juce::Slider*, const char*> { &azimuthKnob, "azimuth" },
                                { &elevationKnob, "elevation" },
                                { &distanceKnob, "distance" },
                                { &dopplerKnob, "dopplerAmount" },
                                { &pitchKnob, "pitchShift" },
                                { &speedKnob, "trajectorySpeed" } })
        installKnobDragCallbacks (*knob, "perObject", prefix + field);

    if (const auto* shape = parameters.getRawParameterValue (prefix + "trajectoryShape"))
        trajectoryBox.setSelectedId ((int) shape->load() + 1, juce::dontSendNotification);

    attachKnob (speedAttachment, speedKnob, "trajectorySpeed");
    attachBox (directionAttachment, directionBox, "trajectoryDirection");

    for (int button = 0; button < numObjects; ++button)
        tapButtons[(size_t) button].setToggleState (button == selectedObject, juce::dontSendNotification);

    const auto colour = juce::Colour (tapColours[(size_t) selectedObject]);
    for (auto* knob : { static_cast<juce::Slider*> (&azimuthKnob), &elevationKnob, &distanceKnob, &dopplerKnob, &pitchKnob, &speedKnob })
        knob->setColour (juce::Slider::thumbColourId, colour);
    trajectoryBox.setColour (juce::ComboBox::outlineColourId, colour.withAlpha (0.5f));
    trajectoryBox.setColour (juce::ComboBox::textColourId, colour);
    trajectoryBox.setColour (juce::ComboBox::arrowColourId, colour.withAlpha (0.6f));
    for (auto* button : { forwardButton.get(), reverseButton.get() })
    {
        button->setButtonColour (colour);
        button->repaint();
    }

    const auto readInt = [&parameters, &prefix] (const char* field) {
        const auto* value = parameters.getRawParameterValue (prefix + field);
        return value != nullptr ? (int) value->load() : 0;
    };
    const auto direction = readInt ("trajectoryDirection");
    forwardButton->setToggleState (direction == 0, juce::dontSendNotification);
    reverseButton->setToggleState (direction == 1, juce::dontSendNotification);

    const auto channel = readInt ("inputChannel");
    inputChannelButton->setCaption (channel <= 0 ? "L+R" : channel == 1 ? "L" : "R");
    inputChannelButton->setButtonColour (channel == 1 ? juce::Colour (Palette::inputLeft)
                                         : channel == 2 ? juce::Colour (Palette::inputRight)
                                                        : colour);
    inputChannelButton->repaint();
    inputChannelButton->setVisible (morvaneProcessor.configInputFormat.load() == 1);

    spatialMap.selectedObject = selectedObject;
    spatialMap.repaint();
    updateTapButtonColours();
}

void MorvaneEditor::objectSelected (int objectIndex)
{
    selectObject (objectIndex);
}

void MorvaneEditor::objectMoved (int objectIndex, float azimuthDeg, float distance)
{
    const auto prefix = objectPrefix (objectIndex);
    if (auto* azimuth = findParameter (prefix + "azimuth"))
        azimuth->setValueNotifyingHost (azimuth->convertTo0to1 (azimuthDeg));
    if (auto* radius = findParameter (prefix + "distance"))
        radius->setValueNotifyingHost (radius->convertTo0to1 (distance));
}

void MorvaneEditor::refreshObjectPositions()
{
    for (int index = 0; index < numObjects; ++index)
    {
        spatialMap.objects[(size_t) index] = morvaneProcessor.getObjectPosition (index);
        spatialMap.oscHeld[(size_t) index] = morvaneProcessor.oscHoldFlags[(size_t) index].load (std::memory_order_relaxed);

        const auto motion = morvaneProcessor.trajectoryEngine.getMotionState (index);
        auto& preview = spatialMap.previews[(size_t) index];
        preview.baseAzimuth = motion.baseAzimuth;
        preview.baseElevation = motion.baseElevation;
        preview.baseDistance = motion.baseDistance;
        preview.shape = motion.lastShape;
        preview.phase = motion.phase;
        preview.randomPhase = motion.randomPhase;
        const auto* direction = morvaneProcessor.trajectoryDirectionPointers[(size_t) index];
        preview.forward = direction == nullptr || direction->load (std::memory_order_relaxed) < 0.5f;
    }
    spatialMap.repaint();
}

void MorvaneEditor::updateTapButtonColours()
{
    auto& parameters = morvaneProcessor.parameters;
    for (int index = 0; index < numObjects; ++index)
    {
        const auto colour = juce::Colour (tapColours[(size_t) index]);
        const auto* enabledValue = parameters.getRawParameterValue (objectPrefix (index) + "enabled");
        const auto enabled = enabledValue != nullptr && enabledValue->load() > 0.5f;
        const auto selected = index == selectedObject;

        const auto background = enabled ? colour.withAlpha (selected ? 0.4f : 0.25f) : juce::Colour (Palette::panel);
        const auto text = enabled ? (selected ? juce::Colour (titleWhite) : colour)
                                  : (selected ? colour : juce::Colour (Palette::mutedText));

        auto& button = tapButtons[(size_t) index];
        button.setColour (juce::TextButton::buttonColourId, background);
        button.setColour (juce::TextButton::buttonOnColourId, background);
        button.setColour (juce::TextButton::textColourOffId, text);
        button.setColour (juce::TextButton::textColourOnId, text);
    }
}

void MorvaneEditor::updateUndoRedoButtons()
{
    const auto& history = morvaneProcessor.configHistory;
    const auto index = history.getIndex();
    const auto size = history.size();
    for (auto [button, enabled] : { std::pair<juce::Button*, bool> { undoButton.get(), index > 0 },
                                    { redoButton.get(), index < size - 1 } })
    {
        if (button == nullptr)
            continue;
        button->setEnabled (enabled);
        button->setAlpha (enabled ? 1.0f : dimmedAlpha);
    }
}

void MorvaneEditor::updatePresetButtonText()
{
    const auto names = morvaneProcessor.getPresetNames();
    const int index = morvaneProcessor.currentPresetIndex;
    presetButton.setButtonText (juce::isPositiveAndBelow (index, names.size()) ? names[index] : juce::String ("Preset..."));
}

juce::PopupMenu MorvaneEditor::buildPresetMenu() const
{
    juce::PopupMenu menu;
    juce::PopupMenu subMenu;
    juce::String category;
    bool factorySeen = false, userSeen = false, userCategoryListed = false;

    const auto appendSubMenu = [&]
    {
        if (category.isNotEmpty() && (factorySeen || userSeen))
            menu.addSubMenu (category, subMenu);
    };

    for (const auto& entry : morvaneProcessor.getPresetsByCategory())
    {
        if (entry.category != category)
        {
            appendSubMenu();
            subMenu = {};
            factorySeen = userSeen = false;
            category = entry.category;
        }

        if (! entry.factory && ! userSeen && factorySeen)
            subMenu.addSeparator();

        subMenu.addItem (entry.presetIndex + presetMenuIdOffset, entry.name, true,
                         entry.presetIndex == morvaneProcessor.currentPresetIndex);
        (entry.factory ? factorySeen : userSeen) = true;
        userCategoryListed = userCategoryListed || entry.category == userPresetCategory;
    }
    appendSubMenu();

    if (! userCategoryListed)
    {
        juce::PopupMenu placeholder;
        placeholder.addItem (emptyPlaceholderId, "(empty)", false, false);
        menu.addSubMenu (userPresetCategory, placeholder);
    }

    menu.setLookAndFeel (sharedLookAndFeel.get());
    return menu;
}

void MorvaneEditor::showPresetMenu()
{
    buildPresetMenu().showMenuAsync (juce::PopupMenu::Options()
                                         .withTargetComponent (&presetButton)
                                         .withMinimumWidth (presetMenuMinimumWidth)
                                         .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::downwards)
                                         .withDeletionCheck (*this),
                                     presetMenuResultHandler());
}

std::function<void (int)> MorvaneEditor::presetMenuResultHandler()
{
    return [editor = juce::Component::SafePointer<MorvaneEditor> (this)] (int result)
    {
        if (editor != nullptr)
            editor->presetMenuItemChosen (result);
    };
}

void MorvaneEditor::presetMenuItemChosen (int result)
{
    if (result <= 0)
        return;

    prepareForPresetLoad();
    morvaneProcessor.loadPreset (result - presetMenuIdOffset);
    finishPresetLoad();
}

void MorvaneEditor::loadPreviousPreset()
{
    prepareForPresetLoad();
    morvaneProcessor.loadPreviousPreset();
    finishPresetLoad();
}

void MorvaneEditor::loadNextPreset()
{
    prepareForPresetLoad();
    morvaneProcessor.loadNextPreset();
    finishPresetLoad();
}

void MorvaneEditor::prepareForPresetLoad()
{
    // A preset brings its objects as stored, without the offsets: knobs and parameters go to 0
    // first, moving nothing, so the next tick does not bring the old offsets back.
    globalTapDrawer.resetOffsets();
    resetGlobalTaps();
}

void MorvaneEditor::finishPresetLoad()
{
    updatePresetButtonText();
    pushSnapshot ("Load Preset");
}

void MorvaneEditor::updateInputChannelButton()
{
    const auto id = inputChannelBox.getSelectedId();
    if (id < 1 || id > 3)
        return;

    inputChannelButton->setCaption (id == 1 ? "L+R" : id == 2 ? "L" : "R");
    inputChannelButton->setButtonColour (id == 1 ? juce::Colour (tapColours[(size_t) selectedObject])
                                         : id == 2 ? juce::Colour (Palette::inputLeft)
                                                   : juce::Colour (Palette::inputRight));
    inputChannelButton->repaint();
}

//==================================================================================================
juce::RangedAudioParameter* MorvaneEditor::findParameter (const juce::String& parameterId) const
{
    return morvaneProcessor.parameters.getParameter (parameterId);
}

juce::RangedAudioParameter* MorvaneEditor::findObjectParameter (const juce::String& field) const
{
    return findParameter (objectPrefix (selectedObject) + field);
}

void MorvaneEditor::setWithGesture (juce::RangedAudioParameter& parameter, float value)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
    parameter.endChangeGesture();
}

void MorvaneEditor::toggleParameter (const juce::String& parameterId, const juce::String& transactionName)
{
    auto* parameter = findParameter (parameterId);
    if (parameter == nullptr)
        return;

    const auto raw = morvaneProcessor.parameters.getRawParameterValue (parameterId)->load();
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (raw < 0.5f ? 1.0f : 0.0f);
    parameter->endChangeGesture();
    notifyHostOfStateChange();
    pushSnapshot (transactionName);
}

void MorvaneEditor::pushSnapshot (const juce::String& transactionName)
{
    morvaneProcessor.pushConfigSnapshot (transactionName);
    updateUndoRedoButtons();
}

void MorvaneEditor::notifyHostOfStateChange()
{
    if (morvaneProcessor.restoringSnapshot || morvaneProcessor.loadingState.load())
        return;

    const auto wrapper = morvaneProcessor.wrapperType;
    if (wrapper == juce::AudioProcessor::wrapperType_AudioUnit || wrapper == juce::AudioProcessor::wrapperType_AudioUnitv3)
        return;

    morvaneProcessor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));
}

//==================================================================================================
void MorvaneEditor::installKnobDragCallbacks (juce::Slider& knob, const juce::String& namePart, const juce::String& parameterId)
{
    knob.onDragStart = [this, &knob, parameterId] { knobDragStarted (knob, parameterId); };
    knob.onDragEnd = [this, &knob, namePart] { knobDragEnded (knob, namePart); };

    // Installed again on every rebinding; both calls ignore a listener that is already there.
    knob.removeMouseListener (this);
    knob.addMouseListener (this, false);
    knob.removeKeyListener (&knobKeyHandler);
    knob.addKeyListener (&knobKeyHandler);
}

void MorvaneEditor::knobDragStarted (juce::Slider& knob, const juce::String& parameterId)
{
    dragStartMs = juce::Time::getMillisecondCounterHiRes();

    // The attachment has just opened this parameter's gesture.
    if (auto* parameter = findParameter (parameterId))
        openKnobGestures.emplace_back (&knob, parameter);
}

void MorvaneEditor::knobDragEnded (juce::Slider& knob, const juce::String& namePart)
{
    openKnobGestures.erase (std::remove_if (openKnobGestures.begin(), openKnobGestures.end(),
                                            [&knob] (const auto& entry) { return entry.first == &knob; }),
                            openKnobGestures.end());

    // A mouse press of 20 ms or less is a slip; a typed value, a double-click reset or an arrow
    // key is a deliberate edit and always counts.
    const auto fromMouse = knobPressedByMouse == &knob;
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - dragStartMs;
    if (fromMouse && elapsed <= minimumDragMs)
        return;

    notifyHostOfStateChange();
    pushSnapshot ("Adjust " + namePart);
}

bool MorvaneEditor::KnobKeyHandler::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    auto* knob = dynamic_cast<juce::Slider*> (origin);
    if (knob == nullptr || ! knob->isEnabled() || key.getModifiers().isAnyModifierKeyDown())
        return false;

    const auto isArrow = key == juce::KeyPress::upKey || key == juce::KeyPress::downKey || key == juce::KeyPress::leftKey
                      || key == juce::KeyPress::rightKey;
    if (! isArrow)
        return false;

    const juce::Slider::ScopedDragNotification drag (*knob);
    return knob->keyPressed (key);
}

//==================================================================================================
void MorvaneEditor::syncModeButtonClicked (bool dotted)
{
    auto& clicked = dotted ? *dottedButton : *tripletButton;
    auto& other = dotted ? *tripletButton : *dottedButton;

    const auto on = ! clicked.getToggleState();
    clicked.setToggleState (on, juce::dontSendNotification);
    if (on)
        other.setToggleState (false, juce::dontSendNotification);

    if (auto* syncMode = findParameter ("syncMode"))
    {
        setWithGesture (*syncMode, on ? (dotted ? 1.0f : 2.0f) : 0.0f);
        repaint();
        notifyHostOfStateChange();
        pushSnapshot ("Change Sync Mode");
        return;
    }

    repaint();
}

void MorvaneEditor::directionButtonClicked (bool forward)
{
    if (auto* direction = findObjectParameter ("trajectoryDirection"))
    {
        setWithGesture (*direction, forward ? 0.0f : 1.0f);
        forwardButton->setToggleState (forward, juce::dontSendNotification);
        reverseButton->setToggleState (! forward, juce::dontSendNotification);
        notifyHostOfStateChange();
        pushSnapshot ("Change Trajectory Direction");
        return;
    }

    forwardButton->setToggleState (forward, juce::dontSendNotification);
    reverseButton->setToggleState (! forward, juce::dontSendNotification);
}

void MorvaneEditor::cycleInputChannel()
{
    const auto id = inputChannelBox.getSelectedId();
    const auto next = id < 3 ? id : 0;
    if (auto* channel = findObjectParameter ("inputChannel"))
    {
        setWithGesture (*channel, (float) next);
        notifyHostOfStateChange();
        pushSnapshot ("Change Input Channel");
    }
}

//==================================================================================================
void MorvaneEditor::beginObjectDrag (int objectIndex)
{
    // A drag that never ended (no mouse-up reached the map) is closed before a new one opens.
    for (auto*& parameter : mapDragParameters)
        if (parameter != nullptr)
            std::exchange (parameter, nullptr)->endChangeGesture();

    const auto prefix = objectPrefix (objectIndex);
    mapDragParameters = { findParameter (prefix + "azimuth"), findParameter (prefix + "distance") };
    mapDragStartValues.clear();
    for (auto* parameter : mapDragParameters)
    {
        mapDragStartValues.push_back (parameter != nullptr ? parameter->getValue() : 0.0f);
        if (parameter != nullptr)
            parameter->beginChangeGesture();
    }
}

void MorvaneEditor::endObjectDrag()
{
    auto moved = false;
    for (size_t entry = 0; entry < mapDragParameters.size(); ++entry)
        if (auto* parameter = std::exchange (mapDragParameters[entry], nullptr))
        {
            parameter->endChangeGesture();
            moved = moved || (entry < mapDragStartValues.size() && parameter->getValue() != mapDragStartValues[entry]);
        }

    // A click that moved nothing is no step of its own.
    if (moved)
        pushSnapshot ("Move Object");
}

void MorvaneEditor::beginFilterDrag (bool isHighPass)
{
    endGestures (filterDragParameters);
    filterDragStartValues.clear();
    for (const auto* parameterId : isHighPass ? std::array<const char*, 2> { "filterHP", "filterHPQ" }
                                              : std::array<const char*, 2> { "filterLP", "filterLPQ" })
        if (auto* parameter = findParameter (parameterId))
        {
            parameter->beginChangeGesture();
            filterDragParameters.push_back (parameter);
            filterDragStartValues.push_back (parameter->getValue());
        }
}

void MorvaneEditor::writeFilterValue (const juce::String& parameterId, float value)
{
    // The graph reports both frequencies on every step; the one not being dragged must not reach
    // the host outside its gesture.
    if (auto* parameter = findParameter (parameterId))
        if (const auto normalised = parameter->convertTo0to1 (value); normalised != parameter->getValue())
            parameter->setValueNotifyingHost (normalised);
}

void MorvaneEditor::endFilterDrag()
{
    auto changed = false;
    for (size_t entry = 0; entry < filterDragParameters.size(); ++entry)
        changed = changed || filterDragParameters[entry]->getValue() != filterDragStartValues[entry];

    endGestures (filterDragParameters);
    if (! changed)
        return;

    notifyHostOfStateChange();
    pushSnapshot ("Adjust Filter");
}

void MorvaneEditor::beginGlobalTapDrag (int offsetIndex)
{
    if (! juce::isPositiveAndBelow (offsetIndex, numGlobalTapOffsets))
        return;

    endGestures (globalTapDragParameters);
    for (auto* parameter : morvaneProcessor.getGlobalTapParameters (offsetIndex))
    {
        parameter->beginChangeGesture();
        globalTapDragParameters.push_back (parameter);
    }
}

void MorvaneEditor::endGlobalTapDrag()
{
    endGestures (globalTapDragParameters);
    pushSnapshot ("Adjust Global Tap");
}

void MorvaneEditor::globalTapOffsetChanged (int offsetIndex, float delta)
{
    if (! juce::isPositiveAndBelow (offsetIndex, numGlobalTapOffsets))
        return;

    morvaneProcessor.changeGlobalTapOffset (offsetIndex, delta, globalTapDrawer.getOffset (offsetIndex));
}

void MorvaneEditor::applyPendingGlobalTapOffsets()
{
    morvaneProcessor.applyPendingGlobalTapOffsets();
    showAppliedGlobalTapOffsets();
}

void MorvaneEditor::syncDrawerFromParameters()
{
    // Host automation moves only the knob: the parameters become the applied offsets as they are.
    morvaneProcessor.adoptGlobalTapParameters();
    showAppliedGlobalTapOffsets();
}

void MorvaneEditor::showAppliedGlobalTapOffsets()
{
    constexpr float knobChangeThreshold = 1.0e-6f;
    for (int index = 0; index < numGlobalTapOffsets; ++index)
        if (const float applied = morvaneProcessor.appliedGlobalTapValues[(size_t) index];
            std::abs (applied - globalTapDrawer.getOffset (index)) > knobChangeThreshold)
            globalTapDrawer.setOffset (index, applied);
}

void MorvaneEditor::resetGlobalTaps()
{
    morvaneProcessor.resetGlobalTaps();
}

void MorvaneEditor::drawerOpenStateChanged()
{
    morvaneProcessor.globalDrawerOpen = globalTapDrawer.open;
    globalTapDrawer.setBounds (drawerArea.withWidth (globalTapDrawer.currentWidth));
    globalTapDrawer.repaint();
}

void MorvaneEditor::showSavePresetOverlay()
{
    saveOverlay.onSave = [this] (const juce::String& name) {
        const auto saved = morvaneProcessor.saveUserPreset (name, "User");
        updatePresetButtonText();
        return saved;
    };
    saveOverlay.show (PresetSaveOverlay::initialNameFor (morvaneProcessor.getPresetsByCategory(), morvaneProcessor.getPresetNames(),
                                                         morvaneProcessor.currentPresetIndex),
                      this);
}

void MorvaneEditor::prepareFieldEditor (juce::Label& field, bool isAddress)
{
    auto* editor = field.getCurrentTextEditor();
    if (editor == nullptr)
        return;

    if (isAddress)
        editor->setInputFilter (new juce::TextEditor::LengthAndCharacterRestriction (sendAddressMaxLength, sendAddressCharacters),
                                true);
    if (editor->getJustificationType() != juce::Justification::centred)
        editor->setJustification (juce::Justification::centred);
    editor->selectAll();
}

void MorvaneEditor::receiveToggleClicked()
{
    // The processor's timer binds or releases the receiver at its next tick.
    morvaneProcessor.setOscReceiveEnabled (receiveToggle->getToggleState());
    updateOscConnectionDisplay();
}

void MorvaneEditor::sendToggleClicked()
{
    morvaneProcessor.setOscSendEnabled (sendToggle->getToggleState());
    updateOscConnectionDisplay();
}

void MorvaneEditor::updateOscConnectionDisplay()
{
    const auto show = [] (IndicatorToggle& toggle, const OscLinkStatus& status, const juce::String& connectedText)
    {
        const auto failed = status.requested && ! status.connected && status.problem.isNotEmpty();
        toggle.setUnavailable (failed);
        toggle.setTooltip (failed ? "Not connected: " + status.problem : status.connected ? connectedText : juce::String());
    };

    const std::lock_guard<std::recursive_mutex> lock (morvaneProcessor.oscMutex);
    show (*receiveToggle, morvaneProcessor.getOscReceiveStatus(),
          "Receiving on port " + juce::String (morvaneProcessor.oscReceivePort));
    show (*sendToggle, morvaneProcessor.getOscSendStatus(),
          "Sending to " + morvaneProcessor.oscSendIP + ":" + juce::String (morvaneProcessor.oscSendPort));
}

void MorvaneEditor::receivePortEdited()
{
    if (const auto port = PortText::parse (receivePortField.getText()))
        morvaneProcessor.setOscReceivePort (*port);

    const std::lock_guard<std::recursive_mutex> lock (morvaneProcessor.oscMutex);
    receivePortField.setText (juce::String (morvaneProcessor.oscReceivePort), juce::dontSendNotification);
    updateOscConnectionDisplay();
}

void MorvaneEditor::sendPortEdited()
{
    if (const auto port = PortText::parse (sendPortField.getText()))
        morvaneProcessor.setOscSendPort (*port);

    const std::lock_guard<std::recursive_mutex> lock (morvaneProcessor.oscMutex);
    sendPortField.setText (juce::String (morvaneProcessor.oscSendPort), juce::dontSendNotification);
    updateOscConnectionDisplay();
}

void MorvaneEditor::sendAddressEdited()
{
    if (const auto address = sendAddressField.getText().trim(); isValidSendAddress (address))
        morvaneProcessor.setOscSendIP (address);

    const std::lock_guard<std::recursive_mutex> lock (morvaneProcessor.oscMutex);
    sendAddressField.setText (morvaneProcessor.oscSendIP, juce::dontSendNotification);
    updateOscConnectionDisplay();
}

bool MorvaneEditor::isValidSendAddress (const juce::String& text)
{
    juce::StringArray parts;
    parts.addTokens (text, ".", {});
    if (parts.size() != sendAddressParts)
        return false;

    for (const auto& part : parts)
    {
        if (part.isEmpty() || part.length() > maxAddressPartLength || ! part.containsOnly ("0123456789"))
            return false;
        if (part.length() > 1 && part.startsWithChar ('0'))
            return false;
        if (part.getIntValue() > maxAddressPartValue)
            return false;
    }
    return true;
}

void MorvaneEditor::openMakerWebsite()
{
    juce::URL (makerWebsite).launchInDefaultBrowser();
}

void MorvaneEditor::endGestures (std::vector<juce::RangedAudioParameter*>& parameters)
{
    for (auto* parameter : parameters)
        parameter->endChangeGesture();
    parameters.clear();
}

bool MorvaneEditor::stateMatchesHistory() const
{
    const auto& history = morvaneProcessor.configHistory;
    if (history.getIndex() < 0)
        return false;

    namespace names = ConfigSnapshotProperties;
    const auto& stored = history.getSnapshot (history.getIndex());
    auto current = morvaneProcessor.parameters.copyState();
    current.setProperty (names::configAlgorithm, morvaneProcessor.configAlgorithm.load(), nullptr);
    current.setProperty (names::configHrtfProfile, morvaneProcessor.configHrtfProfile.load(), nullptr);
    current.setProperty (names::configOutputFormat, morvaneProcessor.configOutputFormat.load(), nullptr);
    current.setProperty (names::configInputFormat, morvaneProcessor.configInputFormat.load(), nullptr);
    current.setProperty (names::presetIndex, morvaneProcessor.currentPresetIndex.load(), nullptr);
    current.setProperty (names::transactionName, stored.getProperty (names::transactionName), nullptr);
    return current.isEquivalentTo (stored);
}
