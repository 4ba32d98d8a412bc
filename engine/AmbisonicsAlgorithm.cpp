/*
 * Turns a source direction into speaker gains by encoding it as harmonics, weighting each harmonic
 * by its order and multiplying by the decoder matrix in the context. The gains are cleared before
 * the decoder is checked, so a missing decoder gives silence and not old values.
 */
#include "engine/AmbisonicsAlgorithm.h"

#include "engine/PanningGains.h"
#include "engine/SphericalHarmonics.h"

#include <algorithm>

void AmbisonicsAlgorithm::computeGains (const SourceDirection& direction, const PanningContext& context,
                                        float* gains, int speakerCount) const noexcept
{
    speakerCount = PanningGains::usableSpeakerCount (speakerCount);
    if (speakerCount < 1)
        return;

    PanningGains::clear (gains, speakerCount);
    if (context.decoderMatrix == nullptr)
        return;

    std::array<float, AmbisonicDecoder::channels> encoded {};
    realSphericalHarmonics (AmbisonicDecoder::channels, direction.azimuth, direction.elevation, encoded.data());
    for (int k = 0; k < AmbisonicDecoder::channels; ++k)
        encoded[(size_t) k] *= orderWeights[(size_t) SphericalHarmonics::orderOfChannel (k)];

    // Rows past the decoder's are stale storage: those speakers stay silent.
    const auto decodedSpeakers = std::min (speakerCount, context.decoderRows);
    for (int s = 0; s < decodedSpeakers; ++s)
    {
        const auto& row = (*context.decoderMatrix)[(size_t) s];
        float sum = 0.0f;
        for (int k = 0; k < AmbisonicDecoder::channels; ++k)
            sum += row[(size_t) k] * encoded[(size_t) k];
        // Negative gains are dropped before the scaling below, so the power is measured on the
        // gains that are really used.
        gains[s] = std::max (0.0f, sum);
    }

    PanningGains::scaleToUnitPower (gains, speakerCount);
}

juce::String AmbisonicsAlgorithm::getName() const
{
    return "Ambisonics (HOA)";
}
