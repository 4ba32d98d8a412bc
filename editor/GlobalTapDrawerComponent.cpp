/*
 * A drawer of six offset knobs that reports how far a knob has moved, not where it stands. A turn
 * by the user reaches knobValueChanged, which subtracts the stored last value and passes on the
 * difference; values set from code move that baseline silently. Opening and closing only change a
 * target width: the timer walks the current width towards it and notifies the owner at each step,
 * as the component does not resize itself here. Layout follows from the width it is given.
 */
#include "editor/GlobalTapDrawerComponent.h"

#include "editor/MVNLookAndFeel.h"
#include "editor/Palette.h"
#include "editor/WidgetStyling.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int panelWidth = GlobalTapDrawerComponent::openWidth - GlobalTapDrawerComponent::handleWidth;
constexpr int groupGap = 10;    // between the position knobs (0..2) and the motion knobs (3..5)
constexpr int firstMotionRow = 3;
constexpr int rowContentHeight = 62;
constexpr int captionHeight = 12;
constexpr int knobHeight = 50;
constexpr int separatorInset = 4;

constexpr int azimuthIndex = 0;
// Differences this small are treated as rounding noise and not reported.
constexpr float reportThreshold = 1.0e-6f;

const juce::Colour stripColour = juce::Colour (0xff10141c).withAlpha (0.6f);
constexpr float tabFontHeight = 12.5f;
constexpr float captionFontHeight = 9.0f;
constexpr int tabTextWidth = 64;
constexpr int tabTextHeight = 12;
constexpr float arrowOffsetY = 30.0f; // above and below the tab text
constexpr float arrowLength = 5.0f;
constexpr float arrowHalfHeight = 2.75f;

// Ranges are in the units shown to the user, so Doppler runs in percent and not as a fraction.
struct OffsetKnob
{
    const char* caption;
    double minimum;
    double maximum;
    double step;
    int decimalPlaces;
    const char* suffix;
};

// By offset index, the order of the editor's global tap parameters and of the callbacks.
constexpr OffsetKnob offsetKnobs[GlobalTapDrawerComponent::numOffsets] = {
    { "AZIM", -180.0, 180.0, 0.1, 1, "\xc2\xb0" },
    { "ELEV", -90.0, 90.0, 0.1, 1, "\xc2\xb0" },
    { "DIST", -1.0, 1.0, 0.01, 2, "" },
    { "PITCH", -12.0, 12.0, 1.0, 0, " st" },
    { "DOPPLER", -100.0, 100.0, 1.0, 0, "%" },
    { "SPEED", -5.0, 5.0, 0.01, 2, " Hz" },
};

// Lets the public accessors ignore a bad index instead of reading outside the arrays.
bool isOffsetIndex (int index)
{
    return index >= 0 && index < GlobalTapDrawerComponent::numOffsets;
}

// Shared by the layout and the separator, so both agree on where the gap lies. A panel 406 high
// gives (406 - 10) / 6 = 66; pixels lost in the integer division stay free at the bottom.
int rowHeight (int panelHeight)
{
    return (panelHeight - groupGap) / GlobalTapDrawerComponent::numOffsets;
}
} // namespace

