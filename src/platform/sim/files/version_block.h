// Version blocks as GetFileVersionInfoA hands them out and VerQueryValueA
// reads them. The layout is shaped like the Windows one with 8-bit keys and
// texts: each node is WORD wLength (the node with its children), WORD
// wValueLength (characters of a text value with its NUL, bytes of a binary
// one), WORD wType (1 text, 0 binary), the key and its NUL, padding to a
// multiple of 4 from the block's start, the value, padding, the children.
// The root "VS_VERSION_INFO" holds a VS_FIXEDFILEINFO; its children are
// "StringFileInfo" (one table per "llllcccc" with the texts) and
// "VarFileInfo" with "Translation" (WORD language, WORD code page pairs).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sim/files/station_files.h"

namespace Vurn::Platform::Sim {

// The block for a resource: its raw block when set, else one built from its
// translations and strings ("\StringFileInfo\<table>\<name>" keys; keys of
// another shape are left out). An empty text is stored with wValueLength 0,
// as resource compilers do.
std::vector<std::uint8_t> VersionBlockOf(const VersionResource& resource);

// The root node's length when block (size bytes) starts with a well-formed
// root node that fits in it; 0 otherwise.
std::size_t VersionBlockLength(const std::uint8_t* block, std::size_t size);

// Looks up a sub-block path ("\" or "" for the root) in the first size bytes
// of block, keys compared without regard to case. On success gives the
// value's offset in the block and its wValueLength.
bool FindVersionValue(const std::uint8_t* block, std::size_t size, const std::string& subBlock,
                      std::size_t* valueOffset, std::size_t* valueLength);

}  // namespace Vurn::Platform::Sim
