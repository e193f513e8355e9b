/*
 * Simulates a fleet of stations day by day and writes their reports, the truth about each report
 * and the events behind them to three streams. ReadParameters and ReadCatalogue load rates and
 * hardware; MakeFleet checks the options and runs a FleetMaker. Each day the maker first ages,
 * replaces and clones stations, then sorts the reports due by time and renders them from a JSON
 * profile. Draws come from one generator per station and one per shard, so adding, removing or
 * moving a draw changes everything drawn after it from the same generator.
 */
#include "fleet/fleet.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "fleet/station_reports.h"

namespace Vurn::Fleet {
namespace {

using nlohmann::json;

// --- parameters ---------------------------------------------------------------

struct Field {
  // Compared exactly with the key in the parameter file or the NAME of an assignment.
  const char* name;
  // A pointer to member, so that one loop over the table can set whichever parameter was named.
  double Parameters::*member;
  // Both bounds are themselves allowed.
  double low, high;
};

// The bounds keep later arithmetic valid. Intervals in days start at 1 because Every uses 1/days
// as a chance, and yearly rates end at 365 because Daily divides by 365.25, which keeps the chance
// just below 1.
const Field kFields[] = {
    {"report_probability_per_day", &Parameters::reportProbabilityPerDay, 0, 1},
    {"unseen_reports_per_day", &Parameters::unseenReportsPerDay, 0, 1},
    {"request_fraction", &Parameters::requestFraction, 0, 1},
    {"purchase_batch_mean", &Parameters::purchaseBatchMean, 1, 1000},
    {"virtual_machine_fraction", &Parameters::virtualMachineFraction, 0, 1},
    {"windows7_fraction", &Parameters::windows7Fraction, 0, 1},
    {"notebook_battery_fraction", &Parameters::notebookBatteryFraction, 0, 1},
    {"disk_serial_unreadable_fraction", &Parameters::diskSerialUnreadableFraction, 0, 1},
    {"placeholder_firmware_rate", &Parameters::placeholderFirmwareRate, 0, 1},
    {"browser_update_days", &Parameters::browserUpdateDays, 1, 1e6},
    {"windows_update_days", &Parameters::windowsUpdateDays, 1, 1e6},
    {"windows_update_touches_folder", &Parameters::windowsUpdateTouchesFolder, 0, 1},
    {"windows_feature_update_days", &Parameters::windowsFeatureUpdateDays, 1, 1e6},
    {"java_update_days", &Parameters::javaUpdateDays, 1, 1e6},
    {"disk_replacement_per_year", &Parameters::diskReplacementPerYear, 0, 365},
    {"disk_replacement_reinstalls", &Parameters::diskReplacementReinstalls, 0, 1},
    {"machine_replacement_years_min", &Parameters::machineReplacementYearsMin, 0.01, 100},
    {"machine_replacement_years_max", &Parameters::machineReplacementYearsMax, 0.01, 100},
    {"rename_per_year", &Parameters::renamePerYear, 0, 365},
    {"adapter_change_per_year", &Parameters::adapterChangePerYear, 0, 365},
    {"virtual_adapter_toggle_per_year", &Parameters::virtualAdapterTogglePerYear, 0, 365},
    {"reinstall_per_year", &Parameters::reinstallPerYear, 0, 365},
    {"new_user_per_year", &Parameters::newUserPerYear, 0, 365},
    {"other_user_report_fraction", &Parameters::otherUserReportFraction, 0, 1},
    {"restore_per_year", &Parameters::restorePerYear, 0, 365},
    {"replays_per_1000_reports", &Parameters::replaysPer1000Reports, 0, 1000},
    {"disk_clones_per_1000_stations", &Parameters::diskClonesPer1000Stations, 0, 1000},
    {"vm_clones_per_1000_stations", &Parameters::vmClonesPer1000Stations, 0, 1000},
};

// Sets the named parameter. On an unknown name or a value out of range it leaves p as it was, puts
// the reason in error, which must not be null, and returns false.
bool Assign(Parameters& p, const std::string& name, double value, std::string* error) {
  for (const Field& f : kFields) {
    if (name != f.name) continue;
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    if (!(value >= f.low && value <= f.high)) {
      *error = name + " must lie between " + std::to_string(f.low) + " and " + std::to_string(f.high);
      return false;
    }
    p.*f.member = value;
    return true;
  }
  *error = "unknown parameter " + name;
  return false;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// --- the catalogue --------------------------------------------------------------

std::vector<std::string> SplitTabs(const std::string& line) {
  // Empty cells are kept: "a", tab, tab, "b" gives three cells, the middle one empty. The count is
  // thus the number of tabs plus one, which ReadTable relies on to check the columns.
  std::vector<std::string> cells;
  std::size_t from = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', from);
    cells.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
    if (tab == std::string::npos) return cells;
    from = tab + 1;
  }
}

std::string ReadGzip(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) throw std::runtime_error("cannot read " + path);
  std::string text;
  char buffer[1 << 16];
  int n = 0;
  while ((n = gzread(file, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  // gzread returns 0 at the end and a negative number on an error. The outcome is noted first so
  // that the file is closed before the exception leaves.
  const bool failed = n < 0;
  gzclose(file);
  if (failed) throw std::runtime_error(path + " is not a readable gzip file");
  return text;
}

std::vector<std::vector<std::string>> ReadTable(const std::string& text, const std::string& path,
                                                const std::vector<std::string>& header) {
  std::istringstream in(text);
  std::string line;
  // The header must match cell for cell, because callers pick the columns by position.
  if (!std::getline(in, line) || SplitTabs(line) != header) throw std::runtime_error(path + ": unexpected header");
  std::vector<std::vector<std::string>> rows;
  int number = 1;
  while (std::getline(in, line)) {
    // Starts from 1 for the header and counts blank lines too, so the message names the line as an
    // editor shows it.
    ++number;
    if (line.empty()) continue;
    rows.push_back(SplitTabs(line));
    if (rows.back().size() != header.size()) {
      throw std::runtime_error(path + ":" + std::to_string(number) + ": expected " + std::to_string(header.size()) +
                               " columns");
    }
  }
  return rows;
}

// Checks the digits itself, since std::stoul alone would also take leading blanks, a sign or a
// "0x" prefix. The text in where opens the error message.
std::uint32_t HexWord(const std::string& text, const std::string& where) {
  if (text.size() != 8 || text.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos) {
    throw std::runtime_error(where + ": not 8 hex digits: " + text);
  }
  return static_cast<std::uint32_t>(std::stoul(text, nullptr, 16));
}

// The processor ID of SMBIOS holds leaf 1's EAX then EDX, each little endian.
std::uint32_t LittleEndianWord(const std::string& hex16, std::size_t at, const std::string& where) {
  // Reverses the four bytes: "C3060300" is read as 0xC3060300 and returned as 0x000306C3.
  const std::uint32_t big = HexWord(hex16.substr(at, 8), where);
  return ((big & 0xFF) << 24) | ((big & 0xFF00) << 8) | ((big >> 8) & 0xFF00) | (big >> 24);
}

// --- drawing --------------------------------------------------------------------

using Random = std::mt19937_64;

double Uniform(Random& r) { return std::uniform_real_distribution<double>(0.0, 1.0)(r); }
// A chance of 0 or less takes no draw, so switching a rate off also shifts what the same generator
// yields afterwards.
bool Chance(Random& r, double p) { return p > 0 && Uniform(r) < p; }
std::uint32_t Word(Random& r) { return static_cast<std::uint32_t>(r()); }
// The vector must not be empty, as its size is the divisor. The reference points into v and lives
// as long as that does.
template <typename T>
const T& Pick(Random& r, const std::vector<T>& v) {
  return v[static_cast<std::size_t>(r() % v.size())];
}

std::string Alphanumeric(Random& r, int count, const char* alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ0123456789") {
  const std::size_t size = std::char_traits<char>::length(alphabet);
  std::string text;
  for (int i = 0; i < count; ++i) text += alphabet[r() % size];
  return text;
}

// The digits are a minimum width, padded with zeros. A larger value is not cut, which is why
// callers mask it to the width they want.
std::string Hex(std::uint64_t value, int digits) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%0*llX", digits, static_cast<unsigned long long>(value));
  return buffer;
}

// The masks give the third group a leading 4 and the fourth a leading 8, 9, A or B, the marks of a
// random (version 4) UUID.
std::string Guid(Random& r) {
  return "{" + Hex(Word(r), 8) + "-" + Hex(Word(r) & 0xFFFF, 4) + "-" + Hex((Word(r) & 0x0FFF) | 0x4000, 4) + "-" +
         Hex((Word(r) & 0x3FFF) | 0x8000, 4) + "-" + Hex(r() & 0xFFFFFFFFFFFFull, 12) + "}";
}

// The same form as Guid without its braces, 36 characters.
std::string UuidText(Random& r) {
  const std::string g = Guid(r);
  return g.substr(1, g.size() - 2);
}

// Prints the low 48 bits from the top byte down: 0x00FF12345678 becomes "00:FF:12:34:56:78".
std::string MacText(std::uint64_t mac) {
  std::string text;
  for (int i = 5; i >= 0; --i) {
    text += Hex((mac >> (8 * i)) & 0xFF, 2);
    if (i > 0) text += ':';
  }
  return text;
}

// A hash of a text, the same on every run, for choices that belong to a
// hardware model rather than to one station.
std::uint64_t StableHash(const std::string& text, std::uint64_t seed) {
  // The seed goes into the starting value, so one text can serve several separate choices: the
  // fleet's seed, 17 and 3 are used for different ones below.
  std::uint64_t h = 1469598103934665603ull ^ seed;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

constexpr double kDaysPerYear = 365.25;
constexpr std::int64_t kFileTimeOfUnixEpoch = 116444736000000000LL;  // 1970-01-01 in 100 ns since 1601

std::time_t ParseStart(const std::string& text) {
  std::tm t{};
  char zulu = 0;
  // The seventh conversion reads the character after the seconds, so a text without the final Z
  // falls short of 7 and is refused.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour,
                  &t.tm_min, &t.tm_sec, &zulu) != 7 ||
      zulu != 'Z') {
    throw std::runtime_error("start is not of the form YYYY-MM-DDTHH:MM:SSZ: " + text);
  }
  // A tm counts years from 1900 and months from 0. timegm reads it as UTC, so the time zone of the
  // computer running the simulation has no effect.
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  return timegm(&t);
}

// --- stations --------------------------------------------------------------------

struct Browser {
  const char* program;
  const char* path;
  // The major version on day 0; NewStation and ApplyChurn count up from it.
  int firstMajor;
  // Appended to the major version: 120 and ".0.6099.71" give "120.0.6099.71".
  const char* versionTail;
};
const std::vector<Browser> kBrowsers = {
    {"chrome", "C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe", 120, ".0.6099.71"},
    {"firefox", "C:\\Program Files\\Mozilla Firefox\\firefox.exe", 121, ".0"},
    {"msedge", "C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe", 120, ".0.2210.61"},
};
// In ascending order, because a feature update moves a station to the next entry.
const std::vector<int> kWindowsBuilds = {19044, 19045, 22621, 22631, 26100};

// DrawDisk makes a serial from serialStart and serialDigits random characters, letters as well as
// digits: "S6PXNM0T" and 6 give 14 characters.
struct DiskModel {
  const char* model;
  const char* serialStart;
  int serialDigits;
};
const std::vector<DiskModel> kDisks = {
    {"Samsung SSD 870 EVO 500GB", "S6PXNM0T", 6}, {"WDC WD10EZEX-08WN4A0", "WD-WCC6Y", 7},
    {"KINGSTON SA400S37240G", "50026B77", 8},      {"ST1000DM010-2EP102", "Z9A", 5},
    {"CT500MX500SSD1", "2208E5", 6},               {"TOSHIBA MQ04ABF100", "X0", 8},
};

struct NicModel {
  const char* description;
  const char* group;  // MAC prefix group; "" for the machine maker's own
  bool wireless;
};
const std::vector<NicModel> kWiredNics = {
    {"Realtek PCIe GbE Family Controller", "realtek", false},
    {"Intel(R) Ethernet Connection (7) I219-LM", "intel", false},
    {"Intel(R) Ethernet Controller I225-V", "intel", false},
    {"Killer E2600 Gigabit Ethernet Controller", "killer", false},
    {"Broadcom NetXtreme Gigabit Ethernet", "broadcom", false},
    {"Ethernet Connection", "", false},
};
const std::vector<NicModel> kWirelessNics = {
    {"Intel(R) Wi-Fi 6 AX201 160MHz", "intel", true},
    {"Intel(R) Wireless-AC 9560 160MHz", "intel", true},
    {"Qualcomm Atheros QCA9377 Wireless Network Adapter", "qualcomm", true},
    {"Realtek RTL8822CE 802.11ac PCIe Adapter", "azurewave", true},
    {"MediaTek Wi-Fi 6 MT7921 Wireless LAN Card", "mediatek", true},
    {"Realtek 8821CE Wireless LAN 802.11ac PCI-E NIC", "liteon", true},
    {"Broadcom 802.11ac Network Adapter", "honhai", true},
};

// The address is held in the low 48 bits of mac, its first byte uppermost. The index comes from
// the station's nextAdapterIndex, which only counts up, so a replacement does not take over the
// index of the old adapter.
struct Nic {
  std::string name, description;
  std::uint64_t mac = 0;
  bool wireless = false;
  int index = 0;
};

// The report counter of one Windows user. The counter never exceeds highest; when it lies below,
// after a restore, the next numbers are ones already used.
struct User {
  std::uint32_t counter = 0;  // n of the next report
  std::uint32_t highest = 0;  // one past the highest n this lineage sent
};

// Kept so that a replay can send the same text again, with the truth of the first sending as the
// base of its own.
struct SentReport {
  std::string text;
  json truth;
};

// One station as it stands on the current day. NewStation draws it, ApplyChurn and Clone alter it,
// and Profile turns it into the input of a report. The machine pointer refers to an entry of the
// catalogue, which must neither change nor go away during the run.
struct StationState {
  std::string id;
  std::uint64_t index = 0;
  Random random;
  const Machine* machine = nullptr;
  bool virtualMachine = false;
  bool battery = false;
  std::string systemSerial, uuid, boardSerial;
  std::string computerName;
  std::uint32_t volumeSerial = 0;
  std::int64_t folderTime = 0;
  std::string diskModel, diskSerial;
  bool diskUnreadable = false;
  std::vector<Nic> nics;
  std::vector<Nic> virtualNics;  // the ones this station may have
  std::vector<bool> virtualNicUp;
  int nextAdapterIndex = 11;
  std::size_t browser = 0;
  int browserMajor = 0;
  std::size_t windowsBuild = 0;
  bool windows7 = false;
  int javaUpdate = 401;
  std::vector<User> users;
  // Until the first report firstDay is the day the station was made; Report then sets it to the
  // day of that report, and lastDay to that of the latest.
  int firstDay = 0, lastDay = -1, retireDay = 1 << 30;
  bool retired = false;
  bool reported = false;
  std::vector<std::string> pending;  // events since the last report the server saw
  std::string cloneOf;               // the station this one was cloned from
  std::string affected;              // "clone" or "restore" while the counter lineage is forked
  // Index into users of the one whose counter was set back, -1 for none.
  int restoreUser = -1;
  // The latest reports, at most eight, from which replays are picked.
  std::deque<SentReport> recent;
};

// Owns the stations and runs the simulation. It keeps references to the parameters, catalogue,
// options and streams, so they must outlive it, and SetFirstFreeIndex has to be called before Run.
class FleetMaker {
 public:
  FleetMaker(const Parameters& p, const Catalogue& c, const Options& o, std::ostream& reports, std::ostream& truth,
             std::ostream& events)
      : p_(p), c_(c), o_(o), reports_(reports), truth_(truth), events_(events), random_(o.seed * 7919 + o.shard + 1) {
    start_ = ParseStart(p.start);
    if (c.machines.empty()) throw std::runtime_error("the catalogue holds no machine");
    // Filler firmware texts are a matter of the model, not of the single station. The choice comes
    // from a hash with the fleet's seed instead of a generator, so all shards of a fleet agree on
    // the models.
    for (const Machine& m : c.machines) {
      const std::string model = m.manufacturer + "|" + m.product + "|" + m.boardProduct;
      if (Uniform01(StableHash(model, o.seed)) < p.placeholderFirmwareRate) placeholderModels_.insert(model);
    }
  }

