/*
 * Builds a table of names and byte ranges by including one list under two definitions of the same
 * macro, first to declare the symbols and then to fill the table, so that both stay in step. A
 * lookup scans the table by name.
 */
#include "resources/EmbeddedResources.h"

#include <cstring>

// Every resource is a pair of symbols around its bytes, emitted by the generated assembly.
#define MORVANE_EMBEDDED_RESOURCE(id, fileName)                       \
    extern "C" const unsigned char morvane_resource_##id##_begin[]; \
    extern "C" const unsigned char morvane_resource_##id##_end[];
#include "EmbeddedResourceList.inc"
#undef MORVANE_EMBEDDED_RESOURCE

namespace
{
struct Entry
{
    const char* fileName;
    const unsigned char* begin;
    const unsigned char* end;
};

#define MORVANE_EMBEDDED_RESOURCE(id, fileName) { fileName, morvane_resource_##id##_begin, morvane_resource_##id##_end },
const Entry entries[] = {
#include "EmbeddedResourceList.inc"
};
#undef MORVANE_EMBEDDED_RESOURCE
} // namespace

namespace EmbeddedResources
{
Resource get (const char* fileName)
{
    // strcmp must not be given a null pointer.
    if (fileName == nullptr)
        return {};

    for (const auto& entry : entries)
    {
        if (std::strcmp (entry.fileName, fileName) != 0)
            continue;

        const auto size = static_cast<std::size_t> (entry.end - entry.begin);
        // Equal begin and end symbols give 0 bytes, answered like an unknown name.
        if (size == 0)
            return {};

        return { entry.begin, size };
    }

    return {};
}
} // namespace EmbeddedResources
