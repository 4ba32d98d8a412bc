#include "editor/PortText.h"

namespace PortText
{
std::optional<int> parse (const juce::String& text)
{
    const auto digits = text.trim();
    if (digits.isEmpty())
        return std::nullopt;

    // Digit by digit, stopping as soon as the value is too large, so that no number wraps.
    int value = 0;
    for (const auto character : digits)
    {
        // ASCII digits only: the library's digit test follows the locale.
        if (character < '0' || character > '9')
            return std::nullopt;

        value = value * 10 + (int) (character - '0');
        if (value > highestPort)
            return std::nullopt;
    }

    if (value < lowestPort)
        return std::nullopt;

    return value;
}
} // namespace PortText
