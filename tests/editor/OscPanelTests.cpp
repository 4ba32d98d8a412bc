/*
 * Works the editor's OSC panel as a user would, typing into its port and address fields and
 * clicking RECEIVE and SEND, and checks what arrives in the processor and on real UDP sockets on
 * loopback. The fixture puts a live editor on screen, and a test peer sends datagrams to the
 * processor or collects what it sends. Much of the effect comes through messages and timers, so
 * the tests pump the message loop before they look; where a change must work at once, they check
 * without pumping. Settings are also checked for refused input, for the dirty flag and for notices
 * to the host.
 */
#include "editor/MorvaneEditor.h"
#include "editor/Palette.h"
#include "editor/support/ComponentImage.h"
#include "editor/support/EditorTest.h"
#include "editor/support/OnScreen.h"
#include "processor/MorvaneProcessor.h"
#include "support/HostListener.h"
#include "support/MessagePump.h"
#include "support/OscTestPeer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>

namespace
{
// Limit for waits on something that should happen; quietMs is the shorter wait used where nothing
// should arrive.
constexpr int timeoutMs = 3000;
// The port in place before each typed case. None of the accepted inputs equals it, so finding 4100
// afterwards means the input was refused.
constexpr int storedPort = 4100;
// Long enough for a datagram on loopback that would be taken.
constexpr int quietMs = 200;

// A prepared processor (its timer running, its receiver kept on loopback) with the editor on
// screen, and an OSC peer on loopback. Nothing is ever sent anywhere but 127.0.0.1.
class OscPanelTest : public EditorTest
{
protected:
    OscPanelTest()
    {
        // Set before prepareToPlay, so the loopback address is in place before the timer can open
        // a receiver.
        processor->oscReceiveBindAddress = "127.0.0.1";
        processor->prepareToPlay (48000.0, 512);
        editor = std::make_unique<MorvaneEditor> (*processor);
        window = std::make_unique<OnScreen> (*editor);
    }

    // Taken down in reverse order of construction: the window was built on the editor and the
    // editor on the processor. Resetting them by hand lets releaseResources run with no editor
    // left.
    ~OscPanelTest() override
    {
        window.reset();
        editor.reset();
        processor->releaseResources();
    }

    // As a user types: the field's editor opens, takes the text and closes as on Return.
    static void type (juce::Label& field, const juce::String& text)
    {
        field.showEditor();
        auto* textEditor = field.getCurrentTextEditor();
        // A fatal assertion leaves this helper but not the test that called it, so the test goes
        // on with nothing typed.
        ASSERT_NE (textEditor, nullptr);
        // TextEditor::setText does not pass through an input filter, so characters a user could
        // not type still reach the field's own check.
        textEditor->setText (text, false);
        // False keeps the text and makes the label report the change, which is what hands it to
        // the panel.
        field.hideEditor (false);
    }

    static void click (juce::Button& button)
    {
        // triggerClick posts a message instead of calling the handler, so nothing happens until
        // the message loop has run.
        button.triggerClick();
        MessagePump::runFor (20);
    }

    // Sends a delay time from the peer and reports whether the processor took it.
    bool receivesAt (int port, int delayMs, int waitMs = timeoutMs)
    {
        // The delay has to differ from the current one, or the wait would succeed without a
        // datagram. That is why each call in a test uses a new number.
        peer.send (port, "/mvn/global/delaytime", { OscTestArgument::intArg (delayMs) });
        return MessagePump::runUntil ([&] { return value ("delayTime") == (float) delayMs; }, waitMs);
    }

    // Reads the live value in the parameter's own units, not the 0 to 1 form; an unknown id would
    // give a null pointer here.
    float value (const juce::String& parameterId) const { return processor->parameters.getRawParameterValue (parameterId)->load(); }

    std::unique_ptr<MorvaneProcessor> processor = std::make_unique<MorvaneProcessor> (false);
    // Declared after the processor it refers to, so it is destroyed before it.
    HostListener host { *processor };
    std::unique_ptr<MorvaneEditor> editor;
    std::unique_ptr<OnScreen> window;
    OscTestPeer peer;
};
} // namespace

