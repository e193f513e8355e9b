/*
 * Orders adapter records by descending address text, through one case-blind comparison that is
 * also exported by itself.
 */
#include "hardware/network/adapter_record.h"

#include <algorithm>

namespace QV::Hardware {
namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool MacTextGreater(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(LowerAscii(*a));
    unsigned char y = static_cast<unsigned char>(LowerAscii(*b));
    // The first difference decides: "0A" beats "09" because 'a' is 97 and '9' is 57.
    if (x != y) return x > y;
    // Equal texts give false, as std::sort requires.
    if (x == 0) return false;
  }
}

void SortAdapterRecords(std::vector<AdapterRecord>& records) {
  std::sort(records.begin(), records.end(),
            [](const AdapterRecord& a, const AdapterRecord& b) { return MacTextGreater(a.macText, b.macText); });
}

}  // namespace QV::Hardware
