#pragma once

#include <cstddef>

// A zeroed float array aligned for RealFft's plans. Resizing allocates (message thread, or
// wherever the owner prepares); reading and writing the samples allocate nothing.
class FftBuffer
{
public:
    FftBuffer() = default;
    explicit FftBuffer (std::size_t numFloats) { assign (numFloats); }
    ~FftBuffer();

    FftBuffer (FftBuffer&& other) noexcept;
    FftBuffer& operator= (FftBuffer&& other) noexcept;
    FftBuffer (const FftBuffer&) = delete;
    FftBuffer& operator= (const FftBuffer&) = delete;

    // Resizes to numFloats zeros (allocates only when the size changes).
    void assign (std::size_t numFloats);
    // Sets every float to 0 without resizing.
    void clear() noexcept;

    float* data() noexcept { return samples; }
    const float* data() const noexcept { return samples; }
    std::size_t size() const noexcept { return count; }
    float& operator[] (std::size_t index) noexcept { return samples[index]; }
    float operator[] (std::size_t index) const noexcept { return samples[index]; }

private:
    void release() noexcept;

    float* samples = nullptr;
    std::size_t count = 0;
};