  Totals Run() {
    for (int i = 0; i < o_.stations; ++i) {
      // Shards share out the first fleet by remainder: of 3 shards, shard 1 makes stations 1, 4, 7
      // and so on. The index stays that of the whole fleet, so a station's id does not depend on
      // the split.
      if (i % o_.shards != o_.shard) continue;
      NewStation(static_cast<std::uint64_t>(i), 0, nullptr, true);
    }
    for (int day = 0; day < o_.days; ++day) Day(day);
    for (const auto& s : stations_) {
      // Both end days count, so a station that reported on a single day adds one day. Retired
      // stations are still in the list and are included.
      if (s->reported) totals_.stationYears += (s->lastDay - s->firstDay + 1) / kDaysPerYear;
    }
    totals_.stations = 0;
    for (const auto& s : stations_) totals_.stations += s->reported ? 1 : 0;
    return totals_;
  }

 private:
  // Keeps the top 53 bits, which a double holds exactly, and divides by 2 to the 53rd, giving a
  // value from 0 up to but not including 1.
  static double Uniform01(std::uint64_t h) { return static_cast<double>(h >> 11) / 9007199254740992.0; }

  // Puts a random 24-bit tail behind one of the group's 24-bit prefixes: prefix 0x123456 and tail
  // 0xABCDEF give 0x123456ABCDEF. Throws when the catalogue has no prefix for the group.
  std::uint64_t Mac(Random& r, const std::string& group) {
    const auto it = c_.macPrefixes.find(group);
    if (it == c_.macPrefixes.end() || it->second.empty()) throw std::runtime_error("no MAC prefix for " + group);
    return (static_cast<std::uint64_t>(Pick(r, it->second)) << 24) | (Word(r) & 0xFFFFFF);
  }

