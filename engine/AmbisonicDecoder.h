#pragma once

#include "engine/SpeakerLayout.h"
#include "engine/SphericalHarmonics.h"

#include <array>

// Third-order decoding: one row of 16 harmonic weights per speaker.
namespace AmbisonicDecoder
{
constexpr int order = 3;
constexpr int channels = SphericalHarmonics::channelsForOrder (order);
} // namespace AmbisonicDecoder

using AmbisonicDecoderMatrix = std::array<std::array<float, AmbisonicDecoder::channels>, SpeakerLayout::maxSpeakers>;

// Fills rows 0 .. speakerCount - 1 of decoder with a regularised least-squares decoder for a layout
// in radians and sets decoderRows to the speaker count; rows beyond are left as they were. Runs
// where an output layout is built (message thread or prepareToPlay); fixed-size work, no allocation.
void buildAmbisonicDecoder (const SpeakerLayout& layoutRad, AmbisonicDecoderMatrix& decoder, int& decoderRows) noexcept;
