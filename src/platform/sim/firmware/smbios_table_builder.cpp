// SMBIOS tables and entry points built by code, for the default station and
// for profiles that describe a table by its texts.
#include "platform/sim/firmware/smbios_table_builder.h"

#include <cctype>

namespace Vurn::Platform::Sim {
namespace {

// Numbers texts into a structure's string set; an empty text has no string
// (number 0), as the SMBIOS rules require.
class StringSet {
 public:
  explicit StringSet(SmbiosStructure& structure) : structure_(structure) {}
  std::uint8_t Add(const std::string& text) {
    // Nothing is stored for an empty text, so the texts after it move up one number: without a
    // serial, the system's SKU is string 4 and not 5.
    if (text.empty()) return 0;
    structure_.strings.push_back(text);
    // The size after the push is the number of the new string, counted from 1. Equal texts are not
    // shared: the default product and SKU read the same but become strings 2 and 5.
    return static_cast<std::uint8_t>(structure_.strings.size());
  }

 private:
  // Refers to the caller's structure, which must outlive the set.
  SmbiosStructure& structure_;
};

// The formatted area after the 4-byte header, addressed by the offsets of
// the SMBIOS layouts (which count the header).
void Put(SmbiosStructure& s, std::size_t offset, std::uint8_t value) {
  // Offset 0x08 is index 4 and needs 5 bytes, hence offset - 3. Offsets passed over are filled
  // with zeros, and offset must be at least 4, since the header is not kept here.
  if (s.formatted.size() < offset - 3) s.formatted.resize(offset - 3, 0);
  s.formatted[offset - 4] = value;
}
// Low byte first, as SMBIOS stores its words.
void Put16(SmbiosStructure& s, std::size_t offset, std::uint16_t value) {
  Put(s, offset, static_cast<std::uint8_t>(value));
  Put(s, offset + 1, static_cast<std::uint8_t>(value >> 8));
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::vector<std::uint8_t> BuildSmbiosTable(const std::vector<SmbiosStructure>& structures) {
  std::vector<std::uint8_t> table;
  for (const SmbiosStructure& s : structures) {
    table.push_back(s.type);
    // The length counts the header but not the strings. It is one byte, so the formatted area may
    // hold at most 251 bytes.
    table.push_back(static_cast<std::uint8_t>(4 + s.formatted.size()));
    table.push_back(static_cast<std::uint8_t>(s.handle));
    table.push_back(static_cast<std::uint8_t>(s.handle >> 8));
    table.insert(table.end(), s.formatted.begin(), s.formatted.end());
    for (const std::string& text : s.strings) {
      table.insert(table.end(), text.begin(), text.end());
      table.push_back(0);
    }
    // A set without strings still needs two NULs, one here and one below. Otherwise the last
    // string's own terminator is the first of the pair.
    if (s.strings.empty()) table.push_back(0);
    table.push_back(0);
  }
  return table;
}

std::vector<std::uint8_t> BuildSmbiosEntryPoint(std::uint8_t major, std::uint8_t minor, std::uint16_t tableLength,
                                                std::uint32_t tableAddress, std::uint16_t structureCount) {
  // Both checksum bytes must still be zero when their sums are taken, which this fill provides.
  std::vector<std::uint8_t> ep(0x1F, 0);
  ep[0] = '_', ep[1] = 'S', ep[2] = 'M', ep[3] = '_';
  ep[0x05] = 0x1F;
  ep[0x06] = major;
  ep[0x07] = minor;
  ep[0x08] = 0x00, ep[0x09] = 0x01;  // largest structure: 256 bytes
  const char dmi[] = "_DMI_";
  // Copies the five characters without the literal's terminating NUL.
  for (int i = 0; i < 5; ++i) ep[0x10 + i] = static_cast<std::uint8_t>(dmi[i]);
  ep[0x16] = static_cast<std::uint8_t>(tableLength);
  ep[0x17] = static_cast<std::uint8_t>(tableLength >> 8);
  for (int i = 0; i < 4; ++i) ep[0x18 + i] = static_cast<std::uint8_t>(tableAddress >> (8 * i));
  ep[0x1C] = static_cast<std::uint8_t>(structureCount);
  ep[0x1D] = static_cast<std::uint8_t>(structureCount >> 8);
  // One decimal digit per half byte: version 2.7 gives 0x27.
  ep[0x1E] = static_cast<std::uint8_t>(((major % 10) << 4) | (minor % 10));  // BCD revision
  unsigned intermediate = 0;
  for (int i = 0x10; i < 0x1F; ++i) intermediate += ep[i];
  // Makes the bytes from 0x10 on add up to 0 modulo 256. If the sum ends in 0x45, 0xBB is stored;
  // if it ends in 0x00, 0x100 is cut to 0.
  ep[0x15] = static_cast<std::uint8_t>(0x100u - (intermediate & 0xFFu));
  unsigned whole = 0;
  for (int i = 0; i < 0x1F; ++i) whole += ep[i];
  // Comes last because this sum covers all 31 bytes, the intermediate checksum among them.
  ep[0x04] = static_cast<std::uint8_t>(0x100u - (whole & 0xFFu));
  return ep;
}

// The order of the Add calls fixes the string numbers, and each structure has a StringSet of its
// own because numbering starts again at 1.
std::vector<SmbiosStructure> MakeSmbiosStructures(const SmbiosDescription& d) {
  std::vector<SmbiosStructure> structures;

  SmbiosStructure bios;
  bios.type = 0, bios.handle = 0x0000;
  {
    StringSet strings(bios);
    Put(bios, 0x04, strings.Add(d.biosVendor));
    Put(bios, 0x05, strings.Add(d.biosVersion));
    Put16(bios, 0x06, 0xF000);  // start segment
    Put(bios, 0x08, strings.Add(d.biosDate));
    Put(bios, 0x09, 0x0F);  // ROM of 1 MiB
    Put(bios, 0x0A, 0x80);  // characteristics: PCI, upgradeable, shadowing, boot from CD
    Put(bios, 0x0B, 0x98);
    Put(bios, 0x0C, 0x0B);
    Put(bios, 0x11, 0x00);
    Put(bios, 0x12, 0x03);  // ACPI, USB legacy
    Put(bios, 0x13, 0x0D);  // boot-order standard, targeted content distribution, UEFI
    Put(bios, 0x14, 0xFF), Put(bios, 0x15, 0xFF), Put(bios, 0x16, 0xFF), Put(bios, 0x17, 0xFF);
  }
  // Stores a copy, so the structure must be complete by now.
  structures.push_back(bios);

  SmbiosStructure system;
  system.type = 1, system.handle = 0x0100;
  {
    StringSet strings(system);
    Put(system, 0x04, strings.Add(d.manufacturer));
    Put(system, 0x05, strings.Add(d.product));
    Put(system, 0x06, strings.Add(d.version));
    Put(system, 0x07, strings.Add(d.serial));
    // Fills offsets 0x08 to 0x17. The bytes are already in stored order, so no version is needed
    // here.
    for (std::size_t i = 0; i < 16; ++i) Put(system, 0x08 + i, d.uuid[i]);
    Put(system, 0x18, 0x06);  // woken by the power switch
    Put(system, 0x19, strings.Add(d.sku));
    Put(system, 0x1A, strings.Add(d.family));
  }
  structures.push_back(system);

  SmbiosStructure board;
  board.type = 2, board.handle = 0x0200;
  {
    StringSet strings(board);
    Put(board, 0x04, strings.Add(d.boardManufacturer));
    Put(board, 0x05, strings.Add(d.boardProduct));
    Put(board, 0x06, strings.Add(d.boardVersion));
    Put(board, 0x07, strings.Add(d.boardSerial));
    Put(board, 0x08, 0);     // no asset tag
    Put(board, 0x09, 0x01);  // a hosting board
    Put(board, 0x0A, 0);
    Put16(board, 0x0B, 0x0300);  // chassis handle
    Put(board, 0x0D, 0x0A);      // motherboard
    Put(board, 0x0E, 0);
  }
  structures.push_back(board);

  SmbiosStructure end;
  // With no fields and no strings this becomes 7F 04 FF FE 00 00. It must be the last structure,
  // as type 127 marks the end of the table.
  end.type = 127, end.handle = 0xFEFF;
  structures.push_back(end);
  return structures;
}

bool UuidBytesFromText(const std::string& text, std::uint16_t version, std::array<std::uint8_t, 16>& bytes) {
  if (text.size() != 36) return false;
  std::array<std::uint8_t, 16> shown{};
  std::size_t n = 0;
  // Each pass reads one byte as two digits. At a hyphen position i first steps over the hyphen, so
  // from 8 the digits read are 9 and 10, and the next pass starts at 11.
  for (std::size_t i = 0; i < text.size(); i += 2) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return false;
      ++i;
    }
    const int high = HexDigit(text[i]);
    const int low = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
    if (high < 0 || low < 0 || n == 16) return false;
    shown[n++] = static_cast<std::uint8_t>(high * 16 + low);
  }
  if (n != 16) return false;
  // Written only after the whole text has parsed, so a false result leaves the caller's bytes as
  // they were.
  bytes = shown;
  if (version >= 0x0206) {
    // Since 2.6 the first three fields are stored little-endian.
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    // Reads from shown, because reordering within bytes would overwrite values still needed.
    // 5D2C4A1E-8B3F-4E07 becomes 1E 4A 2C 5D 3F 8B 07 4E, and the last eight bytes keep their
    // places.
    for (int i = 0; i < 16; ++i) bytes[i] = shown[order[i]];
  }
  return true;
}

}  // namespace Vurn::Platform::Sim