  // Finds the prefix group by a substring of the maker's name in lower case, so "Dell Inc." gives
  // "dell". A maker that matches nothing falls back to "realtek", so that prefix group must be in
  // the table.
  std::string MakerGroup(const Machine& m) const {
    std::string maker = m.manufacturer;
    std::transform(maker.begin(), maker.end(), maker.begin(), [](unsigned char ch) { return std::tolower(ch); });
    for (const char* g : {"dell", "hp", "lenovo", "asus", "acer", "gigabyte"}) {
      if (maker.find(g) != std::string::npos) return g;
    }
    if (maker.find("hewlett") != std::string::npos) return "hp";
    if (maker.find("micro-star") != std::string::npos || maker.find("msi") != std::string::npos) return "msi";
    return "realtek";
  }

  // Needs s.machine to be set, since a model without a group takes the prefix of the machine's
  // maker. Each call uses up one adapter index.
  Nic MakeNic(StationState& s, const NicModel& model) {
    Nic n;
    n.name = Guid(s.random);
    n.description = model.description;
    n.wireless = model.wireless;
    n.mac = Mac(s.random, *model.group != 0 ? model.group : MakerGroup(*s.machine));
    n.index = s.nextAdapterIndex++;
    return n;
  }

  // Draws the serials and UUID of the machine, so s.machine and s.virtualMachine must be set
  // before. On a placeholder model all stations get the same filler texts and no draw is made.
  void DrawFirmwareIdentity(StationState& s) {
    const Machine& m = *s.machine;
    const std::string model = m.manufacturer + "|" + m.product + "|" + m.boardProduct;
    if (!s.virtualMachine && placeholderModels_.count(model) != 0) {
      static const std::vector<std::string> kSerials = {"To Be Filled By O.E.M.", "Default string",
                                                        "System Serial Number"};
      static const std::vector<std::string> kUuids = {"03000200-0400-0500-0006-000700080009",
                                                      "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF",
                                                      "00000000-0000-0000-0000-000000000000"};
      // One hash makes both picks, the serial from h itself and the UUID from h shifted by 8 bits,
      // so neither varies within a model.
      const std::uint64_t h = StableHash(model, 17);
      s.systemSerial = kSerials[h % kSerials.size()];
      s.boardSerial = s.systemSerial;
      s.uuid = kUuids[(h >> 8) % kUuids.size()];
      return;
    }
    s.systemSerial = s.virtualMachine ? "VMware-" + Alphanumeric(s.random, 16, "0123456789abcdef")
                                      : Alphanumeric(s.random, 10);
    s.boardSerial = Alphanumeric(s.random, 14);
    s.uuid = UuidText(s.random);
  }

