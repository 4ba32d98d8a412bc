/*
 * Checks the embedded fonts from the raw bytes up to drawn text. One table pairs the
 * look-and-feel's typeface members with their resource names and drives the loops over the faces.
 * Names and styles are read through JUCE, while character coverage is asked of FreeType on the
 * same resource bytes. The remaining tests feed in broken or absent data and expect null
 * typefaces, with text and the menu tick still drawn.
 */
#include "editor/MVNLookAndFeel.h"
#include "editor/StyledButton.h"
#include "editor/WidgetStyling.h"
#include "editor/support/ComponentImage.h"
#include "editor/support/EditorTest.h"
#include "resources/EmbeddedResources.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct FaceCase
{
    // A pointer to member rather than a typeface, so the same table works on whichever
    // look-and-feel a test builds, including one without fonts.
    juce::Typeface::Ptr MVNLookAndFeel::*member;
    const char* fileName;
    const char* family;
    const char* style;
};

const FaceCase faces[] {
    { &MVNLookAndFeel::regularTypeface, MVNLookAndFeel::regularFontFile, "DM Sans", "Regular" },
    { &MVNLookAndFeel::mediumTypeface, MVNLookAndFeel::mediumFontFile, "DM Sans", "Medium" },
    { &MVNLookAndFeel::boldTypeface, MVNLookAndFeel::boldFontFile, "DM Sans", "Bold" },
    { &MVNLookAndFeel::monoTypeface, MVNLookAndFeel::monoFontFile, "JetBrains Mono", "Regular" },
    { &MVNLookAndFeel::monoMediumTypeface, MVNLookAndFeel::monoMediumFontFile, "JetBrains Mono", "Medium" },
    { &MVNLookAndFeel::monoBoldTypeface, MVNLookAndFeel::monoBoldFontFile, "JetBrains Mono", "Bold" },
    { &MVNLookAndFeel::robotoTypeface, MVNLookAndFeel::robotoFontFile, "Roboto", "Regular" },
};

// The characters of a face's character map, read by FreeType straight from the embedded bytes:
// JUCE 7 maps a missing character to the face's empty-box glyph without saying so.
class CharacterMap
{
public:
    explicit CharacterMap (const EmbeddedResources::Resource& font)
    {
        // FreeType reads a memory face in place and does not copy it, so the font bytes must
        // outlive this object. The result of opening the face is judged later by loaded(), through
        // the face pointer.
        if (FT_Init_FreeType (&library) == 0)
            FT_New_Memory_Face (library, font.data, (FT_Long) font.size, 0, &face);
    }

    ~CharacterMap()
    {
        // The face goes before the library: FT_Done_FreeType frees the faces it still owns, so
        // releasing a face afterwards would touch freed memory.
        if (face != nullptr)
            FT_Done_Face (face);
        if (library != nullptr)
            FT_Done_FreeType (library);
    }

    // Assert this before asking has(), so that a failed load is reported as such and not as a list
    // of missing characters.
    bool loaded() const { return face != nullptr; }
    // FreeType returns glyph index 0 for a character the map does not contain.
    bool has (juce::juce_wchar character) const { return FT_Get_Char_Index (face, (FT_ULong) character) != 0; }

private:
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

// Returns the missing characters themselves, in the order asked, so a failed comparison with the
// empty string prints which ones they are.
juce::String missingFrom (const CharacterMap& map, const juce::String& characters)
{
    juce::String missing;
    for (const auto character : characters)
        if (! map.has (character))
            missing << character;
    return missing;
}
} // namespace

using EmbeddedFonts = EditorTest;

TEST_F (EmbeddedFonts, EveryFaceLoadsWithItsFamilyAndStyle)
{
    const MVNLookAndFeel lookAndFeel;
    for (const auto& face : faces)
    {
        SCOPED_TRACE (face.fileName);
        // A size of zero points at the resource lookup, which separates that failure from a font
        // that is present but does not parse.
        EXPECT_GT (EmbeddedResources::get (face.fileName).size, 0u);
        const auto& typeface = lookAndFeel.*face.member;
        // Stops the test here on null, as the next two lines dereference the typeface.
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), face.family);
        EXPECT_EQ (typeface->getStyle(), face.style);
    }
}

// The editor draws digits and degrees in every face, and arrows on the preset and direction
// buttons and in labels (DM Sans, JetBrains Mono); Roboto only draws the logo's caption. The last
// set is what the editor might want to draw: only its report matters.
TEST_F (EmbeddedFonts, EveryFaceCarriesTheCharactersTheEditorDraws)
{
    // The non-ASCII characters are spelled as UTF-8 bytes and need fromUTF8, because JUCE's plain
    // char constructor expects ASCII.
    const auto everywhere = juce::String::fromUTF8 ("0123456789\xc2\xb0");
    const auto arrows = juce::String::fromUTF8 ("\xe2\x86\x90\xe2\x86\x92");
    const auto wanted = juce::String::fromUTF8 ("\xe2\x86\x90\xe2\x86\x92\xe2\x86\xa9\xe2\x86\xaa\xe2\x99\xa9\xc2\xb3\xe2\x9c\x93");

    for (const auto& face : faces)
    {
        SCOPED_TRACE (face.fileName);
        const CharacterMap map (EmbeddedResources::get (face.fileName));
        ASSERT_TRUE (map.loaded());
        const auto drawn = face.member == &MVNLookAndFeel::robotoTypeface ? everywhere : everywhere + arrows;
        EXPECT_EQ (missingFrom (map, drawn), juce::String());
        std::printf ("%-26s lacks: %s\n", face.fileName, missingFrom (map, wanted).toRawUTF8());
    }
}