GlobalTapDrawerComponent::GlobalTapDrawerComponent (juce::LookAndFeel* lookAndFeelToUse)
    : lookAndFeel (lookAndFeelToUse)
{
    for (int i = 0; i < numOffsets; ++i)
    {
        const auto& spec = offsetKnobs[i];
        auto& slider = *knobs[(size_t) i];
        styleKnob (slider, lookAndFeel, juce::Slider::RotaryVerticalDrag);
        slider.setRange (spec.minimum, spec.maximum, spec.step);
        slider.textFromValueFunction = [places = spec.decimalPlaces] (double value) { return formatOffsetText (value, places); };
        slider.setValue (0.0, juce::dontSendNotification);
        slider.setColour (juce::Slider::thumbColourId, juce::Colour (Palette::drawerKnob));
        // A double click counts as a user change, so the return to zero is reported as a
        // difference like any turn.
        slider.setDoubleClickReturnValue (true, 0.0);
        knobPanel.addAndMakeVisible (slider);
        // Attached after the initial value is set, so construction reports nothing.
        slider.onValueChange = [this, i] { knobValueChanged (i); };
        slider.onDragStart = [this, i] { if (onDragStarted) onDragStarted (i); };
        slider.onDragEnd = [this, i] { if (onDragEnded) onDragEnded (i); };
        // The starting baseline, from which the first turn is measured.
        lastValues[(size_t) i] = (float) slider.getValue();

        auto& label = captionLabels[(size_t) i];
        label.setText (spec.caption, juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centred);
        label.setColour (juce::Label::textColourId, juce::Colour (Palette::drawerKnob));
        knobPanel.addAndMakeVisible (label);
    }

    // The azimuth knob turns endlessly from the bottom through the left, the top and the right,
    // mirrored so that +90 sits on the left as on the map; elevation sweeps the left half.
    azimuthKnob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // The last argument removes the end stops, so the knob can jump between -180 and 180;
    // knobValueChanged corrects for that.
    azimuthKnob.setRotaryParameters (juce::MathConstants<float>::pi, 3.0f * juce::MathConstants<float>::pi, false);
    azimuthKnob.reversed = true;
    elevationKnob.setRotaryParameters (juce::MathConstants<float>::pi, juce::MathConstants<float>::twoPi, true);

    // The degree sign is two bytes in UTF-8, so the suffix is decoded explicitly.
    for (int i = 0; i < numOffsets; ++i)
        knobs[(size_t) i]->setTextValueSuffix (juce::String::fromUTF8 (offsetKnobs[i].suffix));

    addAndMakeVisible (knobPanel);
    // Setting a look-and-feel triggers lookAndFeelChanged, which gives the captions their fonts.
    setLookAndFeel (lookAndFeel);
}

// Shows a value that comes from outside. The baseline takes it too, so the next turn is measured
// from it and the change is not reported back as the user's.
void GlobalTapDrawerComponent::setOffset (int index, float value)
{
    if (! isOffsetIndex (index))
        return;

    const juce::ScopedValueSetter<bool> suppress (suppressCallbacks, true);
    knobs[(size_t) index]->setValue (value, juce::dontSendNotification);
    lastValues[(size_t) index] = value;
}

float GlobalTapDrawerComponent::getOffset (int index) const
{
    return isOffsetIndex (index) ? (float) knobs[(size_t) index]->getValue() : 0.0f;
}

// Zeroes the knobs without calling onOffsetChanged, so a caller that has applied the offsets
// elsewhere has to undo them itself.
void GlobalTapDrawerComponent::resetOffsets()
{
    const juce::ScopedValueSetter<bool> suppress (suppressCallbacks, true);
    for (int i = 0; i < numOffsets; ++i)
        knobs[(size_t) i]->setValue (0.0, juce::dontSendNotification);
    lastValues.fill (0.0f);
}

void GlobalTapDrawerComponent::setOpen (bool shouldBeOpen, bool animate)
{
    // Compares with the requested state, not the width, so repeating a request during its
    // animation neither restarts it nor jumps to the end.
    if (shouldBeOpen == open)
        return;

    open = shouldBeOpen;
    targetWidth = open ? openWidth : closedWidth;

    if (animate)
    {
        // The width is left as it is, so reversing halfway continues from the current position.
        startTimer (animationIntervalMs);
    }
    else
    {
        // A jump also ends an animation that was still running.
        stopTimer();
        // Set before the callback, so an owner that reads the width there gets the final one.
        currentWidth = targetWidth;
        if (onOpenStateChanged)
            onOpenStateChanged();
    }
    repaint();
}