  void DrawDisk(StationState& s) {
    // A virtual disk reports no serial at all, which is not the same as diskUnreadable, where a
    // serial exists but is marked adminOnly in the profile.
    if (s.virtualMachine) {
      s.diskModel = "VMware Virtual NVMe Disk";
      s.diskSerial = "";
      return;
    }
    const DiskModel& d = Pick(s.random, kDisks);
    s.diskModel = d.model;
    s.diskSerial = std::string(d.serialStart) + Alphanumeric(s.random, d.serialDigits);
  }

  // Converts seconds since 1970 to units of 100 ns since 1601: second 1 becomes
  // 116444736010000000.
  std::int64_t FileTimeOf(std::time_t t) const { return kFileTimeOfUnixEpoch + static_cast<std::int64_t>(t) * 10000000LL; }
  // Days are counted in steps of 86400 seconds from the start, so each begins at the start's time
  // of day and not at midnight.
  std::time_t DayStart(int day) const { return start_ + static_cast<std::time_t>(day) * 86400; }

  // Gives the station a new volume serial and a Windows folder time one to two hours into the day,
  // with a random fraction of a second. Hardware, disk and computer name are left alone.
  void Reinstall(StationState& s, int day) {
    s.volumeSerial = Word(s.random);
    s.folderTime = FileTimeOf(DayStart(day) + 3600 + static_cast<std::time_t>(s.random() % 3600)) +
                   static_cast<std::int64_t>(s.random() % 10000000);
    // A fresh Windows has a fresh registry: every user's counter starts again.
    for (User& u : s.users) u = User{};
  }

  std::string ComputerName(Random& r) { return "DESKTOP-" + Alphanumeric(r, 7); }

  // Returns a pointer into the catalogue. A virtual machine is drawn with the station's generator;
  // when the catalogue has none, the call goes on to the physical machines. Batches span several
  // stations, so they are drawn with the shard's generator.
  const Machine* DrawMachine(Random& r, bool vm) {
    if (vm && !c_.virtualMachines.empty()) return &Pick(r, c_.virtualMachines);
    // Stations are bought in batches of one model: the next station of a
    // batch takes the batch's machine.
    if (batchLeft_ <= 0 || batchMachine_ == nullptr) {
      batchMachine_ = &Pick(random_, c_.machines);
      // The distribution counts failures before the first success, on average the mean minus 1,
      // and the 1 added below restores it: a mean of 5 gives a probability of 0.2, 4 failures on
      // average and batches of 5.
      std::geometric_distribution<int> size(1.0 / std::max(1.0, p_.purchaseBatchMean));
      batchLeft_ = 1 + size(random_);
    }
    --batchLeft_;
    return batchMachine_;
  }

  // Draws a whole station and adds it to the fleet. The index sets both id and random seed, so no
  // two stations may share one. The replaced station may be null; otherwise its computer name is
  // kept half the time. The returned reference stays valid as the fleet grows, since the vector
  // holds pointers to the stations.
  StationState& NewStation(std::uint64_t index, int day, const StationState* replaced, bool initial) {
    auto s = std::make_unique<StationState>();
    s->index = index;
    s->id = "S" + Hex(index, 6);
    s->random.seed(o_.seed * 1000003ull + index * 7919ull + 11);
    s->virtualMachine = Chance(s->random, p_.virtualMachineFraction);
    s->machine = DrawMachine(s->random, s->virtualMachine);
    const bool portable = s->machine->category == "Notebook" || s->machine->category == "Convertible";
    s->battery = portable && (s->machine->battery || Chance(s->random, p_.notebookBatteryFraction));
    DrawFirmwareIdentity(*s);
    DrawDisk(*s);
    s->diskUnreadable = Chance(s->random, p_.diskSerialUnreadableFraction);
    s->computerName = replaced != nullptr && Chance(s->random, 0.5) ? replaced->computerName : ComputerName(s->random);
    // The first user always exists: restores and unseen reports use users[0] without a check.
    s->users.resize(1);
    Reinstall(*s, day);
    // Moves the folder time back by 0 to 1094 whole days; 864000000000 is one day in units of 100
    // ns.
    if (initial) {
      // The fleet's Windows installs are of every age.
      s->folderTime -= static_cast<std::int64_t>(s->random() % (3 * 365)) * 864000000000LL;
    }
    if (s->virtualMachine) {
      s->nics.push_back(Nic{Guid(s->random), "Intel(R) 82574L Gigabit Network Connection", Mac(s->random, "vmware"),
                            false, s->nextAdapterIndex++});
    } else {
      // A portable machine is sure of a wireless adapter and a desktop of a wired one, so no
      // physical station is without an adapter; the second kind comes by chance.
      if (!portable || Chance(s->random, 0.4)) s->nics.push_back(MakeNic(*s, Pick(s->random, kWiredNics)));
      if (portable || Chance(s->random, 0.15)) s->nics.push_back(MakeNic(*s, Pick(s->random, kWirelessNics)));
      if (Chance(s->random, 0.3)) {
        // A VPN client's adapter: TAP adapters take a random address of their own range.
        s->virtualNics.push_back(Nic{Guid(s->random), "TAP-Windows Adapter V9",
                                     0x00FF00000000ull | (static_cast<std::uint64_t>(Word(s->random)) & 0xFFFFFFFF),
                                     false, s->nextAdapterIndex++});
      }
      if (Chance(s->random, 0.1)) {
        s->virtualNics.push_back(Nic{Guid(s->random), "Hyper-V Virtual Ethernet Adapter", Mac(s->random, "hyperv"),
                                     false, s->nextAdapterIndex++});
      }
      if (Chance(s->random, 0.05)) {
        s->virtualNics.push_back(Nic{Guid(s->random), "VirtualBox Host-Only Ethernet Adapter",
                                     Mac(s->random, "virtualbox"), false, s->nextAdapterIndex++});
      }
    }
    // Runs parallel to virtualNics, one flag for each adapter, and must keep the same length.
    s->virtualNicUp.assign(s->virtualNics.size(), false);
    for (std::size_t i = 0; i < s->virtualNics.size(); ++i) s->virtualNicUp[i] = Chance(s->random, 0.5);
    s->browser = s->random() % kBrowsers.size();
    // A station made later starts at the version the others have reached on average: on day 60,
    // with an update every 28 days, it starts 2 major versions up.
    s->browserMajor = kBrowsers[s->browser].firstMajor + static_cast<int>(day / p_.browserUpdateDays);
    s->windowsBuild = s->random() % kWindowsBuilds.size();
    s->windows7 = Chance(s->random, p_.windows7Fraction);
    s->javaUpdate = 401 + 10 * static_cast<int>(s->random() % 3);
    s->firstDay = day;
    const double lifeYears =
        p_.machineReplacementYearsMin +
        Uniform(s->random) * std::max(0.0, p_.machineReplacementYearsMax - p_.machineReplacementYearsMin);
    // Limits of 4 and 6 years with a draw of 0.5 give 5 years, cut to 1826 days. The smallest life
    // that kFields allows, 0.01 years, still gives 3 days, so the remainder below does not divide
    // by zero.
    const int lifeDays = static_cast<int>(lifeYears * kDaysPerYear);
    // A machine of the first fleet is anywhere in its life; a new one starts it.
    s->retireDay = day + (initial ? static_cast<int>(s->random() % static_cast<std::uint64_t>(lifeDays)) + 1 : lifeDays);
    s->pending.push_back(initial ? "first" : "new_machine");
    stations_.push_back(std::move(s));
    return *stations_.back();
  }