TEST_F (OscPanelTest, PortFieldsTakeOnlyPlainPortsInRangeAndOtherwiseShowThePortInUse)
{
    // Holds references and not copies, so one table serves both ports and reading port shows the
    // processor's value after each entry.
    struct Field
    {
        const char* name;
        juce::Label& field;
        int& port;
        std::function<void (int)> store;
    };
    const Field fields[] {
        { "receive port", editor->receivePortField, processor->oscReceivePort, [this] (int p) { processor->setOscReceivePort (p); } },
        { "send port", editor->sendPortField, processor->oscSendPort, [this] (int p) { processor->setOscSendPort (p); } },
    };

    struct Case
    {
        const char* typed;
        int expected; // storedPort: refused
    };
    // Accepted are whole numbers from 1024 to 65535, with spaces around them allowed. Signs,
    // decimals, trailing letters, blanks and numbers outside the 16-bit range leave the stored
    // port alone.
    const Case cases[] {
        { "5000", 5000 },   { " 5000 ", 5000 }, { "65535", 65535 }, { "1024", 1024 },
        { "4294972296", storedPort }, // wraps to 5000 in a 32-bit parse
        { "70000", storedPort },      { "65536", storedPort }, { "0", storedPort },  { "-1", storedPort },
        { "12ab", storedPort },       { "", storedPort },      { " ", storedPort },  { "+5000", storedPort },
        { "5000.5", storedPort },
    };

    for (const auto& f : fields)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (f.name) + ": \"" + c.typed + "\"");
            f.store (storedPort);
            f.field.setText (juce::String (storedPort), juce::dontSendNotification);
            // Cleared last, after the port and the field are back at their starting values, so
            // that the typing alone can set it.
            processor->settingsDirty = false;

            type (f.field, c.typed);

            EXPECT_EQ (f.port, c.expected);
            // After a refusal the field has to go back to 4100 and not keep the rejected text.
            EXPECT_EQ (f.field.getText(), juce::String (f.port)) << "the field shows the port in use";
            EXPECT_EQ (processor->settingsDirty.load(), c.expected != storedPort);
        }
}

TEST_F (OscPanelTest, SendAddressFieldTakesOnlyDottedQuads)
{
    struct Case
    {
        const char* typed;
        bool accepted;
    };
    // The refused inputs each break one rule: a leading zero (05), a part above 255, three or five
    // parts, an empty part, no text at all, or a part of four digits.
    const Case cases[] {
        { "10.0.0.5", true },    { "192.168.1.20", true }, { " 127.0.0.2 ", true }, { "0.0.0.0", true },
        { "10.0.0.05", false },  { "10.0.0.256", false },  { "10.0.0", false },     { "10.0.0.5.1", false },
        { "10..0.5", false },    { ".10.0.5", false },     { "", false },           { "1000.0.0.1", false },
    };

    // SEND stays off: the addresses are only stored.
    ASSERT_FALSE (processor->oscSendEnabled);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        processor->setOscSendIP ("127.0.0.1");
        editor->sendAddressField.setText ("127.0.0.1", juce::dontSendNotification);
        processor->settingsDirty = false;

        type (editor->sendAddressField, c.typed);

        const auto expected = c.accepted ? juce::String (c.typed).trim() : juce::String ("127.0.0.1");
        EXPECT_EQ (processor->oscSendIP, expected);
        EXPECT_EQ (editor->sendAddressField.getText(), expected);
        EXPECT_EQ (processor->settingsDirty.load(), c.accepted);
        EXPECT_FALSE (processor->oscSenderConnected);
    }
    processor->setOscSendIP ("127.0.0.1");
}

