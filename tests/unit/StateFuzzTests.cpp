#include "processor/ProcessorSettings.h"
#include "support/HangWatchdog.h"
#include "unit/ProcessorSettingsAccess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <string>
#include <vector>

using namespace PluginStateHelpers;

namespace
{
constexpr int numMutatedStates = 3000;

// Texts that a corrupt or hostile state may hold where a number belongs.
const char* const absurdTexts[] = { "nan", "-nan", "inf", "-inf", "1e39", "-1e39", "1e308", "1e400",
                                    "99999999999999999999", "-2147483649", "", "abc", "0x7fffffff", "\xe2\x88\x9e",
                                    "-0", "4.2e-320", "1.5.5", "  7", "true" };

juce::String stateText (juce::AudioProcessor& processor)
{
    return saveStateXml (processor)->toString (juce::XmlElement::TextFormat().singleLine());
}

// Seeds: the states of a new and of a changed instance, and old states that take the migration's
// longest roads.
std::vector<std::string> makeSeedTexts()
{
    std::vector<juce::String> seeds;

    MorvaneProcessor fresh { false };
    seeds.push_back (stateText (fresh));

    MorvaneProcessor changed { false };
    juce::Random random (1);
    changeEveryParameter (changed, random);
    changed.configOutputFormat = 22;
    changed.configAlgorithm = 11;
    seeds.push_back (stateText (changed));

    const auto format = juce::XmlElement::TextFormat().singleLine();
    seeds.push_back (makeStateXml (-1, { { "outputFormat", 0.5 }, { "algorithm", 0.75 }, { "hrtfProfile", 0.4 },
                                   { "inputFormat", 1.0 }, { "object1_trajectoryShape", 0.2 }, { "delayTime", 750.0 } })
                   ->toString (format));
    seeds.push_back (makeStateXml (9, { { "trajectoryShape", 0.4 }, { "trajectorySpeed", 1.5 }, { "outputFormat", 0.9 } })
                   ->toString (format));
    seeds.push_back (makeStateXml (13, { { "object4_trajectoryShape", 0.5 }, { "algorithm", 1.0 } })->toString (format));
    seeds.push_back (makeStateXml (21, {}, { { "configOutputFormat", 22 }, { "configAlgorithm", 11 } })->toString (format));

    std::vector<std::string> texts;
    for (const auto& seed : seeds)
        texts.push_back (seed.toStdString());
    return texts;
}

juce::MemoryBlock flipBits (juce::MemoryBlock block, juce::Random& random)
{
    const auto flips = 1 + random.nextInt (16);
    auto* bytes = static_cast<juce::uint8*> (block.getData());

    for (int i = 0; i < flips; ++i)
        bytes[random.nextInt ((int) block.getSize())] ^= (juce::uint8) (1 << random.nextInt (8));

    return block;
}

juce::MemoryBlock truncate (const juce::MemoryBlock& block, juce::Random& random)
{
    return juce::MemoryBlock (block.getData(), (size_t) random.nextInt ((int) block.getSize()));
}

// The text mutations work on std::string: juce::String indexes UTF-8 text from its start.
std::string splice (const std::string& first, const std::string& second, juce::Random& random)
{
    return first.substr (0, (size_t) random.nextInt ((int) first.size() + 1))
         + second.substr ((size_t) random.nextInt ((int) second.size() + 1));
}

// Replaces the text of some attribute values with absurd texts.
std::string replaceValues (const std::string& text, juce::Random& random)
{
    std::string result;
    size_t position = 0;

    for (;;)
    {
        const auto start = text.find ("=\"", position);
        if (start == std::string::npos)
            break;

        const auto end = text.find ('"', start + 2);
        if (end == std::string::npos)
            break;

        result.append (text, position, start + 2 - position);

        if (random.nextInt (4) == 0)
            result += absurdTexts[random.nextInt ((int) std::size (absurdTexts))];
        else
            result.append (text, start + 2, end - start - 2);

        position = end;
    }

    return result + text.substr (position);
}

// Copies a random slice of the text to a random place, or cuts one out.
std::string moveSlice (const std::string& text, juce::Random& random)
{
    const auto start = (size_t) random.nextInt ((int) text.size() + 1);
    const auto length = std::min (text.size() - start, (size_t) random.nextInt (400));

    if (random.nextBool())
        return text.substr (0, start) + text.substr (start + length);

    const auto slice = text.substr (start, length);
    const auto at = (size_t) random.nextInt ((int) text.size() + 1);
    return text.substr (0, at) + slice + text.substr (at);
}

juce::MemoryBlock wrap (const std::string& text)
{
    return wrapXmlBytes (text.data(), text.size());
}

juce::MemoryBlock mutate (const std::vector<std::string>& seeds, juce::Random& random)
{
    const auto pick = [&] () -> const std::string& { return seeds[(size_t) random.nextInt ((int) seeds.size())]; };
    const auto& seed = pick();

    switch (random.nextInt (6))
    {
        case 0: return flipBits (wrap (seed), random);
        case 1: return truncate (wrap (seed), random);
        case 2: return wrap (splice (seed, pick(), random));
        case 3: return wrap (replaceValues (seed, random));
        case 4: return wrap (moveSlice (replaceValues (seed, random), random));
        default: break;
    }

    // Bit flips past the header, where the parser sees them.
    auto block = wrap (seed);
    auto* bytes = static_cast<juce::uint8*> (block.getData());
    const auto textBytes = (int) block.getSize() - 9;

    for (int i = 0, flips = 1 + random.nextInt (8); i < flips; ++i)
        bytes[8 + random.nextInt (textBytes)] ^= (juce::uint8) (1 << random.nextInt (8));

    return block;
}

// Markup that the framework's XML parser mishandles when it is damaged, whole and cut short.
const char* const markupPieces[] = { "<!--", "-->", "<!-- note -->", "<![CDATA[", "]]>", "<![CDATA[<Parameters>]]>",
                                     "<?", "?>", "<?pi x?>", "<?xml version=\"1.0\"?>", "&#x41;", "&#65;", "&#x;",
                                     "&#0;", "&#x110000;", "&amp;", "&a;", "&", "<!DOCTYPE Parameters>",
                                     "<!DOCTYPE Parameters [<!ENTITY a \"&a;\">]>",
                                     "<!DOCTYPE Parameters [<!ENTITY a \"x\"><!ENTITY b \"&a;&a;&a;&a;\">]>",
                                     "<!ENTITY a \"&a;\">", "<", ">", "/>", "</Parameters>", "\"", "=" };

std::string markupPiece (juce::Random& random)
{
    std::string piece = markupPieces[random.nextInt ((int) std::size (markupPieces))];

    // Now and then only the start of it, so that it ends inside the construct.
    if (random.nextInt (4) == 0)
        piece.resize ((size_t) random.nextInt ((int) piece.size() + 1));

    return piece;
}

// Elements nested deep; a quarter of the time left open.
std::string deepNesting (juce::Random& random)
{
    const auto levels = random.nextInt (3) == 0 ? 1 + random.nextInt (20000) : 1 + random.nextInt (16);
    const auto closed = random.nextInt (4) != 0;
    std::string text;

    for (int i = 0; i < levels; ++i)
        text += "<x>";
    for (int i = 0; closed && i < levels; ++i)
        text += "</x>";

    return text;
}

// The same constructs whole, for a place between two elements, where a state may hold them.
const char* const wellFormedPieces[] = { "<!-- note -->", "<?pi x?>", "<x><![CDATA[<Parameters>]]></x>",
                                         "<x a=\"&#x41;&#65;&amp;&lt;\">&#x42;</x>", "<x><x><x/></x></x>", " " };

// Puts whole constructs right after the end of elements of a seed.
std::string insertWellFormedMarkup (const std::string& seed, juce::Random& random)
{
    auto text = seed;

    for (int i = 0, pieces = 1 + random.nextInt (4); i < pieces; ++i)
    {
        const auto close = text.find ("/>", (size_t) random.nextInt ((int) text.size()));
        if (close != std::string::npos)
            text.insert (close + 2, wellFormedPieces[random.nextInt ((int) std::size (wellFormedPieces))]);
    }

    return text;
}

// Puts markup pieces or a deep nesting at random places of a seed, then maybe cuts the text right
// after one of them or anywhere; or, a quarter of the time, leaves the markup whole.
std::string insertMarkup (const std::string& seed, juce::Random& random)
{
    if (random.nextInt (4) == 0)
        return insertWellFormedMarkup (seed, random);

    auto text = seed;
    size_t lastEnd = text.size();

    for (int i = 0, pieces = 1 + random.nextInt (4); i < pieces; ++i)
    {
        const auto piece = random.nextInt (6) == 0 ? deepNesting (random) : markupPiece (random);
        const auto at = (size_t) random.nextInt ((int) text.size() + 1);
        text.insert (at, piece);
        lastEnd = at + piece.size();
    }

    switch (random.nextInt (4))
    {
        case 0: text.resize (lastEnd); break;
        case 1: text.resize ((size_t) random.nextInt ((int) text.size() + 1)); break;
        default: break;
    }

    return text;
}

::testing::AssertionResult settingsInRange (const MorvaneProcessor& processor)
{
    const ProcessorSettings settings { processor.configAlgorithm, processor.configHrtfProfile,
                                       processor.configOutputFormat, processor.configInputFormat };

    if (settings != settings.clamped())
        return ::testing::AssertionFailure() << ::testing::PrintToString (settingsOf (processor));

    return ::testing::AssertionSuccess();
}

TEST (StateFuzz, MutatedStatesNeverLeaveAParameterOrSettingOutOfRange)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto seeds = makeSeedTexts();
    juce::Random random (2024);

