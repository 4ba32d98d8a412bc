#pragma once

#include <cstddef>

// Vets the XML text of a plug-in state before the framework's XML parser sees it. That parser
// loops without end on some malformed markup, expands entities without a bound and recurses once
// per nesting level, so a damaged or hostile project chunk could freeze or crash the host. The
// text is read first by expat, which is strict and bounded; only what a state can hold passes.
namespace StateTextCheck
{
// A saved state is a root with one flat child per parameter and well under 20 kB; these leave
// room for unknown properties and children that a later version may add.
constexpr std::size_t maxTextBytes = 256 * 1024;
constexpr int maxElementDepth = 8;

// True when the bytes are one well-formed UTF-8 XML document without a document type or entity
// declaration, no element deeper than maxElementDepth and at most maxTextBytes long.
bool isAcceptable (const char* text, std::size_t numBytes);
} // namespace StateTextCheck