juce::String GlobalTapDrawerComponent::formatOffsetText (double value, int decimalPlaces)
{
    // Whole numbers are rounded to the nearest integer, halves away from zero: 2.5 becomes 3.
    auto text = decimalPlaces > 0 ? juce::String (value, decimalPlaces)
                                  : juce::String ((juce::int64) std::llround (value));
    // Removes the sign from a value that rounds to zero: -0.04 with one place gives "-0.0" and is
    // shown as "0.0", while -0.06 stays "-0.1".
    if (text.startsWithChar ('-') && text.getDoubleValue() == 0.0)
        text = text.substring (1);
    return text;
}

void GlobalTapDrawerComponent::mouseMove (const juce::MouseEvent& event)
{
    // Checked on every move, because the pointer can leave the strip without leaving the
    // component.
    setHovered (isInHandle (event.position));
}

void GlobalTapDrawerComponent::mouseEnter (const juce::MouseEvent& event)
{
    if (isInHandle (event.position))
        setHovered (true);
}

void GlobalTapDrawerComponent::mouseExit (const juce::MouseEvent&)
{
    setHovered (false);
}

void GlobalTapDrawerComponent::mouseDown (const juce::MouseEvent& event)
{
    if (! isInHandle (event.position))
        return;

    // Toggles like an animated setOpen; the owner first hears of it from the timer.
    open = ! open;
    targetWidth = open ? openWidth : closedWidth;
    startTimer (animationIntervalMs);
    repaint();
}

void GlobalTapDrawerComponent::timerCallback()
{
    const auto distance = targetWidth - currentWidth;
    if (std::abs (distance) > 1)
    {
        // A quarter of the remaining distance, rounded up so that it never becomes zero. From 10
        // pixels away the steps are 3, 2, 2, 1 and 1, and the last pixel is taken by the branch
        // below.
        const auto step = (std::abs (distance) + 3) / 4;
        currentWidth += distance > 0 ? step : -step;
    }
    else
    {
        currentWidth = targetWidth;
        stopTimer();
    }

    // Called on every tick, including the last, after the width has been updated, so the owner can
    // follow the whole movement.
    if (onOpenStateChanged)
        onOpenStateChanged();
}

void GlobalTapDrawerComponent::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = getHeight();
    // The strip keeps to the right edge; a component narrower than the strip is all strip.
    const auto stripX = std::max (0, width - handleWidth);
    const auto stripWidth = width - stripX;

    g.setColour (stripColour);
    g.fillRect (stripX, 0, stripWidth, height);
    if (height > 0)
    {
        g.setColour (juce::Colour (Palette::frame));
        g.fillRect (stripX, 0, 1, height);
    }

    g.setColour (juce::Colour (hovered ? Palette::drawerKnob : Palette::drawerTab));

    const auto centreX = (float) stripX + (float) stripWidth / 2.0f;
    const auto centreY = (float) height / 2.0f;
    {
        const auto* mvn = findMVNLookAndFeel (*this);
        const auto font = mvn != nullptr && mvn->boldTypeface != nullptr
                              ? makeFont (mvn->boldTypeface, tabFontHeight, 0.0f)
                              : juce::Font (tabFontHeight, juce::Font::bold);

        // The tab reads upwards: a quarter turn anticlockwise about the strip's centre.
        const juce::Graphics::ScopedSaveState saved (g);
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, centreX, centreY));
        g.setFont (font);
        g.drawText ("GLOBAL",
                    juce::Rectangle<int> ((int) (centreX - (float) tabTextWidth / 2.0f),
                                          (int) (centreY - (float) tabTextHeight / 2.0f), tabTextWidth, tabTextHeight),
                    juce::Justification::centred, false);
    }

    // Drawn after the rotation has been undone, so the offsets are vertical on screen.
    drawDrawerArrow (g, centreX, centreY - arrowOffsetY);
    drawDrawerArrow (g, centreX, centreY + arrowOffsetY);
}