TEST_F (OscPanelTest, FieldEditorsOpenCentredWithTheirTextSelectedAndTheAddressTakesOnlyAddressCharacters)
{
    for (auto* field : { &editor->receivePortField, &editor->sendAddressField, &editor->sendPortField })
    {
        SCOPED_TRACE (field->getText());
        field->showEditor();
        auto* textEditor = field->getCurrentTextEditor();
        ASSERT_NE (textEditor, nullptr);
        EXPECT_EQ (textEditor->getJustificationType(), juce::Justification::centred);
        EXPECT_EQ (textEditor->getHighlightedRegion(), juce::Range<int> (0, field->getText().length()));

        if (field == &editor->sendAddressField)
        {
            textEditor->setText ({}, false);
            textEditor->insertTextAtCaret ("1a0.b0.0.x5");
            EXPECT_EQ (textEditor->getText(), "10.0.0.5");
            textEditor->insertTextAtCaret ("123456789012");
            EXPECT_EQ (textEditor->getText().length(), 15);
        }
        // True discards the edit, so the setting behind the field stays as it was for the next
        // round.
        field->hideEditor (true);
    }
}

// Switching RECEIVE on binds the typed port at the processor's next tick; a new port while it is
// on rebinds at once and frees the old one.
TEST_F (OscPanelTest, ReceiveSwitchBindsTheTypedPortAndANewPortRebinds)
{
    const auto first = OscTestPeer::pickFreePort();
    type (editor->receivePortField, juce::String (first));
    ASSERT_EQ (processor->oscReceivePort, first);
    // Sent to the right port with the switch still off, so it shows that typing a port does not
    // open it.
    EXPECT_FALSE (receivesAt (first, 640, quietMs)) << "nothing listens before the switch";

    // Forgets earlier notices, such as those from typing the port, so that the count below belongs
    // to the switch.
    host.reset();
    click (*editor->receiveToggle);
    EXPECT_TRUE (processor->oscReceiveEnabled);
    // The click sets the enabled flag, but the socket opens at a later timer tick, so the
    // connection has to be waited for.
    ASSERT_TRUE (MessagePump::runUntil ([this] { return processor->oscReceiverConnected; }, timeoutMs));
    EXPECT_GT (host.stateNotices, 0) << "the host hears of the changed setting";
    EXPECT_TRUE (receivesAt (first, 700));

    const auto second = OscTestPeer::pickFreePort();
    type (editor->receivePortField, juce::String (second));
    // Checked right after typing, with no message loop in between, because the rebind must not
    // wait for the tick.
    EXPECT_TRUE (processor->oscReceiverConnected);
    EXPECT_TRUE (receivesAt (second, 810));
    // Binding a fresh socket to the first port succeeds only if the processor has let go of it.
    juce::DatagramSocket formerPort (false);
    EXPECT_TRUE (formerPort.bindToPort (first, "127.0.0.1")) << "the old port is free again";

    click (*editor->receiveToggle);
    // Switching off also takes effect at a tick, so the test waits before it checks that a
    // datagram is ignored.
    ASSERT_TRUE (MessagePump::runUntil ([this] { return ! processor->oscReceiverConnected; }, timeoutMs));
    EXPECT_FALSE (receivesAt (second, 900, quietMs));
}

