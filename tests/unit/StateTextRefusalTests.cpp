#include "processor/StateTextCheck.h"
#include "support/HangWatchdog.h"
#include "unit/ProcessorSettingsAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <string>

using namespace PluginStateHelpers;

namespace
{
const juce::File corruptStateFolder = juce::File (MORVANE_FIXTURE_DIR).getChildFile ("corrupt-states");

std::string nested (const char* tag, int levels)
{
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += std::string ("<") + tag + ">";
    for (int i = 0; i < levels; ++i)
        text += std::string ("</") + tag + ">";
    return text;
}

// A state whose root holds one PARAM and then unknown elements nested `levels` deep, so that the
// deepest element sits at depth levels + 1.
std::string stateNestedTo (int levels)
{
    return "<Parameters pluginStateVersion=\"23\"><PARAM id=\"feedback\" value=\"0.8\"/>" + nested ("x", levels)
         + "</Parameters>";
}

// A current state padded with an unknown attribute to exactly `numBytes`.
std::string statePaddedTo (size_t numBytes)
{
    const std::string head = "<Parameters pluginStateVersion=\"23\" pad=\"";
    const std::string tail = "\"><PARAM id=\"feedback\" value=\"0.8\"/></Parameters>";
    return head + std::string (numBytes - head.size() - tail.size(), 'p') + tail;
}

juce::MemoryBlock wrap (const std::string& text)
{
    return wrapXmlBytes (text.data(), text.size());
}

juce::MemoryBlock fixture (const char* name)
{
    juce::MemoryBlock block;
    corruptStateFolder.getChildFile (name).loadFileAsData (block);
    return block;
}

struct HostileState
{
    const char* name;
    std::function<juce::MemoryBlock()> make;
};

// Each made the framework's XML parser loop for ever, recurse without end or take seconds.
const HostileState hostileStates[] = {
    { "processing instruction and text left open in the root", [] { return wrap ("<Parameters><?x?>r"); } },
    { "fuzzed state 212", [] { return fixture ("xml-parser-hang-212.bin"); } },
    { "fuzzed state 1153", [] { return fixture ("xml-parser-hang-1153.bin"); } },
    { "fuzzed state 5564", [] { return fixture ("xml-parser-hang-5564.bin"); } },
    { "unterminated comment", [] { return wrap ("<Parameters pluginStateVersion=\"23\"><!-- <PARAM id=\"feedback\"/>"); } },
    { "CDATA inside a tag", [] { return wrap ("<Parameters <![CDATA[x]]> pluginStateVersion=\"23\"/>"); } },
    { "processing instruction inside a name", [] { return wrap ("<Para<?pi x?>meters pluginStateVersion=\"23\"/>"); } },
    { "self-referencing entity", [] {
          return wrap ("<!DOCTYPE Parameters [<!ENTITY a \"&a;\">]>"
                       "<Parameters pluginStateVersion=\"23\" configOutputFormat=\"&a;\"/>");
      } },
    { "entities that expand each other tenfold", [] {
          std::string text = "<!DOCTYPE Parameters [<!ENTITY e0 \"lol\">";
          for (int i = 1; i < 10; ++i)
          {
              text += "<!ENTITY e" + std::to_string (i) + " \"";
              for (int j = 0; j < 10; ++j)
                  text += "&e" + std::to_string (i - 1) + ";";
              text += "\">";
          }
          return wrap (text + "]><Parameters pluginStateVersion=\"23\" name=\"&e9;\"/>");
      } },
    { "document type without entities", [] { return wrap ("<!DOCTYPE Parameters><Parameters pluginStateVersion=\"23\"/>"); } },
    { "external document type", [] {
          return wrap ("<!DOCTYPE Parameters SYSTEM \"/etc/passwd\"><Parameters pluginStateVersion=\"23\"/>");
      } },
    { "undeclared entity", [] { return wrap ("<Parameters pluginStateVersion=\"23\" configOutputFormat=\"&a;\"/>"); } },
    { "character reference to NUL", [] { return wrap ("<Parameters pluginStateVersion=\"23\" name=\"&#0;\"/>"); } },
    { "30,000 nested elements", [] { return wrap (nested ("Parameters", 30000)); } },
    { "one level deeper than a state may nest", [] { return wrap (stateNestedTo (StateTextCheck::maxElementDepth)); } },
    { "one byte larger than a state may be", [] { return wrap (statePaddedTo (StateTextCheck::maxTextBytes + 1)); } },
    { "two root elements", [] { return wrap ("<Parameters pluginStateVersion=\"23\"/><Parameters/>"); } },
};

class StateTextRefusal : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    HangWatchdog watchdog { std::chrono::seconds (10) };
};

