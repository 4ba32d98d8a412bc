/*
 * Builds the matrix that turns harmonic channels into speaker gains. Each speaker direction gives
 * one row of harmonics Y. The Gram matrix of Y (its transpose times Y) gets a small diagonal term
 * and is inverted, and Y times that inverse is written row by row into the decoder. All matrices
 * are fixed-size locals, so the work is bounded by the layout's maximum speaker count.
 */
#include "engine/AmbisonicDecoder.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
constexpr int n = AmbisonicDecoder::channels;
using Square = std::array<std::array<float, n>, n>;

// Keeps the Gram matrix invertible for layouts that do not excite every harmonic.
constexpr float regularisation = 0.01f;
// A pivot smaller than this counts as zero, so the elimination never divides by it.
constexpr float minimumPivot = 1.0e-10f;

// Gauss-Jordan elimination with partial pivoting; a column without a usable pivot is skipped.
Square invert (Square matrix) noexcept
{
    Square inverse {};
    for (int i = 0; i < n; ++i)
        inverse[(size_t) i][(size_t) i] = 1.0f;

    for (int column = 0; column < n; ++column)
    {
        int pivotRow = column;
        for (int row = column + 1; row < n; ++row)
            if (std::abs (matrix[(size_t) row][(size_t) column]) > std::abs (matrix[(size_t) pivotRow][(size_t) column]))
                pivotRow = row;

        // The inverse starts as the identity and must undergo exactly the row operations applied
        // to the matrix, swaps included.
        std::swap (matrix[(size_t) pivotRow], matrix[(size_t) column]);
        std::swap (inverse[(size_t) pivotRow], inverse[(size_t) column]);

        const auto pivot = matrix[(size_t) column][(size_t) column];
        if (std::abs (pivot) < minimumPivot)
            continue;

        for (int k = 0; k < n; ++k)
        {
            matrix[(size_t) column][(size_t) k] /= pivot;
            inverse[(size_t) column][(size_t) k] /= pivot;
        }

        for (int row = 0; row < n; ++row)
        {
            if (row == column)
                continue;

            // Taken as a copy because the loop below overwrites this very element when k reaches
            // column.
            const auto factor = matrix[(size_t) row][(size_t) column];
            for (int k = 0; k < n; ++k)
            {
                matrix[(size_t) row][(size_t) k] -= factor * matrix[(size_t) column][(size_t) k];
                inverse[(size_t) row][(size_t) k] -= factor * inverse[(size_t) column][(size_t) k];
            }
        }
    }
    return inverse;
}
} // namespace

void buildAmbisonicDecoder (const SpeakerLayout& layoutRad, AmbisonicDecoderMatrix& decoder, int& decoderRows) noexcept
{
    // With a count of 0 or less, the decoder is left untouched and decoderRows becomes 0.
    const auto speakerCount = std::clamp (layoutRad.speakerCount, 0, SpeakerLayout::maxSpeakers);

    AmbisonicDecoderMatrix harmonics {};
    for (int s = 0; s < speakerCount; ++s)
        for (int k = 0; k < n; ++k)
            harmonics[(size_t) s][(size_t) k] = realSphericalHarmonics (k, layoutRad.speakers[(size_t) s].azimuth,
                                                                        layoutRad.speakers[(size_t) s].elevation);

    Square gram {};
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
        {
            float sum = 0.0f;
            for (int s = 0; s < speakerCount; ++s)
                sum += harmonics[(size_t) s][(size_t) i] * harmonics[(size_t) s][(size_t) j];
            gram[(size_t) i][(size_t) j] = sum;
        }

    // With fewer speakers than harmonics the Gram matrix is singular: 8 speakers give a rank of at
    // most 8 out of 16.
    for (int i = 0; i < n; ++i)
        gram[(size_t) i][(size_t) i] += regularisation;

    const auto inverse = invert (gram);

    for (int s = 0; s < speakerCount; ++s)
        for (int k = 0; k < n; ++k)
        {
            float sum = 0.0f;
            for (int j = 0; j < n; ++j)
                sum += harmonics[(size_t) s][(size_t) j] * inverse[(size_t) j][(size_t) k];
            decoder[(size_t) s][(size_t) k] = sum;
        }

    decoderRows = speakerCount;
}