// A port another socket holds: RECEIVE stays on but shows, in its own colour and tooltip, that
// nothing listens; typing a free port tries again.
TEST_F (OscPanelTest, ATakenReceivePortShowsAsNotConnectedUntilAFreePortIsTyped)
{
    // Counts pixels close to the failure colour in a painted toggle; the tolerance of 12 also
    // takes in slightly blended ones.
    const auto failureInk = [] (IndicatorToggle& toggle)
    {
        const auto image = ComponentImage::paint (toggle);
        return ComponentImage::count (image, image.getBounds(), juce::Colour (Palette::failure), 12);
    };

    // Keeps the port occupied until the test ends, which the second attempt on the same port
    // further down depends on.
    juce::DatagramSocket holder (false);
    const auto taken = OscTestPeer::pickFreePort();
    ASSERT_TRUE (holder.bindToPort (taken, "127.0.0.1"));

    auto& toggle = *editor->receiveToggle;
    type (editor->receivePortField, juce::String (taken));
    click (toggle);
    // The toggle learns of the failure after the click, so the test waits for its state. The
    // checks below then separate what was asked for (on) from what was reached (not connected).
    ASSERT_TRUE (MessagePump::runUntil ([&] { return toggle.isUnavailable(); }, timeoutMs));
    EXPECT_TRUE (toggle.getToggleState()) << "the switch keeps what was asked for";
    EXPECT_FALSE (processor->oscReceiverConnected);
    EXPECT_TRUE (toggle.getTooltip().contains ("Not connected")) << toggle.getTooltip();
    EXPECT_TRUE (toggle.getTooltip().contains (juce::String (taken))) << toggle.getTooltip();
    EXPECT_GT (failureInk (toggle), 0);

    const auto free = OscTestPeer::pickFreePort();
    // RECEIVE is still on, so typing a port is enough to start a new attempt; the switch is not
    // touched.
    type (editor->receivePortField, juce::String (free));
    const auto listening = "Receiving on port " + juce::String (free);
    EXPECT_TRUE (MessagePump::runUntil ([&] { return toggle.getTooltip() == listening; }, timeoutMs)) << toggle.getTooltip();
    EXPECT_TRUE (processor->oscReceiverConnected);
    EXPECT_FALSE (toggle.isUnavailable());
    EXPECT_EQ (failureInk (toggle), 0);
    EXPECT_TRUE (receivesAt (free, 730));

    // Off is plain off, whatever the last attempt was.
    type (editor->receivePortField, juce::String (taken));
    // The toggle was on, so this click turns it off, right after an attempt on the occupied port.
    click (toggle);
    ASSERT_TRUE (MessagePump::runUntil ([this] { return ! processor->oscReceiverConnected; }, timeoutMs));
    // The receiver may have been disconnected already by the failed bind, which ends the wait
    // above at once. These 60 ms give the toggle time to catch up with being off.
    MessagePump::runFor (60);
    EXPECT_FALSE (toggle.isUnavailable());
    EXPECT_EQ (toggle.getTooltip(), "");
}

// SEND connects at once to the stored address and port; a new port while it is on reconnects to
// it. Only ever to 127.0.0.1.
TEST_F (OscPanelTest, SendSwitchAndPortReachThePeerOnLoopback)
{
    ASSERT_EQ (processor->oscSendIP, "127.0.0.1");
    // A second peer on its own port makes it possible to tell which of the two ports a message
    // went to.
    OscTestPeer otherPeer;
    type (editor->sendPortField, juce::String (otherPeer.port()));

    host.reset();
    click (*editor->sendToggle);
    EXPECT_TRUE (processor->oscSendEnabled);
    // No wait here, unlike for RECEIVE: the sender connects while the click is handled and not at
    // a later tick.
    EXPECT_TRUE (processor->oscSenderConnected);
    EXPECT_TRUE (MessagePump::runUntil ([&] { return ! otherPeer.takeReceived().empty(); }, timeoutMs));
    EXPECT_GT (host.stateNotices, 0);

    type (editor->sendPortField, juce::String (peer.port()));
    EXPECT_TRUE (processor->oscSenderConnected);
    // A change is sent at the next send tick, to the new port.
    processor->parameters.getParameter ("feedback")->setValueNotifyingHost (0.7f);
    EXPECT_TRUE (MessagePump::runUntil ([&] { return ! peer.takeReceived().empty(); }, timeoutMs));
    MessagePump::runFor (50);
    // Messages sent before the port changed may still be arriving, so they are given 50 ms and
    // thrown away; what the former peer gets after this would be an error.
    otherPeer.takeReceived();
    // A different value from the 0.7 above, so there is again a change to send.
    processor->parameters.getParameter ("feedback")->setValueNotifyingHost (0.2f);
    MessagePump::runFor (150);
    EXPECT_TRUE (otherPeer.takeReceived().empty()) << "the former port hears nothing more";

    click (*editor->sendToggle);
    EXPECT_FALSE (processor->oscSendEnabled);
    EXPECT_FALSE (processor->oscSenderConnected);
}
