// Golden reports: the cases of cases.json, each made on a fresh simulated
// station with the clock, the time zone and the counter fixed, and the lines
// of reports.txt that record what the library made for them.
#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Golden {

struct Case {
  std::string name;
  // "default" (the built-in station) or a profile path relative to the
  // source folder.
  std::string station;
  std::string operation;  // IdentificaEstacao, PegaSolicitacao or PegaConfirmacao
  // The caller's texts as bytes; nullopt is a null pointer.
  std::vector<std::optional<std::string>> arguments;
  std::time_t clock = 0;
  std::string zone;  // a POSIX TZ text
  // The counter the store holds before the call; nullopt: none yet, so the
  // report uses 0.
  std::optional<std::uint32_t> counter;
};

// Throws std::runtime_error naming the case and the field that is wrong.
std::vector<Case> LoadManifest(const std::string& path);

// One report, made through the plain export as a host calls it, on a fresh
// station with every process-wide cache emptied before and after.
std::string MakeReport(const Case& c, const std::string& sourceDir);

// What reports.txt holds for a report, after the case name: "text REPORT",
// or "sha256 HEX LENGTH" for a report longer than kLongestStoredText.
constexpr std::size_t kLongestStoredText = 8192;
std::string Record(const std::string& report);

// reports.txt by case name; throws on a malformed line or a repeated name.
std::map<std::string, std::string> ReadReportsFile(const std::string& path);

struct Difference {
  std::string name;
  std::string what;
};

// Remakes every case (last to first, so that an order in which a cache
// survives shows) and compares it with its record; every case of the
// manifest needs one and every record a case.
std::vector<Difference> CompareAll(const std::vector<Case>& cases, const std::map<std::string, std::string>& records,
                                   const std::string& sourceDir);

// The text of reports.txt for these cases, made in manifest order.
std::string WriteAll(const std::vector<Case>& cases, const std::string& sourceDir);

// Where the files live below the source folder.
std::string ManifestPath(const std::string& sourceDir);
std::string ReportsPath(const std::string& sourceDir);

}  // namespace Golden
