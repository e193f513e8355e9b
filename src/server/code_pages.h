// The upper halves of the Windows ANSI code pages the opener can show.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Vurn::Server {

struct CodePageTable {
  int page;
  std::uint16_t upper[128];  // bytes 0x80 to 0xFF; 0xFFFD where undefined
};

extern const CodePageTable kCodePageTables[];
extern const std::size_t kCodePageTableCount;

}  // namespace Vurn::Server
