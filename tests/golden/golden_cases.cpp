/*
 * Runs the library's exports on simulated stations as a JSON manifest describes, and checks the
 * reports against stored records or writes a new set. LoadManifest validates the cases and throws
 * at the first problem, so MakeReport can index the arguments by position. MakeReport fixes
 * station, clock, time zone and counter before it calls the export. CompareAll and WriteAll both
 * pass the result through Record, which keeps stored and fresh records in one form, and
 * ReadReportsFile splits the lines that WriteAll builds.
 */
#include "golden_cases.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "../../include/vurnmsb.h"
#include "options/vurn_option.h"
#include "platform/sim/station.h"
#include "sim/fixed_clock.h"
#include "sim/station_fixture.h"

namespace Sim = Vurn::Platform::Sim;

namespace Golden {
namespace {

using nlohmann::json;

// Being noreturn lets ParseArgument end in a call to this without a return value after it.
[[noreturn]] void Refuse(const std::string& where, const std::string& why) {
  throw std::runtime_error("golden manifest: " + where + ": " + why);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("golden: cannot read " + path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The largest size_t marks an unknown operation, which ParseCase must test before it compares
// counts. The counts must match the positions MakeReport reads.
std::size_t ArgumentCount(const std::string& operation) {
  if (operation == "IdentificaEstacao") return 0;
  if (operation == "PegaSolicitacao") return 5;
  if (operation == "PegaConfirmacao") return 3;
  return static_cast<std::size_t>(-1);
}

// "2009-03-05T07:04:09Z", always UTC.
std::time_t ParseClock(const std::string& where, const std::string& text) {
  std::tm t{};
  char zulu = 0;
  int used = 0;
  // %n is not counted in sscanf's result, so a full match gives 7. It stores the characters
  // consumed, 20 for the form above, and comparing that with the size refuses trailing text.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%n", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour,
                  &t.tm_min, &t.tm_sec, &zulu, &used) != 7 ||
      zulu != 'Z' || static_cast<std::size_t>(used) != text.size()) {
    Refuse(where, "clock is not of the form YYYY-MM-DDTHH:MM:SSZ: " + text);
  }
  // tm counts years from 1900 and months from 0, so 2009-03 becomes 109 and 2. timegm reads the
  // fields as UTC, whatever zone the machine is in.
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  return timegm(&t);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A caller's text: null, printable ASCII as it stands, {"hex": "41 E7"} for
// any other byte, or {"repeat": "a", "count": 1048576}. A NUL byte cannot
// pass a C string and is refused.
std::optional<std::string> ParseArgument(const std::string& where, const json& j) {
  if (j.is_null()) return std::nullopt;
  if (j.is_string()) {
    const std::string text = j.get<std::string>();
    for (char c : text) {
      // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it is
      // unsigned they fail the second.
      if (c < 0x20 || c > 0x7E) Refuse(where, "a plain argument holds only printable ASCII; write other bytes as hex");
    }
    return text;
  }
  if (j.is_object() && j.size() == 1 && j.contains("hex") && j.at("hex").is_string()) {
    std::string digits = j.at("hex").get<std::string>();
    // Blanks only group digits: "41 E7" becomes "41E7" and gives the two bytes 0x41 and 0xE7 (14 *
    // 16 + 7 = 231).
    digits.erase(std::remove(digits.begin(), digits.end(), ' '), digits.end());
    if (digits.size() % 2 != 0) Refuse(where, "hex argument has an odd number of digits");
    std::string bytes;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
      const int high = HexDigit(digits[i]);
      const int low = HexDigit(digits[i + 1]);
      if (high < 0 || low < 0) Refuse(where, "hex argument holds a character that is not a hex digit");
      if (high == 0 && low == 0) Refuse(where, "an argument cannot hold a NUL byte");
      bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
  }
  if (j.is_object() && j.size() == 2 && j.contains("repeat") && j.contains("count") && j.at("repeat").is_string() &&
      j.at("count").is_number_unsigned()) {
    const std::string unit = j.at("repeat").get<std::string>();
    // The unit is passed back in as a JSON string, so the plain-text check above throws for
    // anything but printable ASCII.
    if (unit.empty() || ParseArgument(where, unit) != unit) Refuse(where, "repeat takes printable ASCII");
    std::string text;
    const auto count = j.at("count").get<std::size_t>();
    text.reserve(unit.size() * count);
    for (std::size_t i = 0; i < count; ++i) text += unit;
    return text;
  }
  Refuse(where, "an argument is null, a string, {\"hex\": ...} or {\"repeat\": ..., \"count\": ...}");
}

Case ParseCase(const json& j) {
  if (!j.is_object() || !j.contains("name") || !j.at("name").is_string()) Refuse("a case", "has no name");
  Case c;
  c.name = j.at("name").get<std::string>();
  const std::string where = "case " + c.name;
  // The name is the first word of a line in the reports file: a blank would split it in the wrong
  // place, and a leading # would turn the line into a comment.
  if (c.name.empty() || c.name.find_first_of(" \t\r\n#") != std::string::npos) Refuse(where, "name holds a blank or #");
  static const std::set<std::string> kKeys = {"name", "station", "operation", "arguments", "clock", "zone", "counter"};
  for (auto it = j.begin(); it != j.end(); ++it) {
    // Refusing unknown fields keeps a misspelt optional one, such as counter, from being silently
    // ignored.
    if (kKeys.count(it.key()) == 0) Refuse(where, "unknown field " + it.key());
  }
  for (const char* key : {"station", "operation", "clock", "zone"}) {
    if (!j.contains(key) || !j.at(key).is_string()) Refuse(where, std::string(key) + " is missing or not a string");
  }
  c.station = j.at("station").get<std::string>();
  c.operation = j.at("operation").get<std::string>();
  const std::size_t count = ArgumentCount(c.operation);
  if (count == static_cast<std::size_t>(-1)) Refuse(where, "unknown operation " + c.operation);
  // A missing list counts as empty, which passes only for the operation that takes no arguments.
  const json arguments = j.value("arguments", json::array());
  if (!arguments.is_array() || arguments.size() != count) {
    Refuse(where, c.operation + " takes " + std::to_string(count) + " arguments");
  }
  for (const json& a : arguments) c.arguments.push_back(ParseArgument(where, a));
  c.clock = ParseClock(where, j.at("clock").get<std::string>());
  c.zone = j.at("zone").get<std::string>();
  if (j.contains("counter")) {
    // Read as 64 bits before narrowing, so 4294967296 is refused instead of wrapping to 0.
    if (!j.at("counter").is_number_unsigned() || j.at("counter").get<std::uint64_t>() > 0xFFFFFFFFull) {
      Refuse(where, "counter is a number from 0 to 4294967295");
    }
    c.counter = j.at("counter").get<std::uint32_t>();
  }
  return c;
}

// Any name but "default" is a profile path relative to sourceDir.
std::shared_ptr<Sim::Station> MakeStation(const std::string& station, const std::string& sourceDir) {
  if (station == "default") return Sim::MakeDefaultStation();
  return Sim::LoadStationProfileFile(sourceDir + "/" + station);
}

// Keeps a null argument distinct from an empty one. The pointer is valid only while the optional
// lives unchanged.
const char* Pointer(const std::optional<std::string>& a) { return a ? a->c_str() : nullptr; }

std::string Sha256Hex(const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("golden: SHA-256 failed");
  }
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < size; ++i) {
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 0xF];
  }
  return text;
}