  // Writes one JSON line and counts the kind in the totals. The detail is merged last, so a key
  // named like one of the basic three would replace it.
  void Event(const StationState& s, int day, const std::string& kind, const json& detail = json::object()) {
    json e = {{"day", day}, {"station", s.id}, {"event", kind}};
    for (auto it = detail.begin(); it != detail.end(); ++it) e[it.key()] = it.value();
    events_ << e.dump() << '\n';
    ++totals_.events[kind];
  }

  // Notes a change twice: at once in the event stream, and in pending, from where it reaches the
  // truth line of the station's next report.
  void Churn(StationState& s, const std::string& kind, int day) {
    s.pending.push_back(kind);
    Event(s, day, kind);
  }

  // Turns a yearly rate into a daily chance: 2 per year gives 2 / 365.25, about 0.0055. There is
  // one draw a day, so an event happens at most once a day.
  bool Daily(Random& r, double perYear) { return Chance(r, perYear / kDaysPerYear); }
  // The same for a mean interval: an update every 28 days has a chance of 1 in 28 each day.
  bool Every(Random& r, double days) { return Chance(r, 1.0 / days); }

  // Plays one day of changes on a station. The kinds are drawn one after another, so a day can
  // bring several, and a later one works on what the earlier ones left. Day calls it before the
  // reports, which therefore show the station after its changes.
  void ApplyChurn(StationState& s, int day) {
    Random& r = s.random;
    if (Every(r, p_.browserUpdateDays)) {
      ++s.browserMajor;
      Churn(s, "browser_update", day);
    }
    if (Every(r, p_.windowsUpdateDays)) {
      if (Chance(r, p_.windowsUpdateTouchesFolder)) {
        s.folderTime = FileTimeOf(DayStart(day) + static_cast<std::time_t>(r() % 86400));
        Churn(s, "windows_update_folder", day);
      } else {
        Churn(s, "windows_update", day);
      }
    }
    // The chance is tested first, so stations that cannot move on, with Windows 7 or the last
    // build, use up the same draw as the others.
    if (Every(r, p_.windowsFeatureUpdateDays) && !s.windows7 && s.windowsBuild + 1 < kWindowsBuilds.size()) {
      ++s.windowsBuild;
      Churn(s, "windows_feature_update", day);
    }
    if (Every(r, p_.javaUpdateDays)) {
      s.javaUpdate += 10;
      Churn(s, "java_update", day);
    }
    if (!s.virtualMachine && Daily(r, p_.diskReplacementPerYear)) {
      DrawDisk(s);
      if (Chance(r, p_.diskReplacementReinstalls)) {
        Reinstall(s, day);
        Churn(s, "disk_replacement_reinstall", day);
      } else {
        // Without a reinstall the volume serial, folder time and counters stay, as when the old
        // disk's content is copied to the new one.
        Churn(s, "disk_replacement", day);
      }
    }
    if (Daily(r, p_.renamePerYear)) {
      s.computerName = ComputerName(r);
      Churn(s, "rename", day);
    }
    if (!s.virtualMachine && !s.nics.empty() && Daily(r, p_.adapterChangePerYear)) {
      // A reference, so the new adapter takes the old one's place in the list. It is of the same
      // kind, wired for wired, but has a new GUID, address and index.
      Nic& old = s.nics[r() % s.nics.size()];
      const auto& models = old.wireless ? kWirelessNics : kWiredNics;
      old = MakeNic(s, Pick(r, models));
      Churn(s, "adapter_change", day);
    }
    if (!s.virtualNics.empty() && Daily(r, p_.virtualAdapterTogglePerYear)) {
      const std::size_t i = r() % s.virtualNics.size();
      s.virtualNicUp[i] = !s.virtualNicUp[i];
      Churn(s, s.virtualNicUp[i] ? "virtual_adapter_up" : "virtual_adapter_down", day);
    }
    if (Daily(r, p_.reinstallPerYear)) {
      Reinstall(s, day);
      Churn(s, "reinstall", day);
    }
    if (Daily(r, p_.newUserPerYear)) {
      s.users.push_back(User{});
      Churn(s, "new_user", day);
    }
    if (Daily(r, p_.restorePerYear) && s.reported) {
      // Back to an image taken some days ago: the registry, and with it the
      // counter, returns to what it was then.
      User& u = s.users[0];
      const std::uint32_t back = 1 + static_cast<std::uint32_t>(r() % 30);
      // A counter of 10 set back by 4 becomes 6 while highest stays 10, so the numbers 6 to 9 are
      // sent a second time. A restore that would reach 0 or below is skipped, without an event.
      if (u.counter > back) {
        u.counter -= back;
        s.affected = "restore";
        s.restoreUser = 0;
        Churn(s, "restore", day);
      }
    }
  }

  // A copy of the station onto other hardware, which goes on reporting with
  // the copied counters. A disk image keeps Windows (name, volume, folder,
  // registry) on another machine; a VM clone keeps all but the UUID and MAC.
  void Clone(StationState& original, int day, bool vm) {
    // Draws a complete new station first and then overwrites what the copy shares with the
    // original. The reference to the original survives the growth of the fleet, because the
    // stations themselves do not move.
    StationState& copy = NewStation(nextIndex_++, day, nullptr, false);
    // Drops the "new_machine" that NewStation put there, so the copy's first report names the
    // cloning instead.
    copy.pending.clear();
    copy.pending.push_back(vm ? "vm_clone" : "disk_clone");
    if (vm) {
      const std::string uuid = copy.uuid;
      const std::vector<Nic> nics = copy.nics;
      copy.machine = original.machine;
      copy.virtualMachine = true;
      copy.systemSerial = original.systemSerial;
      copy.boardSerial = original.boardSerial;
      copy.uuid = uuid;
      copy.diskModel = original.diskModel;
      copy.diskSerial = original.diskSerial;
      copy.nics = original.nics;
      // The adapters keep the original's names and indices; just the addresses are new.
      for (Nic& n : copy.nics) n.mac = Mac(copy.random, "vmware");
      copy.battery = original.battery;
    }
    copy.computerName = original.computerName;
    copy.volumeSerial = original.volumeSerial;
    copy.folderTime = original.folderTime;
    copy.users = original.users;
    copy.browser = original.browser;
    copy.browserMajor = original.browserMajor;
    copy.windowsBuild = original.windowsBuild;
    copy.windows7 = original.windows7;
    copy.javaUpdate = original.javaUpdate;
    copy.virtualNics = original.virtualNics;
    copy.virtualNicUp = original.virtualNicUp;
    copy.retireDay = original.retireDay;
    copy.cloneOf = original.id;
    copy.affected = "clone";
    // Both sides are marked, because from here on each counts up from the same number and their
    // reports can carry equal ones.
    original.affected = "clone";
    Event(original, day, vm ? "vm_clone" : "disk_clone", {{"copy", copy.id}});
  }

