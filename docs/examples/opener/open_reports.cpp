// A small server program on the opener library: reads the reports that
// stations sent, one a line, from standard input, opens each with the
// settings file named on the command line and prints one line per report:
//
//   opened STATION_KEY COUNTER_VALUE     (fields 1 and I)
//   rejected STATUS: WHY                 (any other status)
//
// or, with --json, the whole opened report as one JSON object a line (what
// `vurn open --batch` prints). Exits 0 when every report opened, 1 when one
// did not, 2 on a usage or settings error.
#include <vurn_report_opener.h>

#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
  const bool json = argc == 3 && std::string(argv[1]) == "--json";
  if (argc != 2 && !json) {
    std::cerr << "usage: open_reports [--json] SETTINGS_FILE < reports.txt\n";
    return 2;
  }
  std::ifstream file(argv[argc - 1], std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  if (!file) {
    std::cerr << "cannot read " << argv[argc - 1] << "\n";
    return 2;
  }
  std::string error;
  const std::optional<Vurn::Server::ServerSettings> settings = Vurn::Server::ParseServerSettings(text.str(), &error);
  if (!settings) {
    std::cerr << "settings: " << error << "\n";  // names the setting, never a value
    return 2;
  }

  // One opener makes its key schedules once and may serve many threads.
  const Vurn::Server::ReportOpener opener(*settings);
  Vurn::Server::OpenedReport report;
  std::string line;
  bool allOpened = true;
  while (std::getline(std::cin, line)) {
    // Space, tab, CR and LF around a report are no part of it (a CRLF line
    // opens like an LF line); the opener takes the report exactly.
    const std::size_t begin = line.find_first_not_of(" \t\r\n");
    const std::string_view trimmed =
        begin == std::string::npos ? std::string_view()
                                   : std::string_view(line).substr(begin, line.find_last_not_of(" \t\r\n") + 1 - begin);
    opener.Open(trimmed, &report);  // reuses the storage of the last report
    allOpened = allOpened && report.ok();
    if (json) {
      std::cout << Vurn::Server::ReportToJson(report) << "\n";
    } else if (report.ok()) {
      // Values are the station's bytes; an opened report has fields 1 and I.
      const std::string* stationKey = report.Field("1");
      std::cout << "opened " << (stationKey ? *stationKey : "-") << " " << *report.HostField("I") << "\n";
    } else {
      std::cout << "rejected " << Vurn::Server::StatusName(report.status) << ": " << report.Message() << "\n";
    }
  }
  return allOpened ? 0 : 1;
}