// Where two records part, in words a reviewer can act on.
std::string Describe(const std::string& expected, const std::string& actual) {
  const std::string text = "text ";
  // When either record is a hash there is no text to compare, so both are shown, the new one cut
  // to 200 characters.
  if (expected.compare(0, text.size(), text) != 0 || actual.compare(0, text.size(), text) != 0) {
    return "was [" + expected + "], now [" + actual.substr(0, 200) + "]";
  }
  const std::string a = expected.substr(text.size());
  const std::string b = actual.substr(text.size());
  // Stops at the end of the shorter text, so a report that only grew from 10 to 12 bytes is said
  // to change from byte 10.
  const auto split = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  return "report changed from byte " + std::to_string(split.first - a.begin()) + " (was " +
         std::to_string(a.size()) + " bytes, now " + std::to_string(b.size()) + ")";
}

}  // namespace

std::vector<Case> LoadManifest(const std::string& path) {
  json manifest;
  try {
    manifest = json::parse(ReadFile(path));
  } catch (const json::exception& e) {
    throw std::runtime_error("golden manifest: " + path + ": " + e.what());
  }
  if (!manifest.is_object() || !manifest.contains("cases") || !manifest.at("cases").is_array()) {
    Refuse(path, "has no list of cases");
  }
  std::vector<Case> cases;
  std::set<std::string> names;
  for (const json& j : manifest.at("cases")) {
    cases.push_back(ParseCase(j));
    // Records are keyed by name, so two cases of one name could not be told apart.
    if (!names.insert(cases.back().name).second) Refuse("case " + cases.back().name, "named twice");
  }
  return cases;
}