  // Sends one report of a station and moves the counter of the reporting user on. The truth is put
  // together before pending and reported are updated, since it has to describe the state that led
  // to this report.
  void Report(StationState& s, int day, std::time_t when) {
    Random& r = s.random;
    std::size_t user = 0;
    // User 0 is the usual one. With three users, the other case picks 1 or 2 with equal chance.
    if (s.users.size() > 1 && Chance(r, p_.otherUserReportFraction)) user = 1 + r() % (s.users.size() - 1);
    User& u = s.users[user];
    StationReportInput in;
    in.clock = when;
    in.counter = u.counter;
    in.request = Chance(r, p_.requestFraction);
    in.requestText = "SESSION" + Alphanumeric(r, 10);
    json profile = Profile(s);
    const std::string report = MakeStationReport(profile, in);
    // Must be tested before the counter moves on, as it is about the number in this report.
    const bool reused = u.counter < u.highest;
    // Stops at the largest 32-bit value instead of wrapping round to 0.
    u.counter = u.counter == 0xFFFFFFFFu ? u.counter : u.counter + 1;
    u.highest = std::max(u.highest, u.counter);
    json truth = {{"station", s.id}, {"user", user}, {"day", day}, {"n", in.counter}, {"kind", "honest"},
                  {"events", s.pending}, {"first", !s.reported}};
    if (!s.cloneOf.empty()) truth["clone_of"] = s.cloneOf;
    if (!s.affected.empty()) truth["affected"] = s.affected;
    if (reused) truth["counter_reused"] = true;
    // The restore is over once its user sends a number not used before. That report still carries
    // the mark, which was copied into the truth above: after a fall from 10 to 6, the report with
    // number 10 is the last one marked.
    if (s.affected == "restore" && static_cast<int>(user) == s.restoreUser && !reused) s.affected.clear();
    s.pending.clear();
    if (!s.reported) s.firstDay = day;
    s.reported = true;
    s.lastDay = day;
    Emit(when, truth, report);
    // This truth has no "t" yet, since Emit adds the time to its own copy.
    s.recent.push_back(SentReport{report, truth});
    if (s.recent.size() > 8) s.recent.pop_front();
  }

  // Writes one line to each of two streams, so line k of the truth belongs to line k of the
  // reports. Replays pass through here as well and are counted in the totals of reports. The time
  // is in seconds from the start.
  void Emit(std::time_t when, json truth, const std::string& report) {
    ++totals_.reports;
    truth["t"] = when - start_;
    reports_ << report << '\n';
    truth_ << truth.dump() << '\n';
  }

  // Describes the station in the JSON form that MakeStationReport takes. It draws nothing and
  // changes nothing, so a station without changes gives the same profile again. Values that belong
  // to the model come from the catalogue entry, the others from the station.
  json Profile(const StationState& s) const {
    const Machine& m = *s.machine;
    json firmware = {{"majorVersion", m.smbiosMajor},
                     {"minorVersion", m.smbiosMinor},
                     {"bios", {{"vendor", m.biosVendor}, {"version", m.biosVersion}, {"date", m.biosDate}}},
                     {"system",
                      {{"manufacturer", m.manufacturer},
                       {"product", m.product},
                       {"version", m.version},
                       {"serial", s.systemSerial},
                       {"uuid", s.uuid},
                       {"sku", m.sku},
                       {"family", m.family}}},
                     {"baseboard",
                      {{"manufacturer", m.boardManufacturer},
                       {"product", m.boardProduct},
                       {"version", m.boardVersion},
                       {"serial", s.boardSerial}}}};
    // Two vendors are told apart; a processor not recognised as AMD is given out as Intel.
    const bool amd = m.cpuManufacturer.find("AMD") != std::string::npos ||
                     m.cpuManufacturer.find("Advanced Micro") != std::string::npos;
    // Leaf 1's ECX is not in the firmware's processor ID: one value per
    // processor model, so that machines of one model agree on it. Its top
    // bit says "running under a hypervisor".
    std::uint32_t ecx = static_cast<std::uint32_t>(StableHash(Hex(m.cpuSignature, 8), 3)) & 0x7FFFFFFFu;
    if (s.virtualMachine) ecx |= 0x80000000u;
    json cpu = {{"leaves",
                 {{"0x00000000", {13, 0, 0, 0}},
                  {"0x00000001", {m.cpuSignature, 0x00100800u, ecx, m.cpuFeatures}},
                  {"0x80000000", {"0x80000008", 0, 0, 0}}}},
                {"vendor", amd ? "AuthenticAMD" : "GenuineIntel"}};
    std::string brand = m.cpuVersion;
    while (!brand.empty() && brand.back() == ' ') brand.pop_back();
    // The processor's brand string has room for 48 bytes including the closing NUL.
    if (brand.size() > 47) brand.resize(47);
    cpu["brand"] = brand;
    // A VMware guest answers the hypervisor's backdoor port.
    if (s.virtualMachine) cpu["backdoor"] = {{"versionEbx", "0x564D5868"}, {"memorySize", 4096}};
    json adapters = json::array();
    auto add = [&adapters](const Nic& n) {
      json a = {{"name", n.name}, {"description", n.description}, {"address", MacText(n.mac)}, {"index", n.index}};
      if (n.wireless) a["type"] = 71;
      adapters.push_back(a);
    };
    // Virtual adapters are listed after the physical ones and just while they are up, so switching
    // one on or off changes the list that the report is made from.
    for (const Nic& n : s.nics) add(n);
    for (std::size_t i = 0; i < s.virtualNics.size(); ++i) {
      if (s.virtualNicUp[i]) add(s.virtualNics[i]);
    }
    const Browser& b = kBrowsers[s.browser];
    const std::string java = "C:\\Program Files\\Java\\jre1.8.0_" + std::to_string(s.javaUpdate) + "\\bin\\java.exe";
    const std::string launcher =
        "C:\\Program Files\\Java\\jre1.8.0_" + std::to_string(s.javaUpdate) + "\\bin\\jp2launcher.exe";
    const std::string browserVersion = std::to_string(s.browserMajor) + b.versionTail;
    char serial[16];
    std::snprintf(serial, sizeof serial, "0x%08X", s.volumeSerial);
    // The host (Java 8) declares Windows 10 in its manifest, so Windows 10
    // and 11 show their own numbers.
    json version = {{"platformId", 2},       {"major", 10},           {"minor", 0},
                    {"build", kWindowsBuilds[s.windowsBuild]}, {"csdVersion", ""}, {"servicePackMajor", 0},
                    {"servicePackMinor", 0}, {"productType", 1},      {"suiteMask", "0x0100"}};
    // Replaces the version numbers set above; windowsBuild has no effect on such a station.
    if (s.windows7) {
      version["major"] = 6, version["minor"] = 1, version["build"] = 7601;
      version["csdVersion"] = "Service Pack 1", version["servicePackMajor"] = 1;
    }
    json os = {{"version", version},
               {"computerName", s.computerName},
               {"volumeSerials", {{"C:\\", serial}}},
               {"windowsFolderWriteTime", s.folderTime},
               {"batteryFlag", s.battery ? 1 : 128}};
    if (s.battery) {
      os["acLineStatus"] = 1;
      os["batteryLifePercent"] = 90;
    }
    // The process list forms a chain through its parent ids: explorer 1500 starts the browser
    // 2900, that the launcher 3000, and that the host 3010. The path of the last must equal
    // "host", and the path under "files" that of the browser, so both pairs use one variable.
    return {{"os", os},
            {"cpu", cpu},
            {"firmware", firmware},
            {"storage",
             {{"drives",
               {{"0",
                 {{"adminOnly", s.diskUnreadable},
                  {"identity", {{"serial", s.diskSerial}, {"revision", "1.0"}, {"model", s.diskModel}}}}}}}}},
            {"network", {{"adapters", adapters}}},
            {"processes",
             {{"host", java},
              {"list",
               {{{"id", 1500}, {"parent", 1400}, {"image", "C:\\Windows\\explorer.exe"}},
                {{"id", 2900}, {"parent", 1500}, {"image", b.path}},
                {{"id", 3000}, {"parent", 2900}, {"image", launcher}},
                {{"id", 3010}, {"parent", 3000}, {"image", java}}}}}},
            {"files",
             {{b.path,
               {{"version",
                 {{"translations", {"000004b0"}},
                  {"strings", {{"000004b0", {{"ProductVersion", browserVersion}}}}}}}}}}}};
  }

