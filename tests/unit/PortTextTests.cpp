/*
 * Runs a table of texts through PortText::parse and compares each result with a port number or
 * nullopt. Accepted values lie from 1024 to 65535, with outer whitespace and a leading zero
 * allowed; signs, inner spaces and stray characters give nullopt.
 */
#include "editor/PortText.h"

#include <gtest/gtest.h>

namespace
{
struct PortTextCase
{
    const char* text; // UTF-8
    std::optional<int> expected;
};

TEST (PortText, AcceptsExactlyThePortsWrittenAsPlainDecimals)
{
    const PortTextCase cases[] = {
        { "4002", 4002 },
        { "  5000 ", 5000 },
        { "\t9000\n", 9000 },
        { "1024", 1024 },
        { "65535", 65535 },
        { "04002", 4002 },
        // The value would wrap to 5000 in a 32-bit parse.
        { "4294972296", std::nullopt },
        { "99999999999999999999", std::nullopt },
        { "65536", std::nullopt },
        { "70000", std::nullopt },
        { "1023", std::nullopt },
        { "80", std::nullopt },
        { "0", std::nullopt },
        { "-1", std::nullopt },
        { "-4002", std::nullopt },
        { "+5000", std::nullopt },
        { "12ab", std::nullopt },
        { "5000ab", std::nullopt },
        { "ab5000", std::nullopt },
        { "50 00", std::nullopt },
        { "5000.0", std::nullopt },
        { "0x1000", std::nullopt },
        { "\xd9\xa5\xd9\xa0\xd9\xa0\xd9\xa0", std::nullopt }, // Arabic-Indic digits
        { "", std::nullopt },
        { "   ", std::nullopt },
    };

    // Decoding as UTF-8 first turns the escaped bytes into four non-ASCII digit characters, and
    // the streamed text names the row that failed.
    for (const auto& c : cases)
        EXPECT_EQ (PortText::parse (juce::String (juce::CharPointer_UTF8 (c.text))), c.expected) << c.text;
}
} // namespace
