#pragma once

#include <cstddef>

// Read-only data files linked into the plug-in binary (the HRTF data sets and the
// editor's fonts), looked up by file name.
// Any thread may call get: the data is immutable and lives as long as the library is loaded.
namespace EmbeddedResources
{
struct Resource
{
    const unsigned char* data = nullptr;
    std::size_t size = 0;
};

// The bytes of the embedded file with this name (for example "hutubs_pp2.sofa"). An unknown name,
// or a file that was absent when the library was built, gives a null pointer and size 0.
Resource get (const char* fileName);
} // namespace EmbeddedResources