  // Runs one day in two passes: the first ages, replaces and clones stations, the second collects
  // those that report. Stations made in the first pass take part in the second on the same day.
  void Day(int day) {
    struct Due {
      std::time_t when;
      StationState* station;
    };
    std::vector<Due> due;
    // Fixed before the loop, because replacements and clones are appended to the list during it
    // and must not be visited on the day they are made.
    const std::size_t count = stations_.size();
    for (std::size_t i = 0; i < count; ++i) {
      StationState* s = stations_[i].get();
      if (s->retired) continue;
      if (day >= s->retireDay) {
        s->retired = true;
        Event(*s, day, "machine_replacement");
        StationState& next = NewStation(nextIndex_++, day, s, false);
        Event(next, day, "new_machine", {{"replaces", s->id}});
        // The rest of this pass applies to the successor. Its firstDay is today, so it has no
        // changes yet.
        s = &next;
      }
      if (day > s->firstDay) ApplyChurn(*s, day);
      // The rate holds for the whole run and is spread over its days: 5 clones per 1000 stations
      // in 100 days give a chance of 0.00005 per station and day.
      if (s->reported && Chance(s->random, p_.diskClonesPer1000Stations / 1000.0 / o_.days)) {
        Clone(*s, day, false);
      }
      // The rate refers to all stations but only virtual machines are drawn, so it is divided by
      // their fraction: at a fraction of 0.1 the chance for each is ten times as high. The test
      // for a fraction above 0 guards that division.
      if (s->reported && s->virtualMachine && p_.virtualMachineFraction > 0 &&
          Chance(s->random, p_.vmClonesPer1000Stations / 1000.0 / o_.days / p_.virtualMachineFraction)) {
        Clone(*s, day, true);
      }
      // A report that went elsewhere: the number is used up but nothing is written, so the stream
      // shows a gap.
      if (Chance(s->random, p_.unseenReportsPerDay)) {
        User& u = s->users[0];
        if (u.counter < 0xFFFFFFFFu) ++u.counter;
        u.highest = std::max(u.highest, u.counter);
      }
    }
    for (auto& owned : stations_) {
      StationState* s = owned.get();
      if (s->retired) continue;
      // A station that has not reported yet does so today without a draw, so its first report
      // falls on the day it was made.
      if (!s->reported || Chance(s->random, p_.reportProbabilityPerDay)) {
        // Working hours, 08:00 to 18:00 of the start's time of day onwards.
        due.push_back(Due{DayStart(day) + static_cast<std::time_t>(s->random() % 36000), s});
      }
    }
    // Stable, so reports of the same second stay in the order of the stations.
    std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.when < b.when; });
    std::vector<std::pair<std::time_t, SentReport>> replays;
    for (const Due& d : due) {
      Report(*d.station, day, d.when);
      // Drawn with the shard's generator, so replays leave the draws of the stations untouched.
      // The report just sent is already in the station's recent list and can itself be the one
      // picked.
      if (Chance(random_, p_.replaysPer1000Reports / 1000.0)) {
        // Someone who caught a recent report of some station sends it again later.
        const StationState& victim = *stations_[random_() % stations_.size()];
        if (!victim.recent.empty()) {
          const SentReport& old = victim.recent[random_() % victim.recent.size()];
          // The text is repeated unchanged and just the truth is relabelled; station, user and
          // number remain those of the first sending.
          SentReport again = old;
          again.truth["kind"] = "replay";
          again.truth["events"] = json::array();
          again.truth["first"] = false;
          again.truth["day"] = day;
          again.truth.erase("counter_reused");
          replays.emplace_back(d.when + 1 + static_cast<std::time_t>(random_() % 3600), again);
        }
      }
    }
    std::stable_sort(replays.begin(), replays.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // The day's honest reports are written; replays go after them, in their
    // own order (the stream is ordered by arrival, which a replay breaks no
    // less than a real one would).
    for (const auto& [when, sent] : replays) {
      ++totals_.replays;
      // Honest reports come at most 35999 seconds into the day, so a floor of 36001 puts a replay
      // after all of them: one planned for second 21000 is written with 36001, one for 38000 keeps
      // its time.
      Emit(std::max(when, DayStart(day) + 36001), sent.truth, sent.text);
    }
  }

  const Parameters& p_;
  const Catalogue& c_;
  const Options& o_;
  std::ostream& reports_;
  std::ostream& truth_;
  std::ostream& events_;
  Random random_;
  std::time_t start_ = 0;
  std::set<std::string> placeholderModels_;
  std::vector<std::unique_ptr<StationState>> stations_;
  std::uint64_t nextIndex_ = 0;
  // The machine that the current purchase batch is made of; batchLeft_ counts the stations that
  // still take it.
  const Machine* batchMachine_ = nullptr;
  int batchLeft_ = 0;
  Totals totals_;

