// The per-release table of the format page (and its copy in the README):
// for each column a station profile of tests/profiles/releases/, for each
// row what a server gets from that station. Each column's station makes two
// reports; every cell is read from them and must say what the table says.
// So the table cannot drift from the library, and a change that alters what
// a release gives fails here until the table says so.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../../include/vurnmsb.h"
#include "fixed_clock.h"
#include "platform/sim/station.h"
#include "server/built_in_settings.h"
#include "station_fixture.h"

namespace {

const char kBegin[] = "<!-- release table -->";
const char kEnd[] = "<!-- end of release table -->";

struct Table {
  std::vector<std::string> columns;   // the headings
  std::vector<std::string> profiles;  // one per column
  std::vector<std::pair<std::string, std::vector<std::string>>> rows;
  std::string text;                   // the block as it stands
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::size_t at = line.find('|');
  while (at != std::string::npos) {
    const std::size_t next = line.find('|', at + 1);
    if (next == std::string::npos) break;
    std::string cell = line.substr(at + 1, next - at - 1);
    const std::size_t first = cell.find_first_not_of(' ');
    cell = first == std::string::npos ? "" : cell.substr(first, cell.find_last_not_of(' ') - first + 1);
    if (cell.size() >= 2 && cell.front() == '`' && cell.back() == '`') cell = cell.substr(1, cell.size() - 2);
    cells.push_back(cell);
    at = next;
  }
  return cells;
}

Table ReadTable(const std::string& path) {
  Table table;
  const std::string text = ReadFile(path);
  const std::size_t begin = text.find(kBegin);
  const std::size_t end = text.find(kEnd);
  if (begin == std::string::npos || end == std::string::npos || end < begin) return table;
  table.text = text.substr(begin, end - begin);
  std::istringstream lines(table.text);
  std::string line;
  int tableLine = 0;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] != '|') continue;
    std::vector<std::string> cells = Cells(line);
    if (cells.empty()) continue;
    const std::string head = cells.front();
    cells.erase(cells.begin());
    switch (tableLine++) {
      case 0: table.columns = cells; break;
      case 1: break;  // |---|
      case 2: table.profiles = cells; break;
      default: table.rows.emplace_back(head, cells);
    }
  }
  return table;
}

std::string Field(const Vurn::Server::OpenedReport& r, const std::string& key) {
  const std::string* value = r.Field(key);
  return value == nullptr ? "<absent>" : *value;
}

std::string HostField(const Vurn::Server::OpenedReport& r, const std::string& key) {
  const std::string* value = r.HostField(key);
  return value == nullptr ? "<absent>" : *value;
}

// What a server gets in one row, by the forms of the format page.
std::string Cell(const std::string& row, const Vurn::Server::OpenedReport& first,
                 const Vurn::Server::OpenedReport& second) {
  if (!first.ok() || !second.ok()) return "fails";
  if (row.size() == 1 && row[0] >= 'A' && row[0] <= 'F') {
    const std::string value = HostField(first, row);
    if (value == "<absent>") return "fails";
    return value == "FFFFFFFF" ? "empty" : "value";  // the checksum of the empty text
  }
  if (row == "counter") {
    // The first report's counter n, then n + 1 in the next.
    const std::string i1 = HostField(first, "I"), i2 = HostField(second, "I");
    for (std::uint32_t n = 0; n < 16; ++n) {
      if (std::to_string(Vurn::Server::SequenceValue(n)) == i1) {
        return std::to_string(Vurn::Server::SequenceValue(n + 1)) == i2 ? "advances" : "fails";
      }
    }
    return "fails";
  }
  const std::string value = Field(first, row);
  if (value == "<absent>") return "empty";
  if (row == "28" && value == "0") return "empty";   // no current MAC address
  if (row == "36" && value == "[]") return "empty";  // no program could be named
  return "value";
}

void CheckTable(const std::string& page) {
  SCOPED_TRACE(page);
  const Table table = ReadTable(std::string(VURN_SOURCE_DIR) + "/" + page);
  ASSERT_FALSE(table.columns.empty()) << "no release table in " << page;
  ASSERT_EQ(table.profiles.size(), table.columns.size());
  const std::vector<std::string> rows = {"A", "B", "C", "D", "E", "F", "1", "28", "35", "36", "56", "counter"};
  ASSERT_EQ(table.rows.size(), rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    EXPECT_EQ(table.rows[r].first, rows[r]);
    ASSERT_EQ(table.rows[r].second.size(), table.columns.size()) << rows[r];
  }
  FixedClock clock(1236236649);
  FixedTimeZone zone("VRN+08");
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    SCOPED_TRACE(table.columns[c] + " (" + table.profiles[c] + ")");
    StationTest t(Vurn::Platform::Sim::LoadStationProfileFile(
        std::string(VURN_SOURCE_DIR) + "/tests/profiles/releases/" + table.profiles[c] + ".json"));
    const auto first = Vurn::Server::OpenReport(IdentificaEstacao(), Vurn::Server::BuiltInSettings());
    const auto second = Vurn::Server::OpenReport(IdentificaEstacao(), Vurn::Server::BuiltInSettings());
    for (const auto& [row, cells] : table.rows) {
      EXPECT_EQ(Cell(row, first, second), cells[c]) << "row " << row;
    }
  }
}

TEST(ReleaseTable, TheFormatPageSaysWhatEachReleaseGives) { CheckTable("docs/report-format.md"); }

TEST(ReleaseTable, TheReadmeHoldsTheSameTable) {
  const Table page = ReadTable(std::string(VURN_SOURCE_DIR) + "/docs/report-format.md");
  const Table readme = ReadTable(std::string(VURN_SOURCE_DIR) + "/README.md");
  ASSERT_FALSE(page.text.empty());
  EXPECT_EQ(readme.text, page.text);
}

}  // namespace
