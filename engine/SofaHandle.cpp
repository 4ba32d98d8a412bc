#include "engine/SofaHandle.h"

#include <mysofa.h>

#include <limits>

SofaHandle::~SofaHandle()
{
    close();
}

bool SofaHandle::open (const void* data, std::size_t size, double sampleRate)
{
    close();

    if (data == nullptr || size == 0 || size > (std::size_t) std::numeric_limits<long>::max())
        return false;

    int length = 0;
    int error = 0;
    auto* handle = mysofa_open_data (static_cast<const char*> (data), (long) size, (float) sampleRate, &length, &error);

    if (handle == nullptr || error != MYSOFA_OK || length < 1)
    {
        if (handle != nullptr)
            mysofa_close (handle);
        return false;
    }

    easy = handle;
    filterLength = length;
    measurementCount = (int) handle->hrtf->M;
    loaded = true;
    return true;
}

void SofaHandle::close()
{
    if (easy != nullptr)
        mysofa_close (easy);

    easy = nullptr;
    filterLength = 0;
    measurementCount = 0;
    loaded = false;
}

bool SofaHandle::fetch (float x, float y, float z, float* left, float* right, float& delayLeft, float& delayRight) const
{
    if (easy == nullptr)
        return false;

    mysofa_getfilter_float (easy, x, y, z, left, right, &delayLeft, &delayRight);
    return true;
}