 public:
  // Without this call the stations made during the run would be numbered from 0 and repeat the ids
  // and seeds of the first fleet.
  void SetFirstFreeIndex(std::uint64_t index) { nextIndex_ = index; }
};

}  // namespace

// Reads the optional start and the rates; a rate that is absent keeps the value Parameters begins
// with. A rate without a number or without a text naming its source is refused, as is an unknown
// name.
Parameters ReadParameters(const std::string& path) {
  json j;
  try {
    j = json::parse(ReadWholeFile(path));
  } catch (const json::exception& e) {
    throw std::runtime_error(path + ": " + e.what());
  }
  Parameters p;
  if (!j.is_object() || !j.contains("rates") || !j.at("rates").is_object()) {
    throw std::runtime_error(path + ": expected {\"rates\": {...}}");
  }
  if (j.contains("start")) p.start = j.at("start").get<std::string>();
  for (auto it = j.at("rates").begin(); it != j.at("rates").end(); ++it) {
    const json& rate = it.value();
    if (!rate.is_object() || !rate.contains("value") || !rate.at("value").is_number() || !rate.contains("source") ||
        !rate.at("source").is_string() || rate.at("source").get<std::string>().empty()) {
      throw std::runtime_error(path + ": rate " + it.key() + " needs a number \"value\" and a \"source\"");
    }
    std::string error;
    if (!Assign(p, it.key(), rate.at("value").get<double>(), &error)) throw std::runtime_error(path + ": " + error);
  }
  // Checked after the loop, because the two limits may come in either order.
  if (p.machineReplacementYearsMax < p.machineReplacementYearsMin) {
    throw std::runtime_error(path + ": machine_replacement_years_max is below machine_replacement_years_min");
  }
  // Called for its exception alone, so that a malformed start is reported when the parameters are
  // read and not when the fleet is made.
  ParseStart(p.start);
  return p;
}

// Applies one NAME=VALUE text over the parameters already read. It returns false with the reason
// in error where ReadParameters would throw.
bool SetParameter(Parameters& p, const std::string& assignment, std::string* error) {
  const std::size_t equals = assignment.find('=');
  if (equals == std::string::npos) {
    *error = "expected NAME=VALUE: " + assignment;
    return false;
  }
  const std::string value = assignment.substr(equals + 1);
  char* end = nullptr;
  const double number = std::strtod(value.c_str(), &end);
  // strtod stops at the first character that does not fit, so "0.5x" leaves end before the x and
  // is refused, as is an empty value.
  if (value.empty() || end != value.c_str() + value.size()) {
    *error = "not a number: " + assignment;
    return false;
  }
  return Assign(p, assignment.substr(0, equals), number, error);
}

// Loads the machines and the MAC prefixes from the data directory. A malformed file throws, with
// its path in the message.
Catalogue ReadCatalogue(const std::string& dataDir) {
  Catalogue c;
  const std::string hardware = dataDir + "/hardware.tsv.gz";
  const std::vector<std::string> header = {
      "source",           "category",     "battery",      "smbios",       "bios_vendor",   "bios_version",
      "bios_date",        "sys_manufacturer", "sys_product", "sys_version", "sys_sku",       "sys_family",
      "board_manufacturer", "board_product", "board_version", "cpu_manufacturer", "cpu_version", "cpu_id"};
  for (const auto& row : ReadTable(ReadGzip(hardware), hardware, header)) {
    Machine m;
    m.source = row[0], m.category = row[1], m.battery = row[2] == "1";
    // A version that cannot be read counts as 2.7. Text after the second number is ignored, so
    // "3.2.1" gives 3.2.
    if (std::sscanf(row[3].c_str(), "%d.%d", &m.smbiosMajor, &m.smbiosMinor) != 2) m.smbiosMajor = 2, m.smbiosMinor = 7;
    m.smbiosMajor = std::clamp(m.smbiosMajor, 2, 3), m.smbiosMinor = std::clamp(m.smbiosMinor, 0, 99);
    m.biosVendor = row[4], m.biosVersion = row[5], m.biosDate = row[6];
    m.manufacturer = row[7], m.product = row[8], m.version = row[9], m.sku = row[10], m.family = row[11];
    m.boardManufacturer = row[12], m.boardProduct = row[13], m.boardVersion = row[14];
    m.cpuManufacturer = row[15], m.cpuVersion = row[16];
    const std::string where = hardware + ": " + m.source;
    if (row[17].size() != 16) throw std::runtime_error(where + ": the processor ID is not 16 hex digits");
    // The first eight digits are the signature (EAX), the last eight the feature bits (EDX).
    m.cpuSignature = LittleEndianWord(row[17], 0, where);
    m.cpuFeatures = LittleEndianWord(row[17], 8, where);
    // Virtual machines of other makers are left out, because NewStation and Profile describe a
    // virtual machine as a VMware guest. Rows of the category "Server_Or_Other" are dropped too.
    if (m.category == "Virtual_Machine") {
      if (m.manufacturer.find("VMware") != std::string::npos) c.virtualMachines.push_back(m);
    } else if (m.category != "Server_Or_Other") {
      c.machines.push_back(m);
    }
  }
  const std::string prefixes = dataDir + "/mac-prefixes.tsv";
  for (const auto& row : ReadTable(ReadWholeFile(prefixes), prefixes, {"group", "prefix", "organisation"})) {
    // Lower-case digits are refused here, unlike in HexWord.
    if (row[1].size() != 6 || row[1].find_first_not_of("0123456789ABCDEF") != std::string::npos) {
      throw std::runtime_error(prefixes + ": not a 6-digit prefix: " + row[1]);
    }
    // A group may have several lines; its prefixes are gathered, and Mac picks one of them for
    // each adapter.
    c.macPrefixes[row[0]].push_back(static_cast<std::uint32_t>(std::stoul(row[1], nullptr, 16)));
  }
  return c;
}

Totals MakeFleet(const Parameters& parameters, const Catalogue& catalogue, const Options& options,
                 std::ostream& reports, std::ostream& truth, std::ostream& events) {
  // Shards and days are used as divisors during the run, so neither may be 0. A fleet of 0
  // stations is allowed and writes nothing.
  if (options.stations < 0 || options.days < 1 || options.shards < 1 || options.shard < 0 ||
      options.shard >= options.shards) {
    throw std::runtime_error("a fleet needs stations >= 0, days >= 1 and 0 <= shard < shards");
  }
  // With 1000 stations, shard 2 numbers its later stations from 200001001 on, and shard 0 from
  // 1001.
  FleetMaker maker(parameters, catalogue, options, reports, truth, events);
  // Stations made during the run (replacements, clones) take indices beyond
  // the first fleet's, apart for each shard, so that shards never share one.
  maker.SetFirstFreeIndex(static_cast<std::uint64_t>(options.stations) + 1 +
                          static_cast<std::uint64_t>(options.shard) * 100000000ull);
  return maker.Run();
}

}  // namespace Vurn::Fleet
