// The settings file as a server reads it. A server needs four settings; the
// others belong to the station's build and are only checked when present, so
// a server's file need not hold the station's secrets.
#include <cstdint>
#include <map>
#include <string>

#include "server/quoted_text.h"
#include "vurn_report_opener.h"

namespace Vurn::Server {
namespace {

std::string_view Trim(std::string_view s) {
  const char* const kBlanks = " \t\r\n\f\v";
  const std::size_t b = s.find_first_not_of(kBlanks);
  if (b == std::string_view::npos) return std::string_view();
  return s.substr(b, s.find_last_not_of(kBlanks) - b + 1);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The hex digits in written order, two to a byte.
bool HexBytes(std::string_view v, std::size_t bytes, std::string* out) {
  // Four bytes need exactly eight characters, so an odd or short value is refused before any digit
  // is read.
  if (v.size() != 2 * bytes) return false;
  out->clear();
  for (std::size_t i = 0; i < bytes; ++i) {
    const int hi = HexDigit(v[2 * i]), lo = HexDigit(v[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    // "9f" gives 9 * 16 + 15 = 159, the byte 0x9F. On a later bad digit the bytes already written
    // stay in *out, so only a true result may be used.
    out->push_back(static_cast<char>(hi * 16 + lo));
  }
  return true;
}

enum class Shape { kHex, kText, kPairText, kDecimal32, kHex32 };

// A row feeds both the check in InShape and the wording in ShapeText, so the two have to change
// together. size is 0 where the shape alone fixes the length.
struct Setting {
  const char* name;
  Shape shape;
  std::size_t size;  // bytes for kHex, characters for the texts
  bool server;       // needed to open a report
};

// The DNA password and the envelope key suffix travel inside pair texts
// ("key=value|"), so they cannot hold the characters that cut such a text.
const Setting kSettings[] = {
    {"seal_marker", Shape::kHex, 4, true},
    {"seal_iv", Shape::kHex, 8, true},
    {"envelope_key_suffix", Shape::kPairText, 7, false},
    {"dna_password", Shape::kPairText, 11, false},
    {"report_key", Shape::kText, 7, true},
    {"host_key", Shape::kText, 4, true},
    {"registry_cache_key", Shape::kText, 13, false},
    {"memory_cache_key", Shape::kDecimal32, 0, false},
    {"station_mixing_constant", Shape::kHex32, 0, false},
};

std::string ShapeText(const Setting& s) {
  switch (s.shape) {
    case Shape::kHex: return std::to_string(2 * s.size) + " hex digits";
    case Shape::kText: return std::to_string(s.size) + " printable ASCII characters";
    case Shape::kPairText: return std::to_string(s.size) + " printable ASCII characters other than | = ;";
    case Shape::kDecimal32: return "a 32-bit unsigned decimal number";
    case Shape::kHex32: return "0x followed by 8 hex digits";
  }
  return "";
}

// On success bytes holds the decoded value, except for kDecimal32, which is only checked and
// leaves it empty.
bool InShape(const Setting& s, std::string_view v, std::string* bytes) {
  switch (s.shape) {
    case Shape::kHex:
      return HexBytes(v, s.size, bytes);
    case Shape::kText:
    case Shape::kPairText:
      if (v.size() != s.size) return false;
      for (char c : v) {
        if (c < ' ' || c > '~') return false;
        if (s.shape == Shape::kPairText && (c == '|' || c == '=' || c == ';')) return false;
      }
      bytes->assign(v.data(), v.size());
      return true;
    case Shape::kDecimal32: {
      // Ten digits at most keep n below 10000000000, far inside 64 bits, so the range test after
      // the loop is exact: 4294967295 passes and 4294967296 does not.
      if (v.empty() || v.size() > 10) return false;
      std::uint64_t n = 0;
      for (char c : v) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<unsigned>(c - '0');
      }
      return n <= 0xFFFFFFFFull;
    }
    case Shape::kHex32:
      // The length test comes first and guards the indexing; the x must be lower case, while the
      // hex digits may be either.
      return v.size() == 10 && v[0] == '0' && v[1] == 'x' && HexBytes(v.substr(2), 4, bytes);
  }
  return false;
}

}  // namespace

// Reads all lines into a map first and checks them against kSettings second, so a missing or
// misshapen setting is reported in table order, not in file order. *error is written only on
// failure.
std::optional<ServerSettings> ParseServerSettings(std::string_view text, std::string* error) {
  std::string scratch;
  if (error == nullptr) error = &scratch;
  std::map<std::string, std::string, std::less<>> values;
  std::size_t lineNo = 0, pos = 0;
  // The <= lets the empty text after a final newline run as one more blank line; pos then becomes
  // size + 1 and ends the loop.
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trim(text.substr(pos, end - pos));
    ++lineNo;
    pos = end + 1;
    if (line.empty() || line[0] == '#') continue;
    // Only the first '=' splits the line, so "report_key=ab=cdef" gives the seven characters
    // "ab=cdef", which kText accepts.
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      *error = "line " + std::to_string(lineNo) + " has no '='";
      return std::nullopt;
    }
    const std::string name(Trim(line.substr(0, eq)));
    bool known = false;
    for (const Setting& s : kSettings) known = known || name == s.name;
    if (!known) {
      // The name, never what follows the '='.
      *error = "unknown setting '" + QuotedText(std::string_view(name).substr(0, 40)) + "'";
      return std::nullopt;
    }
    // A repeated name replaces the earlier value, and only the last one is checked below.
    values[name] = std::string(Trim(line.substr(eq + 1)));
  }

  ServerSettings out;
  for (const Setting& s : kSettings) {
    const auto it = values.find(s.name);
    if (it == values.end()) {
      // An absent optional setting is skipped, but one that is present still has to pass InShape.
      if (!s.server) continue;
      *error = std::string("setting '") + s.name + "' is missing";
      return std::nullopt;
    }
    std::string bytes;
    if (!InShape(s, it->second, &bytes)) {
      *error = std::string("setting '") + s.name + "' must be " + ShapeText(s);
      return std::nullopt;
    }
    // The other five settings are checked and then dropped, so they never reach ServerSettings.
    const std::string name = s.name;
    if (name == "seal_marker") out.sealMarker = bytes;
    if (name == "seal_iv") out.sealIv = bytes;
    if (name == "report_key") out.reportKey = bytes;
    if (name == "host_key") out.hostKey = bytes;
  }
  return out;
}

}  // namespace Vurn::Server
