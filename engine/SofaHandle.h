#pragma once

#include <cstddef>

struct MYSOFA_EASY;

// One opened SOFA data set (SimpleFreeFieldHRIR), resampled to a sample rate and
// loudness-normalised by libmysofa. open and close run on the message thread; fetch is
// allocation-free and may run on the audio thread while nobody opens or closes the handle.
class SofaHandle
{
public:
    SofaHandle() = default;
    ~SofaHandle();

    // Opens the data set held in memory at this rate; closes any data set open before. False, and
    // nothing open, when the bytes are not a data set libmysofa accepts.
    bool open (const void* data, std::size_t size, double sampleRate);
    void close();

    // Fills filterLength samples of each ear's HRIR for the direction (x front, y left, z up) and
    // reports each ear's delay, as libmysofa's mysofa_getfilter_float gives them: the nearest
    // measurement blended with the nearer of each pair of its neighbours, weighted by inverse
    // distance. False when nothing is open.
    bool fetch (float x, float y, float z, float* left, float* right, float& delayLeft, float& delayRight) const;

    bool isLoaded() const noexcept { return loaded; }
    int getFilterLength() const noexcept { return filterLength; }
    int getMeasurementCount() const noexcept { return measurementCount; }

    SofaHandle (const SofaHandle&) = delete;
    SofaHandle& operator= (const SofaHandle&) = delete;

private:
    MYSOFA_EASY* easy = nullptr;
    int filterLength = 0;     // samples at the rate opened for
    int measurementCount = 0;
    bool loaded = false;
};
