// Header fields of a response head, as the simulated WinINet answers them.

#include "platform/sim/inet/http_response_head.h"

namespace Vurn::Platform::Sim {
namespace {

bool Blank(char c) { return c == ' ' || c == '\t'; }

std::string Trimmed(const std::string& text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && Blank(text[first])) ++first;
  while (last > first && Blank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

}  // namespace

// Lines may end in CRLF or a bare line feed, and a repeated field name yields one entry per line,
// in the order received.
HeaderFields ParseResponseHead(const std::string& head) {
  HeaderFields fields;
  std::size_t start = head.find('\n');  // the status line holds no field
  // `start` rests on the line feed before the next line, so a head without one yields no fields; a
  // last line without one sets `start` to npos and ends the loop.
  while (start != std::string::npos && start < head.size()) {
    ++start;
    const std::size_t end = head.find('\n', start);
    std::string line = head.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t colon = line.find(':');
    // Only the first colon splits, so "Date: 08:49:37" keeps "08:49:37" whole.
    if (colon != std::string::npos && colon > 0) {
      fields.emplace_back(line.substr(0, colon), Trimmed(line.substr(colon + 1)));
    }
    start = end;
  }
  return fields;
}

}  // namespace Vurn::Platform::Sim
