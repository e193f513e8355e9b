// Reading and writing the recogniser's parameters, one "name = value" a line.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

#include "vurn_recognition.h"

namespace Vurn::Recognition {
namespace {

// Exactly one of the two pointers is set, and which one decides how the value is parsed,
// range-checked and printed.
struct Member {
  const char* name;
  double Parameters::*real;
  std::uint32_t Parameters::*count;
};

// The member's own name becomes the text's key, so renaming a member in Parameters makes texts
// with the old name fail as unknown.
#define VURN_REAL(m) Member{#m, &Parameters::m, nullptr}
#define VURN_COUNT(m) Member{#m, nullptr, &Parameters::m}
// Both reading and writing go through this table: a parameter missing here is refused on input and
// left out of the output. The order here is the order of the written lines.
const Member kMembers[] = {
    VURN_REAL(weightStationKey),     VURN_REAL(weightNetworkKey),     VURN_REAL(weightDigest41),
    VURN_REAL(weightDigest42),       VURN_REAL(weightDigest43),       VURN_REAL(weightDigest44),
    VURN_REAL(weightDigest45),       VURN_REAL(weightDigest46),       VURN_REAL(weightDigest47),
    VURN_REAL(weightCpuid),          VURN_REAL(weightDiskSerial),     VURN_REAL(weightUuid),
    VURN_REAL(weightBoard),          VURN_REAL(weightVmKind),         VURN_REAL(weightFolderTime),
    VURN_REAL(weightLibraryVersion), VURN_REAL(weightWindowsVersion), VURN_REAL(weightBrowser),
    VURN_REAL(weightHostPath),       VURN_REAL(sharedHalfWeight),     VURN_COUNT(candidateValueLimit),
    VURN_COUNT(maxCandidates),       VURN_REAL(matchScore),           VURN_REAL(matchFraction),
    VURN_REAL(matchMargin),          VURN_COUNT(freshCounterOnHardware), VURN_REAL(uncertainScore),       VURN_REAL(uncertainFraction),       VURN_REAL(counterNextWeight),
    VURN_COUNT(counterWindow),       VURN_COUNT(restartWindow),       VURN_COUNT(restartBelow),
    VURN_COUNT(maxBranches),         VURN_COUNT(sentGapLimit),
};
#undef VURN_REAL
#undef VURN_COUNT

// Also drops '\r', so lines ending in CR LF read the same as those ending in LF.
std::string Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return std::string(s.substr(b, e - b));
}

}  // namespace

// Starts from the defaults of Parameters, so the text need name only what differs. A name given
// twice keeps its last value. The first bad line ends the reading with nothing returned, never a
// half-filled set.
std::optional<Parameters> ParseParameters(std::string_view text, std::string* error) {
  Parameters p;
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    const std::string line = Trim(text.substr(0, nl));
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    ++lineNumber;
    if (line.empty() || line[0] == '#') continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) {
      if (error) *error = "line " + std::to_string(lineNumber) + ": no '='";
      return std::nullopt;
    }
    const std::string name = Trim(std::string_view(line).substr(0, eq));
    const std::string value = Trim(std::string_view(line).substr(eq + 1));
    const Member* member = nullptr;
    for (const Member& m : kMembers) {
      if (name == m.name) member = &m;
    }
    if (!member) {
      if (error) *error = "line " + std::to_string(lineNumber) + ": unknown parameter '" + name.substr(0, 40) + "'";
      return std::nullopt;
    }
    char* end = nullptr;
    // strtod and strtoull set errno on failure but don't clear it on success; without the reset an
    // earlier error would refuse a good value.
    errno = 0;
    if (member->real) {
      const double v = std::strtod(value.c_str(), &end);
      // strtod also accepts "nan" and "inf", and NaN would pass the test v < 0, hence isfinite.
      // Text left after the number, as in "0.5x", is refused too.
      if (value.empty() || *end != '\0' || errno != 0 || !std::isfinite(v) || v < 0) {
        if (error) *error = "line " + std::to_string(lineNumber) + ": " + name + " needs a number of at least 0";
        return std::nullopt;
      }
      p.*(member->real) = v;
    } else {
      const unsigned long long v = std::strtoull(value.c_str(), &end, 10);
      // strtoull takes "-1" and wraps it to a huge number, so the sign is tested on the text. The
      // limit 4294967295 is checked before the value is narrowed to 32 bits.
      if (value.empty() || value[0] == '-' || *end != '\0' || errno != 0 || v > 0xFFFFFFFFull) {
        if (error) *error = "line " + std::to_string(lineNumber) + ": " + name + " needs a whole number";
        return std::nullopt;
      }
      p.*(member->count) = static_cast<std::uint32_t>(v);
    }
  }
  // Tested after the last line because the lines may come in any order and a later one can replace
  // an earlier value.
  if (p.sharedHalfWeight <= 0 || p.maxCandidates == 0 || p.maxBranches == 0) {
    if (error) *error = "sharedHalfWeight, maxCandidates and maxBranches must be above 0";
    return std::nullopt;
  }
  return p;
}

std::string ParametersText(const Parameters& p) {
  std::ostringstream out;
  // 17 significant digits bring a double back exactly: 0.1 is written as 0.10000000000000001,
  // which ParseParameters reads as the same value.
  out.precision(17);
  for (const Member& m : kMembers) {
    out << m.name << " = ";
    if (m.real) {
      out << p.*(m.real);
    } else {
      out << p.*(m.count);
    }
    out << '\n';
  }
  return out.str();
}

}  // namespace Vurn::Recognition