TEST_F (StateTextRefusal, HostileStatesAreRefusedAtOnceAndChangeNothing)
{
    MorvaneProcessor processor { false };
    processor.parameters.getParameter ("delayTime")->setValueNotifyingHost (0.25f);
    setSettings (processor, { 4, 2, 7, 0 });
    processor.currentPresetIndex = 3;
    const auto before = saveState (processor);
    double slowestMilliseconds = 0.0;

    for (const auto& state : hostileStates)
    {
        SCOPED_TRACE (state.name);
        const auto blob = state.make();
        ASSERT_GT (blob.getSize(), 8u);

        const auto milliseconds = watchdog.time (state.name, [&] { restoreState (processor, blob); });

        EXPECT_LT (milliseconds, maxInputMilliseconds);
        slowestMilliseconds = std::max (slowestMilliseconds, milliseconds);
        EXPECT_EQ (saveState (processor), before);
        EXPECT_FALSE (processor.stateRestored);
        EXPECT_FALSE (processor.loadingState);
        EXPECT_FALSE (processor.oscReceiveSettingsRestored);
        EXPECT_FALSE (processor.oscSendSettingsRestored);
    }

    std::cout << "[ refused  ] " << std::size (hostileStates) << " hostile states; slowest " << slowestMilliseconds
              << " ms" << std::endl;

    // The refusals left the instance whole: its first real restore still takes everything.
    MorvaneProcessor source { false };
    juce::Random random (11);
    changeEveryParameter (source, random);
    setSettings (source, { 9, 3, 14, 0 });
    source.oscReceivePort = 9001;
    source.oscSendPort = 9002;

    restoreState (processor, saveState (source));

    EXPECT_TRUE (processor.stateRestored);
    EXPECT_EQ (settingsOf (processor), (Settings { 9, 3, 14, 0 }));
    EXPECT_EQ (processor.oscReceivePort, 9001);
    EXPECT_EQ (processor.oscSendPort, 9002);
    EXPECT_EQ (parameterValuesOf (processor), parameterValuesOf (source));
}

struct AcceptedState
{
    const char* name;
    std::string text;
};

// Markup that a state may hold, up to the limits, still restores.
const AcceptedState acceptedStates[] = {
    { "comment, processing instruction and CDATA between the children",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- saved --><Parameters pluginStateVersion=\"23\"><?app x?>"
      "<PARAM id=\"feedback\" value=\"0.8\"/><x><![CDATA[<Parameters>]]></x></Parameters>" },
    { "character references in an unknown property",
      "<Parameters pluginStateVersion=\"23\" name=\"&#x41;&#66;&amp;&lt;\"><PARAM id=\"feedback\" value=\"0.8\"/></Parameters>" },
    { "nested as deep as a state may", stateNestedTo (StateTextCheck::maxElementDepth - 2) },
    { "as large as a state may be", statePaddedTo (StateTextCheck::maxTextBytes) },
};

TEST_F (StateTextRefusal, WellFormedMarkupWithinTheLimitsRestores)
{
    for (const auto& state : acceptedStates)
    {
        SCOPED_TRACE (state.name);
        MorvaneProcessor processor { false };

        const auto milliseconds = watchdog.time (state.name, [&] { restoreState (processor, wrap (state.text)); });

        EXPECT_LT (milliseconds, maxInputMilliseconds);
        EXPECT_TRUE (processor.stateRestored);
        EXPECT_NEAR (processor.parameters.getRawParameterValue ("feedback")->load(), 0.8f, 1.0e-6f);
    }
}

TEST (StateTextCheck, DepthAndSizeLimitsAreExact)
{
    const auto accepts = [] (const std::string& text) { return StateTextCheck::isAcceptable (text.data(), text.size()); };

    EXPECT_TRUE (accepts (stateNestedTo (StateTextCheck::maxElementDepth - 1)));
    EXPECT_FALSE (accepts (stateNestedTo (StateTextCheck::maxElementDepth)));
    EXPECT_TRUE (accepts (statePaddedTo (StateTextCheck::maxTextBytes)));
    EXPECT_FALSE (accepts (statePaddedTo (StateTextCheck::maxTextBytes + 1)));
    EXPECT_FALSE (accepts (""));
    EXPECT_FALSE (StateTextCheck::isAcceptable (nullptr, 4));
}
} // namespace