std::string MakeReport(const Case& c, const std::string& sourceDir) {
  // Station, clock and zone stay in force until the function returns, by which time the report has
  // been copied into a string.
  StationTest station(MakeStation(c.station, sourceDir));
  FixedClock clock(c.clock);
  FixedTimeZone zone(c.zone.c_str());
  if (c.counter) {
    // Written by the library's own store, where it keeps the counter; what
    // the store learnt of the station on the way is forgotten again.
    Vurn::Options::OptionStore()->Set("SequentialNumber", std::to_string(*c.counter));
    StationTest::Forget();
  }
  const auto& a = c.arguments;
  const char* report = nullptr;
  if (c.operation == "IdentificaEstacao") {
    report = IdentificaEstacao();
  } else if (c.operation == "PegaSolicitacao") {
    report = PegaSolicitacao(Pointer(a.at(0)), Pointer(a.at(1)), Pointer(a.at(2)), Pointer(a.at(3)), Pointer(a.at(4)));
  } else if (c.operation == "PegaConfirmacao") {
    report = PegaConfirmacao(Pointer(a.at(0)), Pointer(a.at(1)), Pointer(a.at(2)));
  } else {
    throw std::runtime_error("golden: unknown operation " + c.operation);
  }
  // A null report gets a text of its own, so that it differs from an empty one.
  return report != nullptr ? std::string(report) : std::string("<null>");
}

// A report of exactly kLongestStoredText bytes is still kept as text; a longer one is kept as its
// hash and length.
std::string Record(const std::string& report) {
  if (report.size() > kLongestStoredText) return "sha256 " + Sha256Hex(report) + " " + std::to_string(report.size());
  return "text " + report;
}

std::map<std::string, std::string> ReadReportsFile(const std::string& path) {
  std::istringstream in(ReadFile(path));
  std::map<std::string, std::string> records;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    // Only the first blank separates, so "a text b c" gives the name "a" and the record "text b
    // c".
    const std::size_t space = line.find(' ');
    if (space == std::string::npos || space == 0) {
      throw std::runtime_error("golden: " + path + ":" + std::to_string(number) + ": not NAME RECORD");
    }
    if (!records.emplace(line.substr(0, space), line.substr(space + 1)).second) {
      throw std::runtime_error("golden: " + path + ":" + std::to_string(number) + ": case recorded twice");
    }
  }
  return records;
}

std::vector<Difference> CompareAll(const std::vector<Case>& cases, const std::map<std::string, std::string>& records,
                                   const std::string& sourceDir) {
  std::vector<Difference> differences;
  std::set<std::string> made;
  // Runs the cases in the opposite order to WriteAll, so a report that depends on which cases ran
  // before it in the process can show up as a difference.
  for (auto c = cases.rbegin(); c != cases.rend(); ++c) {
    made.insert(c->name);
    const auto it = records.find(c->name);
    if (it == records.end()) {
      differences.push_back({c->name, "has no record in the reports file"});
      continue;
    }
    const std::string record = Record(MakeReport(*c, sourceDir));
    if (record != it->second) differences.push_back({c->name, Describe(it->second, record)});
  }
  // Puts the differences back in manifest order; records without a case follow, sorted by name as
  // the map holds them.
  std::reverse(differences.begin(), differences.end());
  for (const auto& r : records) {
    if (made.count(r.first) == 0) differences.push_back({r.first, "is recorded but not in the manifest"});
  }
  return differences;
}

std::string WriteAll(const std::vector<Case>& cases, const std::string& sourceDir) {
  // The heading lines must start with #, which ReadReportsFile skips.
  std::string text =
      "# Golden reports, made by vurn_golden --write from the manifest. They change\n"
      "# only with a reason written in the commit (see tests/golden/README.md).\n";
  for (const Case& c : cases) text += c.name + " " + Record(MakeReport(c, sourceDir)) + "\n";
  return text;
}

std::string ManifestPath(const std::string& sourceDir) { return sourceDir + "/tests/golden/cases.json"; }
std::string ReportsPath(const std::string& sourceDir) { return sourceDir + "/tests/golden/reports.txt"; }

}  // namespace Golden