// JUCE 7 has no glyph fallback, so the popup menu's tick comes from JetBrains Mono.
TEST_F (EmbeddedFonts, TheMenuTickFaceHasTheCheckMark)
{
    const CharacterMap map (EmbeddedResources::get (MVNLookAndFeel::monoFontFile));
    ASSERT_TRUE (map.loaded());
    EXPECT_TRUE (map.has (0x2713));
}

TEST_F (EmbeddedFonts, DataThatIsNotAFontGivesNoTypeface)
{
    // An sfnt header takes 12 bytes. These 11 stop one short, so reading a whole header would run
    // past the end.
    const std::vector<unsigned char> truncatedHeader { 0x00, 0x01, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0 };
    // Sixteen bytes are enough for a header, so refusing them has to come from their content and
    // not from their length.
    const std::vector<unsigned char> foreign { 'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    const std::vector<unsigned char> empty;

    for (const auto* bytes : { &empty, &truncatedHeader, &foreign })
        EXPECT_EQ (MVNLookAndFeel::createTypeface (bytes->data(), bytes->size()), nullptr);
    // The size claims 100 bytes here, so a check of the size alone would not catch the null
    // pointer.
    EXPECT_EQ (MVNLookAndFeel::createTypeface (nullptr, 100), nullptr);

    // The counterpart to the cases above: the same function accepts a real font, so the nulls do
    // not come from refusing everything.
    const auto font = EmbeddedResources::get (MVNLookAndFeel::regularFontFile);
    EXPECT_NE (MVNLookAndFeel::createTypeface (font.data, font.size), nullptr);
}

// Without font data every face is null, and everything that draws text falls back to the default
// font instead of reaching into a null typeface.
TEST_F (EmbeddedFonts, WithoutFontDataEverythingDrawsInTheDefaultFont)
{
    // The constructor takes the font lookup as a function; this one finds nothing under any name.
    // The object is declared before the components so that it outlives them.
    MVNLookAndFeel lookAndFeel ([] (const char*) { return std::pair<const void*, size_t> { nullptr, 0 }; });
    for (const auto& face : faces)
        EXPECT_EQ (lookAndFeel.*face.member, nullptr) << face.fileName;

    const auto font = makeFont (nullptr, 13.0f, 0.12f);
    EXPECT_FLOAT_EQ (font.getHeight(), 13.0f);
    EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.12f);

    juce::Component content;
    content.setLookAndFeel (&lookAndFeel);
    content.setSize (300, 120);

    juce::Slider knob;
    styleKnob (knob, &lookAndFeel, juce::Slider::RotaryVerticalDrag);
    juce::Label caption;
    styleCaptionLabel (caption, "FEEDBACK", &lookAndFeel);
    juce::ComboBox box;
    box.addItem ("Stereo", 1);
    box.setSelectedId (1, juce::dontSendNotification);
    juce::TextButton preset ("Quad Ping-Pong");
    preset.setComponentID (MVNLookAndFeel::presetButtonId);
    StyledButton button ("OSC", juce::Colour (0xff80d8ff), lookAndFeel.monoMediumTypeface);

    int x = 0;
    // Five columns of 60 pixels fill the content's width of 300 exactly.
    for (auto* component : std::initializer_list<juce::Component*> { &knob, &caption, &box, &preset, &button })
    {
        content.addAndMakeVisible (component);
        component->setBounds (x, 0, 60, 70);
        x += 60;
    }

    const auto image = ComponentImage::paint (content);
    // The knob sits at the content's origin, so its bounds are also image coordinates: the bottom
    // 12 of its 70 rows start at y 58.
    const auto valueBox = knob.getBounds().removeFromBottom (12);
    EXPECT_GT (ComponentImage::countInk (image, valueBox), 0) << "the knob's value text is drawn";

    // Cleared to transparent, so ink found later was put there by the menu item.
    juce::Image menuItem (juce::Image::ARGB, 200, 24, true);
    juce::Graphics g (menuItem);
    // The flags describe an active, ticked item that is neither a separator, nor highlighted, nor
    // the parent of a submenu.
    lookAndFeel.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, true, false, true, false, "Binaural", {}, nullptr,
                                   nullptr);
    EXPECT_GT (ComponentImage::countInk (menuItem, { 0, 0, 20, 24 }), 0) << "the tick is drawn as a path";

    content.setLookAndFeel (nullptr);
    knob.setLookAndFeel (nullptr);
}