void GlobalTapDrawerComponent::drawDrawerArrow (juce::Graphics& g, float centreX, float y) const
{
    // Points right (open me) while closed, left (close me) while open.
    const auto direction = open ? -1.0f : 1.0f;
    // Half the length lies on each side of the centre: around x = 10 a closed drawer's arrow runs
    // from 7.5 to 12.5, with its tip on the right.
    const auto apexX = centreX + direction * arrowLength / 2.0f;
    const auto baseX = apexX - direction * arrowLength;

    juce::Path arrow;
    arrow.addTriangle (apexX, y, baseX, y - arrowHalfHeight, baseX, y + arrowHalfHeight);
    g.fillPath (arrow);
}

void GlobalTapDrawerComponent::resized()
{
    // Narrower than the strip the panel hides to the left; it shows fully only at the open width,
    // its right edge meeting the strip.
    const auto panelX = getWidth() < handleWidth ? -panelWidth : getWidth() - openWidth;
    // The panel keeps its full width at every stage, so the knobs slide into view instead of being
    // squeezed.
    knobPanel.setBounds (panelX, 0, panelWidth, getHeight());
    layoutKnobPanel();
}

void GlobalTapDrawerComponent::lookAndFeelChanged()
{
    const auto* mvn = findMVNLookAndFeel (*this);
    // Without the typeface the captions keep the font they have.
    if (mvn == nullptr || mvn->monoMediumTypeface == nullptr)
        return;

    for (auto& label : captionLabels)
        label.setFont (makeFont (mvn->monoMediumTypeface, captionFontHeight, 0.0f));
}

void GlobalTapDrawerComponent::layoutKnobPanel()
{
    const auto rows = rowHeight (knobPanel.getHeight());
    for (int i = 0; i < numOffsets; ++i)
    {
        // Centres the 62-pixel caption and knob pair in its row. At height 406 the fourth row
        // starts at 3 * 66 + 10 + 2 = 210.
        const auto y = i * rows + (i >= firstMotionRow ? groupGap : 0) + (rows - rowContentHeight) / 2;
        captionLabels[(size_t) i].setBounds (0, y, panelWidth, captionHeight);
        knobs[(size_t) i]->setBounds (0, y + captionHeight, panelWidth, knobHeight);
    }
}

void GlobalTapDrawerComponent::KnobPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (Palette::editorPanel).withAlpha (Palette::drawerPanelAlpha));

    if (getWidth() > 2 * separatorInset)
    {
        // In the middle of the gap between the position and the motion knobs.
        const auto y = firstMotionRow * rowHeight (getHeight()) + groupGap / 2;
        g.setColour (juce::Colour (Palette::line));
        g.fillRect (separatorInset, y, getWidth() - 2 * separatorInset, 1);
    }
}

bool GlobalTapDrawerComponent::isInHandle (juce::Point<float> position) const
{
    // Only x is compared, so the strip responds over its full height.
    return position.x >= (float) std::max (0, getWidth() - handleWidth);
}

void GlobalTapDrawerComponent::setHovered (bool shouldBeHovered)
{
    // Mouse moves arrive constantly; only a real change costs a repaint.
    if (hovered == shouldBeHovered)
        return;
    hovered = shouldBeHovered;
    repaint();
}

void GlobalTapDrawerComponent::knobValueChanged (int index)
{
    if (suppressCallbacks)
        return;

    const auto newValue = (float) knobs[(size_t) index]->getValue();
    // A turn from 179 to -179 gives -358 here, which the azimuth correction below turns into +2.
    auto delta = newValue - lastValues[(size_t) index];
    if (index == azimuthIndex)
    {
        // The endless azimuth knob's seam: crossing it is a small step, not a full turn back.
        if (delta > 180.0f)
            delta -= 360.0f;
        if (delta < -180.0f)
            delta += 360.0f;
    }
    // Updated even when nothing is reported, so the next difference starts from the knob's present
    // position.
    lastValues[(size_t) index] = newValue;

    if (std::abs (delta) > reportThreshold && onOffsetChanged)
        onOffsetChanged (index, delta);
}