    auto processor = std::make_unique<MorvaneProcessor> (false);
    int restored = 0;

    for (int i = 0; i < numMutatedStates; ++i)
    {
        // A new instance now and then, so that first restores are mutated too.
        if (i % 250 == 0)
            processor = std::make_unique<MorvaneProcessor> (false);

        const auto blob = mutate (seeds, random);
        restoreState (*processor, blob);

        restored += processor->stateRestored.exchange (false) ? 1 : 0;
        ASSERT_FALSE (processor->loadingState) << i;
        ASSERT_TRUE (parametersFiniteAndInRange (*processor)) << i;
        ASSERT_TRUE (rawValuesFiniteAndInRange (processor->parameters)) << i;
        ASSERT_TRUE (settingsInRange (*processor)) << i;
    }

    // The mutations must reach the migration and the parameters, not only the parser's refusal.
    EXPECT_GT (restored, numMutatedStates / 4);

    // What is left still saves a state that a new instance takes value for value.
    MorvaneProcessor copy { false };
    restoreState (copy, saveState (*processor));
    EXPECT_EQ (parameterValuesOf (copy), parameterValuesOf (*processor));
}

TEST (StateFuzz, DamagedMarkupRestoresOrIsRefusedAtOnceAndChangesNothing)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto seeds = makeSeedTexts();
    juce::Random random (1717);
    HangWatchdog watchdog { std::chrono::seconds (10) };

    // Bounded by count and by time, so that a slow build still ends in good time.
    constexpr int maxInputs = 4000;
    const auto budget = std::chrono::seconds (60);
    const auto start = std::chrono::steady_clock::now();

    auto processor = std::make_unique<MorvaneProcessor> (false);
    int inputs = 0, restored = 0, refused = 0;
    double slowestMilliseconds = 0.0;
    std::string slowestInput;

    for (; inputs < maxInputs && std::chrono::steady_clock::now() - start < budget; ++inputs)
    {
        // A new instance now and then, so that first restores are mutated too.
        if (inputs % 250 == 0)
            processor = std::make_unique<MorvaneProcessor> (false);

        const auto text = insertMarkup (seeds[(size_t) random.nextInt ((int) seeds.size())], random);
        const auto before = saveState (*processor);

        const auto milliseconds = watchdog.time (text.substr (0, 2000), [&] { restoreState (*processor, wrap (text)); });
        if (milliseconds > slowestMilliseconds)
        {
            slowestMilliseconds = milliseconds;
            slowestInput = text.substr (0, 300);
        }

        ASSERT_FALSE (processor->loadingState) << text;

        if (processor->stateRestored.exchange (false))
        {
            ++restored;
            ASSERT_TRUE (parametersFiniteAndInRange (*processor)) << text;
            ASSERT_TRUE (settingsInRange (*processor)) << text;
        }
        else
        {
            ++refused;
            ASSERT_EQ (saveState (*processor), before) << text;
        }
    }

    std::cout << "[ fuzz     ] " << inputs << " damaged states: " << restored << " restored, " << refused
              << " refused; slowest " << slowestMilliseconds << " ms: " << slowestInput << std::endl;
    EXPECT_LT (slowestMilliseconds, maxInputMilliseconds) << slowestInput;

    // The mutations must reach both outcomes.
    EXPECT_GT (restored, inputs / 10);
    EXPECT_GT (refused, inputs / 10);

    // A good state still restores fully afterwards.
    MorvaneProcessor source { false };
    changeEveryParameter (source, random);
    setSettings (source, { 9, 3, 14, 0 });
    restoreState (*processor, saveState (source));
    EXPECT_TRUE (processor->stateRestored);
    EXPECT_EQ (settingsOf (*processor), (Settings { 9, 3, 14, 0 }));
    EXPECT_EQ (parameterValuesOf (*processor), parameterValuesOf (source));
}
} // namespace
