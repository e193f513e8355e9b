// Bytes as a JSON string.
#include "server/json_string.h"

#include <array>

namespace Vurn::Server {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Bytes that stand in a JSON string as they are.
constexpr std::array<bool, 256> BuildPlain() {
  std::array<bool, 256> plain{};
  // 0x7F counts as plain too, since JSON demands escapes only below 0x20 and for the quote and
  // backslash. Bytes from 0x80 up stay false and take the decoding branch.
  for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
  return plain;
}
constexpr std::array<bool, 256> kPlain = BuildPlain();

}  // namespace

void AppendUtf8(std::uint32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    // Sixteen bits split as 4, 6 and 6: U+20AC gives E2, 82, AC.
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

const CodePageTable* FindCodePageTable(int codePage) {
  for (std::size_t i = 0; i < kCodePageTableCount; ++i) {
    if (kCodePageTables[i].page == codePage) return &kCodePageTables[i];
  }
  return nullptr;
}

void AppendJsonString(std::string_view bytes, const CodePageTable* highBytes, std::string* out) {
  out->push_back('"');
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Runs of plain text in one piece: most texts are nothing else.
    std::size_t run = i;
    while (run < bytes.size() && kPlain[static_cast<unsigned char>(bytes[run])]) ++run;
    // The run is empty when two special bytes stand side by side; the append then adds nothing.
    out->append(bytes.data() + i, run - i);
    if (run == bytes.size()) break;
    const unsigned char c = static_cast<unsigned char>(bytes[run]);
    if (c >= 0x80) {
      if (highBytes != nullptr) {
        // The table starts at byte 0x80, so 0x80 reads entry 0 and 0xFF entry 127. An undefined
        // byte comes out as U+FFFD.
        AppendUtf8(highBytes->upper[c - 0x80], out);
      } else {
        out->push_back('?');
      }
    } else if (c == '"' || c == '\\') {
      out->push_back('\\');
      out->push_back(static_cast<char>(c));
    } else {
      out->append("\\u00");
      out->push_back(kHex[c >> 4]);
      out->push_back(kHex[c & 15]);
    }
    i = run + 1;
  }
  out->push_back('"');
}

}  // namespace Vurn::Server
