/*
 * Mirrors the length proportion before one base conversion and after the other, so the two stay
 * inverse while reversed.
 */
#include "editor/ReverseSlider.h"

double ReverseSlider::proportionOfLengthToValue (double proportion)
{
    return Slider::proportionOfLengthToValue (reversed ? 1.0 - proportion : proportion);
}

double ReverseSlider::valueToProportionOfLength (double value)
{
    const auto proportion = Slider::valueToProportionOfLength (value);
    return reversed ? 1.0 - proportion : proportion;
}
