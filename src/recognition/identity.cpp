// The identifiers of an opened report, judged against the placeholders.
#include "recognition/identity.h"

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <unordered_set>

#include "recognition/placeholder_data.h"

namespace Vurn::Recognition {
namespace {

// Indexed by the Identifier's numeric value: 0 and 1 are the keys, 2 to 8 the digests, 9 to 14
// host fields A to F, then "2", "35", "36" and "K". The order must match the enumeration.
// ValueDigest hashes these names, so changing one changes the index key of each value stored under
// it.
const char* const kNames[kIdentifierCount] = {"1", "28", "41", "42", "43", "44", "45", "46", "47", "A",
                                              "B", "C",  "D",  "E",  "F",  "2",  "35", "36", "K"};

constexpr const char* kEmptyChecksum = "FFFFFFFF";
// The mode text the station appends inside its digests.
constexpr std::string_view kDigestMode = "duz";

// The checksums that carry no identity: the empty text's and those of the
// placeholders; and, for the halves of the two-part digests, H(x + "duz")
// of each such checksum x (a placeholder disk serial inside field 42).
struct NoIdentitySets {
  std::unordered_set<std::string> checksums;
  std::unordered_set<std::string> halves;
};

// Built on the first call and kept for the life of the program; initialisation of a local static
// is thread-safe, and afterwards the sets are only read.
const NoIdentitySets& NoIdentity() {
  static const NoIdentitySets sets = [] {
    NoIdentitySets s;
    s.checksums.insert(kEmptyChecksum);
    for (const Placeholder& p : BuiltInPlaceholders()) s.checksums.insert(ChecksumHex(p.text));
    // Runs once checksums is complete, so the empty text's checksum gets its half too: the text
    // hashed for it is "FFFFFFFFduz".
    for (const std::string& c : s.checksums) s.halves.insert(ChecksumHex(c + std::string(kDigestMode)));
    return s;
  }();
  return sets;
}

// Lower-case digits are refused, because ChecksumHex writes upper case and the set lookups compare
// text exactly.
bool IsHex(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

// A digest field "PP" + body: identity unless every 8-digit part of the body
// says nothing.
bool DigestHasIdentity(const std::string& value) {
  // Two characters of prefix and one 8-digit part make 10. Anything shorter has no part to look up
  // and counts as identity unless it is empty.
  if (value.size() < 10) return !value.empty();
  const std::string_view body = std::string_view(value).substr(2);
  // A body of another shape can't be split into parts to look up, so it is taken as identity.
  if (!IsHex(body) || body.size() % 8 != 0) return true;
  for (std::size_t i = 0; i < body.size(); i += 8) {
    // One unlisted part is enough: an 18-character value has two parts and is without identity
    // only when both are in halves.
    if (!NoIdentity().halves.count(std::string(body.substr(i, 8)))) return true;
  }
  return false;
}

}  // namespace

std::string ChecksumHex(std::string_view bytes) {
  char text[9];
  // The cast to 32 unsigned bits makes a negative checksum print as its bit pattern, -1 as
  // FFFFFFFF, always 8 digits plus the terminator.
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(static_cast<std::uint32_t>(Server::SignedChecksum(bytes))));
  return std::string(text, 8);
}

// The seed lets calls be chained: Hash64("b", Hash64("a")) equals Hash64("ab"). Chained values
// therefore need a separator between them, or "ab" followed by "c" would hash like "a" followed by
// "bc".
std::uint64_t Hash64(std::string_view bytes, std::uint64_t seed) {
  std::uint64_t h = seed;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::int64_t ValueDigest(Identifier id, std::string_view value) {
  // The name in front keeps identifiers apart: the same text X under A and under B is hashed as
  // "A:X" and "B:X" and gets two different keys.
  std::string key = kNames[static_cast<std::size_t>(id)];
  key += ':';
  key.append(value);
  // FNV-1a alone keeps similar keys' digests close; a final mix spreads them
  // over the index.
  std::uint64_t h = Hash64(key);
  // Each of these three steps can be undone, so the mix adds no collisions to those of the hash.
  // The result is a store key: with other constants, values stored earlier would no longer be
  // found.
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return static_cast<std::int64_t>(h);
}

const char* IdentifierName(Identifier id) {
  const auto i = static_cast<std::size_t>(id);
  return i < kIdentifierCount ? kNames[i] : "?";
}

const char* OutcomeName(IdentifierOutcome outcome) {
  switch (outcome) {
    case IdentifierOutcome::kMatched: return "matched";
    case IdentifierOutcome::kChanged: return "changed";
    case IdentifierOutcome::kNoIdentity: return "no_identity";
    case IdentifierOutcome::kNew: return "new";
  }
  return "?";
}

// Has no default, so that a compiler can point out an identifier without a weight; a value outside
// the enumeration weighs 0.
double BaseWeight(const Parameters& p, Identifier id) {
  switch (id) {
    case Identifier::kStationKey: return p.weightStationKey;
    case Identifier::kNetworkKey: return p.weightNetworkKey;
    case Identifier::kDigest41: return p.weightDigest41;
    case Identifier::kDigest42: return p.weightDigest42;
    case Identifier::kDigest43: return p.weightDigest43;
    case Identifier::kDigest44: return p.weightDigest44;
    case Identifier::kDigest45: return p.weightDigest45;
    case Identifier::kDigest46: return p.weightDigest46;
    case Identifier::kDigest47: return p.weightDigest47;
    case Identifier::kCpuid: return p.weightCpuid;
    case Identifier::kDiskSerial: return p.weightDiskSerial;
    case Identifier::kUuid: return p.weightUuid;
    case Identifier::kBoard: return p.weightBoard;
    case Identifier::kVmKind: return p.weightVmKind;
    case Identifier::kFolderTime: return p.weightFolderTime;
    case Identifier::kLibraryVersion: return p.weightLibraryVersion;
    case Identifier::kWindowsVersion: return p.weightWindowsVersion;
    case Identifier::kBrowser: return p.weightBrowser;
    case Identifier::kHostPath: return p.weightHostPath;
  }
  return 0;
}

// One malformed line fails the whole text. Blank lines and lines starting with '#' are skipped but
// still counted, so the number in the error is the line's true position.
std::optional<std::vector<Placeholder>> ParsePlaceholders(std::string_view text, std::string* error) {
  std::vector<Placeholder> out;
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // The last line may lack its newline: substr then took all the rest, and emptying text ends
    // the loop.
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    const std::size_t tab = line.find('\t');
    // Both sides of the first tab must hold text. "abc" plus a tab has its tab at 3 and size 4, so
    // 3 + 1 >= 4 refuses it. Further tabs stay in the source.
    if (tab == std::string_view::npos || tab == 0 || tab + 1 >= line.size()) {
      if (error) *error = "line " + std::to_string(lineNumber) + ": needs TEXT, a tab and its source";
      return std::nullopt;
    }
    out.push_back({std::string(line.substr(0, tab)), std::string(line.substr(tab + 1))});
  }
  return out;
}

const std::vector<Placeholder>& BuiltInPlaceholders() {
  static const std::vector<Placeholder> list = [] {
    std::string error;
    auto parsed = ParsePlaceholders(kPlaceholderData, &error);
    return parsed ? *parsed : std::vector<Placeholder>();
  }();
  return list;
}

// First copies the fields into their slots, then judges each slot, then reads the counter, and
// last hashes the slots. The order matters: the judgement of one slot reads another, and both
// hashes need all the slots filled.
ReportIdentity IdentityOf(const Server::OpenedReport& report) {
  ReportIdentity r;
  // An absent field leaves its slot empty, and an empty slot never counts as identity below.
  auto field = [&](Identifier id, const char* key) {
    if (const std::string* v = report.Field(key)) r.values[static_cast<std::size_t>(id)] = *v;
  };
  auto host = [&](Identifier id, const char* key) {
    if (const std::string* v = report.HostField(key)) r.values[static_cast<std::size_t>(id)] = *v;
  };
  field(Identifier::kStationKey, "1");
  field(Identifier::kNetworkKey, "28");
  static const char* const kDigests[] = {"41", "42", "43", "44", "45", "46", "47"};
  // Slots are computed, not named: kDigests[3], "44", goes to slot 5. This holds only while the
  // seven digests stay consecutive from 2 in the enumeration, as the host fields must from 9.
  for (std::size_t i = 0; i < 7; ++i) field(static_cast<Identifier>(2 + i), kDigests[i]);
  static const char* const kHost[] = {"A", "B", "C", "D", "E", "F"};
  for (std::size_t i = 0; i < 6; ++i) host(static_cast<Identifier>(9 + i), kHost[i]);
  field(Identifier::kLibraryVersion, "2");
  field(Identifier::kWindowsVersion, "35");
  field(Identifier::kBrowser, "36");
  host(Identifier::kHostPath, "K");

  const NoIdentitySets& none = NoIdentity();
  for (std::size_t i = 0; i < kIdentifierCount; ++i) {
    const std::string& v = r.values[i];
    bool has = !v.empty();
    switch (static_cast<Identifier>(i)) {
      case Identifier::kNetworkKey: has = has && v != "0"; break;
      // This digest counts only when slot 0, the station key, has text as well.
      case Identifier::kDigest41: has = has && !r.values[0].empty(); break;
      case Identifier::kDigest42:
      case Identifier::kDigest43:
      case Identifier::kDigest44:
      case Identifier::kDigest45:
      case Identifier::kDigest46:
      case Identifier::kDigest47: has = has && DigestHasIdentity(v); break;
      case Identifier::kCpuid:
      // These two are compared with the empty text's checksum only; the placeholders' checksums
      // are looked up just for the three kinds that follow.
      case Identifier::kFolderTime: has = has && v != kEmptyChecksum; break;
      case Identifier::kDiskSerial:
      case Identifier::kUuid:
      case Identifier::kBoard: has = has && !none.checksums.count(v); break;
      default: break;
    }
    r.identity[i] = has;
  }
  if (const std::string* i = report.HostField("I")) {
    char* end = nullptr;
    const long long n = std::strtoll(i->c_str(), &end, 10);
    // The whole text must be a number in the signed 32-bit range: "12x" stops at x, and 4294967295
    // is refused while -1 passes. Empty text needs its own test because strtoll leaves end on its
    // terminator. A number too long for strtoll comes back as its limit and fails the range.
    if (!i->empty() && *end == '\0' && n >= INT32_MIN && n <= INT32_MAX) {
      r.hasCounter = true;
      r.counter = static_cast<std::int32_t>(n);
    }
  }
  if (const std::string* g = report.HostField("G")) r.stationTime = *g;
  // Covers the identifier values alone, so two reports with equal identifiers get the same machine
  // whatever their time or counter. The 0x1F before each value keeps slots apart: "ab" and ""
  // differ from "a" and "b".
  std::uint64_t m = Hash64("");
  for (const std::string& v : r.values) m = Hash64(v, Hash64(std::string_view("\x1f", 1), m));
  r.machine = m;
  // Unlike machine, this also covers the station's time and field 50, so it tells a repeated
  // report from a new one of the same machine. The counter is in neither hash. The 0x1E marks that
  // field 50 was there, even if empty.
  std::uint64_t h = Hash64(r.stationTime);
  if (const std::string* request = report.Field("50")) h = Hash64(*request, Hash64("\x1e", h));
  for (const std::string& v : r.values) {
    h = Hash64(std::string_view("\x1f", 1), h);
    h = Hash64(v, h);
  }
  r.content = h;
  return r;
}

// Writes a sign, the length, ':' and the value for each slot, as in "+3:abc-0:". The length makes
// escaping needless, so a value may itself contain ':', '+' or digits.
std::string PackValues(const std::string (&values)[kIdentifierCount], const bool (&identity)[kIdentifierCount]) {
  std::string out;
  for (std::size_t i = 0; i < kIdentifierCount; ++i) {
    out += identity[i] ? '+' : '-';
    out += std::to_string(values[i].size());
    out += ':';
    out += values[i];
  }
  return out;
}

// Accepts exactly what PackValues writes for the same number of slots. On false, earlier slots may
// already be overwritten, so the caller must not use either array.
bool UnpackValues(std::string_view packed, std::string (&values)[kIdentifierCount], bool (&identity)[kIdentifierCount]) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < kIdentifierCount; ++i) {
    if (pos >= packed.size() || (packed[pos] != '+' && packed[pos] != '-')) return false;
    identity[i] = packed[pos++] == '+';
    std::size_t len = 0;
    bool digits = false;
    while (pos < packed.size() && packed[pos] >= '0' && packed[pos] <= '9') {
      len = len * 10 + static_cast<std::size_t>(packed[pos++] - '0');
      digits = true;
      // Tested at each digit, so len stays no larger than the text and the multiplication by ten
      // can't overflow on a long run of digits.
      if (len > packed.size()) return false;
    }
    // The position is tested before the subtraction, which would wrap around if pos were at the
    // end.
    if (!digits || pos >= packed.size() || packed[pos] != ':' || packed.size() - pos - 1 < len) return false;
    values[i].assign(packed.substr(pos + 1, len));
    pos += 1 + len;
  }
  // Left-over text means it was packed with other slots, so it is refused.
  return pos == packed.size();
}

}  // namespace Vurn::Recognition
