#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <utility>

// The editor's dark look: the embedded typefaces, the colours of popup menus and combo boxes, and
// the drawing of buttons, the preset name button, combo boxes, menus, labels, text editor outlines
// and rotary knobs. One instance is shared by every open editor (getSharedLookAndFeel); the own
// components read the typeface members directly. Message thread only.
//
// A typeface member is null when its font data is missing or is not a font; every user then falls
// back to JUCE's default font (makeFont does this).
class MVNLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // Font bytes by resource file name; a missing resource gives a null pointer or size 0.
    using FontDataSource = std::function<std::pair<const void*, size_t> (const char* fileName)>;

    // Loads the faces from the fonts embedded in the library.
    MVNLookAndFeel();
    // Loads the faces from another source (tests use one that has no data).
    explicit MVNLookAndFeel (const FontDataSource& fontData);

    // A typeface from font bytes in memory, or null unless the bytes start like a TrueType or
    // OpenType font: JUCE's FreeType path crashes on empty or foreign data.
    static juce::Typeface::Ptr createTypeface (const void* data, size_t size);

    // The resource file names of the faces, in the order the members are loaded.
    static constexpr const char* regularFontFile = "DMSans-Regular.ttf";
    static constexpr const char* mediumFontFile = "DMSans-Medium.ttf";
    static constexpr const char* boldFontFile = "DMSans-Bold.ttf";
    static constexpr const char* monoFontFile = "JetBrainsMono-Regular.ttf";
    static constexpr const char* monoMediumFontFile = "JetBrainsMono-Medium.ttf";
    static constexpr const char* monoBoldFontFile = "JetBrainsMono-Bold.ttf";
    static constexpr const char* robotoFontFile = "Roboto-Regular.ttf";

    // The component ID of the preset name button, which is drawn as a drop-down.
    static constexpr const char* presetButtonId = "presetButton";

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& colour,
                               bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;

    void drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardHeight,
                                    int& idealWidth, int& idealHeight) override;

    void drawComboBox (juce::Graphics& g, int width, int height, bool down, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;

    void drawLabel (juce::Graphics& g, juce::Label& label) override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                           float startAngle, float endAngle, juce::Slider& slider) override;
    juce::Label* createSliderTextBox (juce::Slider& slider) override;

    juce::Typeface::Ptr regularTypeface;     // DM Sans Regular
    juce::Typeface::Ptr mediumTypeface;      // DM Sans Medium
    juce::Typeface::Ptr boldTypeface;        // DM Sans Bold
    juce::Typeface::Ptr monoTypeface;        // JetBrains Mono Regular
    juce::Typeface::Ptr monoMediumTypeface;  // JetBrains Mono Medium
    juce::Typeface::Ptr monoBoldTypeface;    // JetBrains Mono Bold
    juce::Typeface::Ptr robotoTypeface;      // Roboto Regular

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MVNLookAndFeel)
};

// The one look-and-feel of the process, created by the first caller and shared until the last
// holder lets go; a later call after that creates a fresh one. Each editor keeps the pointer for its
// whole life, so that the instance outlives every component and menu that draws with it.
std::shared_ptr<MVNLookAndFeel> getSharedLookAndFeel();

// The component's look-and-feel when it is an MVNLookAndFeel, else null. A component has its final
// look-and-feel only once it sits in its parent: ask from paint or lookAndFeelChanged, not from a
// constructor.
const MVNLookAndFeel* findMVNLookAndFeel (juce::Component& component);
