/*
 * Turns a loaded SMBIOS table into text answers. Load fills the table; a getter then finds the
 * first structure of its type, checks that its length covers the wanted field, and reads the
 * string or UUID. Before a successful load the table's copy is empty, so the walk has no bytes to
 * search. Each failure ends in an empty string, which does not tell a missing table from a missing
 * field.
 */
#include "hardware/smbios/dmi_decode.h"

#include "hardware/smbios/smbios_parse.h"

namespace Vurn::Hardware {
namespace {

constexpr std::uint8_t kSystemType = 1;
constexpr std::uint8_t kBaseboardType = 2;
constexpr std::size_t kManufacturerOffset = 0x04;
constexpr std::size_t kProductOffset = 0x05;
constexpr std::size_t kBoardProductOffset = 0x05;
constexpr std::size_t kUuidOffset = 0x08;
// One past the UUID: 0x08 plus 16 bytes, so the structure must be at least 24 bytes long.
constexpr std::size_t kUuidEnd = 0x18;
constexpr std::size_t kTextSize = 1024;
constexpr std::size_t kUuidTextSize = 37;

}  // namespace

// The table is held by shared pointer, so copies of this object use the same one and a Load
// through any of them serves all.
CDmiDecode::CDmiDecode() : table_(std::make_shared<CDmiTable>()) {}

CDmiDecode::CDmiDecode(int osFamily) : table_(std::make_shared<CDmiTable>(osFamily)) {}

CDmiDecode::~CDmiDecode() = default;

bool CDmiDecode::Load(Vurn::Request::Call* call) { return table_->Load(call); }

// The table as far as both its announced length and the copy reach.
std::size_t CDmiDecode::WalkableSize() const {
  // The copy may be larger than the table: with 3000 bytes announced and 65536 held, the walk ends
  // at 3000.
  const std::size_t held = table_->GetBuffer()->size();
  return table_->GetLength() < held ? table_->GetLength() : held;
}

// The header found points into the table's copy, which a later Load replaces, so it must not be
// kept across a Load.
bool CDmiDecode::FindStructure(std::uint8_t type, DmiHeader& header) const {
  const auto buffer = table_->GetBuffer();
  return FindSmbiosStructure(buffer->data(), WalkableSize(), table_->GetCount(), type, header);
}

bool CDmiDecode::GetString(const DmiHeader& header, std::uint8_t number, char* out, std::size_t outSize) const {
  const auto buffer = table_->GetBuffer();
  return ReadSmbiosString(buffer->data(), WalkableSize(), header, number, out, outSize);
}

bool CDmiDecode::FormatUuid(const std::uint8_t* bytes, std::uint16_t version, char* out, std::size_t outSize) {
  return FormatSmbiosUuid(bytes, version, out, outSize);
}

std::string CDmiDecode::StringField(std::uint8_t type, std::size_t offset) const {
  DmiHeader header;
  // A structure too short for the field has no such string.
  if (!FindStructure(type, header) || header.length <= offset) return std::string();
  char text[kTextSize] = {};
  // The byte at offset is a string number, not text: a 1 there means the first string after the
  // formatted area.
  return GetString(header, header.data[offset], text, sizeof text) ? std::string(text) : std::string();
}

std::string CDmiDecode::GetSystemUuid() const {
  DmiHeader header;
  // Before SMBIOS 2.1 the system structure is 8 bytes and has no UUID.
  if (!FindStructure(kSystemType, header) || header.length < kUuidEnd) return std::string();
  char text[kUuidTextSize] = {};
  return FormatUuid(header.data + kUuidOffset, table_->GetVersion(), text, sizeof text) ? std::string(text)
                                                                                       : std::string();
}

std::string CDmiDecode::GetSystemManufacturer() const { return StringField(kSystemType, kManufacturerOffset); }

std::string CDmiDecode::GetSystemProductName() const { return StringField(kSystemType, kProductOffset); }

std::string CDmiDecode::GetBoardProduct() const { return StringField(kBaseboardType, kBoardProductOffset); }

}  // namespace Vurn::Hardware
