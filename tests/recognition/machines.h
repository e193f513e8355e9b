// Crafted machines and their opened reports, with every identifier made
// from its sources the way the report format page says, so that tests can
// change one source (a disk, an adapter, a rename) and see what follows.
#pragma once

#include <cstdio>
#include <cstdint>
#include <string>

#include "vurn_report_opener.h"

namespace RecognitionTest {

inline std::string H(const std::string& text) {
  char out[9];
  std::snprintf(out, sizeof out, "%08X", static_cast<unsigned>(static_cast<std::uint32_t>(Vurn::Server::SignedChecksum(text))));
  return out;
}

struct Machine {
  std::string computer = "PC-0001";  // stands for field 1's sources
  std::string macs = "00:1A:2B:3C:4D:5E";
  std::string diskSerial = "WD-WCAV12345678";
  std::string uuid = "4C4C4544-0042-3510-8052-B4C04F565931";
  std::string board = "0X8DXD";
  std::string cpuid = "GenuineIntel 000306A9 BFEBFBFF";
  std::string folderTime = "2011-03-04 10:11:12";
  std::string vm = "0";
  std::string windows = "2.6.1.7601.1.0.1.256";
  std::string browser = "IE8.00.7601.17514";
  std::string hostPath = "C:\\Program Files\\Java\\jre6\\bin\\java.exe";
};

// A machine whose every source differs from another of a different seed.
inline Machine MachineNumber(int seed) {
  Machine m;
  const std::string s = std::to_string(seed);
  m.computer = "PC-" + s;
  m.macs = "00:1A:2B:" + s;
  m.diskSerial = "DISK-" + s;
  m.uuid = "UUID-" + s;
  m.board = "BOARD-" + s;
  m.cpuid = "CPU-" + s;
  m.folderTime = "FOLDER-" + s;
  return m;
}

inline Vurn::Server::OpenedReport ReportOf(const Machine& m, std::uint32_t n, const std::string& time = "03/04/2009 23:04:09") {
  const std::string key = H(m.computer);
  const std::string net = m.macs.empty() ? "0" : H(m.macs);
  const std::string disk = H(m.diskSerial), macs = H(m.macs), cpu = H(m.cpuid), folder = H(m.folderTime);
  Vurn::Server::OpenedReport r;
  r.status = Vurn::Server::OpenStatus::kOpened;
  r.fields = {{"1", key},
              {"28", net},
              {"3", "30"},
              {"2", "E1.2.0.0"},
              {"56", "0"},
              {"36", m.browser},
              {"35", m.windows},
              {"41", "00" + key + (net == "0" ? "00000000" : net)},
              {"42", "01" + H(disk + "duz") + H(macs + "duz")},
              {"43", "02" + H(cpu + "duz") + H(folder + "duz")},
              {"44", "03" + H(key + net + disk + "duz") + H(macs + cpu + folder + "duz")},
              {"45", "04" + H(H(m.uuid + m.board + m.folderTime + m.cpuid + m.diskSerial + m.vm) + "duz")},
              {"46", "05" + H(H(m.uuid + m.cpuid + m.diskSerial + m.vm) + "duz")},
              {"47", "06" + H(H(m.board + m.folderTime + m.diskSerial + m.vm) + "duz")},
              {"60", "sealed"}};
  r.hostRecord = {{"A", cpu},
                  {"B", disk},
                  {"C", H(m.uuid)},
                  {"D", H(m.board)},
                  {"E", H(m.vm)},
                  {"F", folder},
                  {"G", time},
                  {"H", std::to_string(Vurn::Server::SignedChecksum(time))},
                  {"I", std::to_string(Vurn::Server::SequenceValue(n))},
                  {"J", ""},
                  {"K", m.hostPath},
                  {"L", std::to_string(Vurn::Server::SignedChecksum(m.hostPath))},
                  {"M", ""}};
  r.timeChecksumOk = r.pathChecksumOk = true;
  return r;
}

// The station time of the k-th report of a stream (each report its own).
inline std::string TimeOf(int k) {
  char text[32];
  std::snprintf(text, sizeof text, "01/%02d/2010 %02d:%02d:%02d", 1 + (k / 86400) % 28, (k / 3600) % 24, (k / 60) % 60, k % 60);
  return text;
}

}  // namespace RecognitionTest
