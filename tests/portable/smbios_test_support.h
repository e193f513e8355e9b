// SMBIOS tables for tests, built byte by byte with the offsets of every
// structure recorded, so that expectations can be computed from the layout
// rather than from the parser.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace SmbiosTest {

struct Structure {
  std::uint8_t type;
  // The formatted area after the 4-byte header (offsets 0x04 on).
  std::vector<std::uint8_t> formatted;
  std::vector<std::string> strings;
};

struct Table {
  std::vector<std::uint8_t> bytes;
  std::vector<std::size_t> starts;  // offset of each structure
  std::vector<std::size_t> ends;    // one past its closing double NUL
};

inline Table Build(const std::vector<Structure>& structures) {
  Table t;
  std::uint16_t handle = 0;
  for (const Structure& s : structures) {
    t.starts.push_back(t.bytes.size());
    t.bytes.push_back(s.type);
    t.bytes.push_back(static_cast<std::uint8_t>(4 + s.formatted.size()));
    t.bytes.push_back(static_cast<std::uint8_t>(handle));
    t.bytes.push_back(static_cast<std::uint8_t>(handle >> 8));
    ++handle;
    t.bytes.insert(t.bytes.end(), s.formatted.begin(), s.formatted.end());
    for (const std::string& text : s.strings) {
      t.bytes.insert(t.bytes.end(), text.begin(), text.end());
      t.bytes.push_back(0);
    }
    if (s.strings.empty()) t.bytes.push_back(0);
    t.bytes.push_back(0);
    t.ends.push_back(t.bytes.size());
  }
  return t;
}

// A type 1 formatted area (SMBIOS 2.4 layout, 0x1B bytes in all) with the
// given string numbers and UUID.
inline std::vector<std::uint8_t> System(std::uint8_t manufacturer, std::uint8_t product,
                                        const std::vector<std::uint8_t>& uuid) {
  std::vector<std::uint8_t> f(0x1B - 4, 0);
  f[0x04 - 4] = manufacturer;
  f[0x05 - 4] = product;
  for (std::size_t i = 0; i < 16 && i < uuid.size(); ++i) f[0x08 - 4 + i] = uuid[i];
  f[0x18 - 4] = 0x06;
  return f;
}

// A type 2 formatted area (0x0F bytes in all) with its product string number.
inline std::vector<std::uint8_t> Board(std::uint8_t product) {
  std::vector<std::uint8_t> f(0x0F - 4, 0);
  f[0x04 - 4] = 1;
  f[0x05 - 4] = product;
  f[0x0D - 4] = 0x0A;
  return f;
}

inline const std::vector<std::uint8_t>& SampleUuid() {
  static const std::vector<std::uint8_t> uuid = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                                 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  return uuid;
}

// BIOS, system, two baseboards, end of table.
inline Table Sample() {
  return Build({
      {0, std::vector<std::uint8_t>{1, 2, 0x00, 0xF0, 3, 0x0F}, {"Vendor", "V1.0", "01/02/2013"}},
      {1, System(1, 2, SampleUuid()), {"Maker", "Model X"}},
      {2, Board(2), {"Maker", "FIRST-BOARD"}},
      {2, Board(1), {"SECOND-BOARD"}},
      {127, {}, {}},
  });
}

// A 31-byte 2.x entry point with both checksums right.
inline std::vector<std::uint8_t> EntryPoint(std::uint8_t major, std::uint8_t minor, std::uint16_t length,
                                            std::uint32_t address, std::uint16_t count) {
  std::vector<std::uint8_t> ep = {'_', 'S', 'M', '_', 0, 0x1F, major, minor, 0, 1, 0, 0, 0, 0, 0, 0,
                                  '_', 'D', 'M', 'I', '_', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x27};
  ep[0x16] = static_cast<std::uint8_t>(length), ep[0x17] = static_cast<std::uint8_t>(length >> 8);
  for (int i = 0; i < 4; ++i) ep[0x18 + i] = static_cast<std::uint8_t>(address >> (8 * i));
  ep[0x1C] = static_cast<std::uint8_t>(count), ep[0x1D] = static_cast<std::uint8_t>(count >> 8);
  unsigned sum = 0;
  for (int i = 0x10; i < 0x1F; ++i) sum += ep[i];
  ep[0x15] = static_cast<std::uint8_t>(-sum);
  sum = 0;
  for (int i = 0; i < 0x1F; ++i) sum += ep[i];
  ep[0x04] = static_cast<std::uint8_t>(-sum);
  return ep;
}

}  // namespace SmbiosTest
