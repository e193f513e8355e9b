// A fleet of simulated stations and the stream of their reports over
// simulated days, with the truth about every report written apart: which
// station made it, which user's counter it carries, and what happened to the
// station since its previous report (churn, clones, restores, replays).
//
// The hardware comes from a catalogue of real machines; everything a
// station's report depends on is kept in its state here and turned into a
// station profile for each report, which the library then reads as it would
// read a real machine.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace Vurn::Fleet {

// The churn model and the fleet's shape. Every rate is read from the
// parameters file; what is not named there keeps the value given here.
struct Parameters {
  std::string start = "2025-01-06T08:00:00Z";  // the first simulated day
  double reportProbabilityPerDay = 1.0;         // a station reports on a day with this probability
  double unseenReportsPerDay = 0.02;            // reports made for other servers: the counter moves unseen
  double requestFraction = 0.2;                 // reports made by PegaSolicitacao rather than IdentificaEstacao
  double purchaseBatchMean = 4.0;               // stations bought together share one hardware model
  double virtualMachineFraction = 0.03;
  double windows7Fraction = 0.03;               // the rest run Windows 10 or 11
  double notebookBatteryFraction = 0.9;         // notebooks whose battery the system sees
  double diskSerialUnreadableFraction = 0.3;    // no serial without administrator rights
  double placeholderFirmwareRate = 0.05;        // models whose firmware leaves serial and UUID as placeholders

  double browserUpdateDays = 28;
  double windowsUpdateDays = 30;
  double windowsUpdateTouchesFolder = 0.1;      // an update that adds or removes a file of the Windows folder
  double windowsFeatureUpdateDays = 365;
  double javaUpdateDays = 91;
  double diskReplacementPerYear = 0.016;
  double diskReplacementReinstalls = 0.5;       // a new disk gets a fresh Windows, else an image of the old
  double machineReplacementYearsMin = 3;
  double machineReplacementYearsMax = 5;
  double renamePerYear = 0.05;
  double adapterChangePerYear = 0.05;
  double virtualAdapterTogglePerYear = 6;       // a VPN or hypervisor adapter appears or goes
  double reinstallPerYear = 0.1;
  double newUserPerYear = 0.2;
  double otherUserReportFraction = 0.1;         // reports by a user other than the station's main one
  double restorePerYear = 0.02;

  double replaysPer1000Reports = 1.0;
  double diskClonesPer1000Stations = 2.0;
  double vmClonesPer1000Stations = 2.0;
};

// Reads a parameters file: {"rates": {"name": {"value": x, "source": "..."}}};
// an unknown name, or a value out of its range, is refused with a message.
Parameters ReadParameters(const std::string& path);
// Sets one parameter by name ("renamePerYear=0.2"); false for an unknown name.
bool SetParameter(Parameters& p, const std::string& assignment, std::string* error);

struct Machine {
  std::string source, category;
  bool battery = false;
  int smbiosMajor = 2, smbiosMinor = 7;
  std::string biosVendor, biosVersion, biosDate;
  std::string manufacturer, product, version, sku, family;
  std::string boardManufacturer, boardProduct, boardVersion;
  std::string cpuManufacturer, cpuVersion;
  std::uint32_t cpuSignature = 0, cpuFeatures = 0;
};

struct Catalogue {
  std::vector<Machine> machines;         // real machines (notebooks, desktops, ...)
  std::vector<Machine> virtualMachines;  // hypervisors' firmware
  std::map<std::string, std::vector<std::uint32_t>> macPrefixes;  // group -> 24-bit prefixes
};

// Reads DIR/hardware.tsv.gz and DIR/mac-prefixes.tsv.
Catalogue ReadCatalogue(const std::string& dataDir);

struct Options {
  int stations = 100;
  int days = 30;
  std::uint64_t seed = 1;
  int shard = 0, shards = 1;  // this process makes the stations i with i % shards == shard
};

struct Totals {
  std::uint64_t reports = 0, replays = 0, stations = 0;
  double stationYears = 0;
  std::map<std::string, std::uint64_t> events;
};

// Makes the stream: one report a line on `reports`, and on the same line of
// `truth` what is true of it as JSON, with "t" its arrival in seconds since
// the start (lines come in that order, so shards merge on it). `events` gets
// one JSON line per event.
Totals MakeFleet(const Parameters& parameters, const Catalogue& catalogue, const Options& options,
                 std::ostream& reports, std::ostream& truth, std::ostream& events);

}  // namespace Vurn::Fleet
