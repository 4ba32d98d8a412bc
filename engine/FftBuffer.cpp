/*
 * Keeps an aligned heap block and its float count in step: a null pointer with 0, or a block with
 * its size. Assign and move assignment free the old block through release() before taking another.
 */
#include "engine/FftBuffer.h"

#include "engine/RealFft.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

FftBuffer::~FftBuffer()
{
    release();
}

FftBuffer::FftBuffer (FftBuffer&& other) noexcept
    : samples (std::exchange (other.samples, nullptr)), count (std::exchange (other.count, 0))
{
}

FftBuffer& FftBuffer::operator= (FftBuffer&& other) noexcept
{
    if (this != &other)
    {
        release();
        samples = std::exchange (other.samples, nullptr);
        count = std::exchange (other.count, 0);
    }
    return *this;
}

void FftBuffer::assign (std::size_t numFloats)
{
    if (numFloats != count)
    {
        release();
        if (numFloats > 0)
        {
            // aligned_alloc wants a multiple of the alignment.
            constexpr auto alignment = (std::size_t) RealFft::bufferAlignment;
            // Rounds up to whole alignment units: were the alignment 64, 100 floats would take 400
            // bytes and get 448.
            const auto bytes = (numFloats * sizeof (float) + alignment - 1) / alignment * alignment;
            samples = static_cast<float*> (std::aligned_alloc (alignment, bytes));
            if (samples == nullptr)
                throw std::bad_alloc();
            // Set only after the allocation succeeds, so a throw leaves the buffer empty.
            count = numFloats;
        }
    }
    clear();
}

void FftBuffer::clear() noexcept
{
    std::fill (samples, samples + count, 0.0f);
}

void FftBuffer::release() noexcept
{
    std::free (samples);
    samples = nullptr;
    count = 0;
}
