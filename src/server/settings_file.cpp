/*
 * Turns the text of a settings file into a SettingsValues, or into nothing plus a reason.
 * ParseSettingsText first gathers the name=value lines into a map, then checks and stores the
 * settings one by one, and last refuses names it does not know. All nine settings are required
 * here, and the five plain text ones may not hold the characters | = ; at all. BuiltInSettings
 * fills the same struct from the program's own values instead.
 */
#include "server/settings_file.h"

#include <cctype>
#include <cstddef>
#include <map>
#include <vector>

#include "codec/settings.h"

namespace Vurn::Server {
namespace {

std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseHexBytes(const std::string& v, std::size_t bytes, std::string* out) {
  if (v.size() != 2 * bytes) return false;
  out->clear();
  for (std::size_t i = 0; i < bytes; ++i) {
    int hi = HexDigit(v[2 * i]), lo = HexDigit(v[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out->push_back(static_cast<char>(hi * 16 + lo));
  }
  return true;
}

bool IsSafeText(const std::string& v, std::size_t length) {
  if (v.size() != length) return false;
  for (char c : v) {
    // A byte of 0x80 or more is refused whichever way char is signed: as negative it is below ' ',
    // as positive above '~'.
    if (c < ' ' || c > '~' || c == '|' || c == '=' || c == ';') return false;
  }
  return true;
}

}  // namespace

std::optional<SettingsValues> ParseSettingsText(const std::string& text, std::string* error) {
  std::string scratch;
  if (error == nullptr) error = &scratch;
  std::map<std::string, std::string> values;
  std::size_t lineNo = 0, pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = Trim(text.substr(pos, end - pos));
    ++lineNo;
    pos = end + 1;
    if (line.empty() || line[0] == '#') continue;
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) {
      *error = "line " + std::to_string(lineNo) + " has no '='";
      return std::nullopt;
    }
    // A repeated name keeps its last value.
    values[Trim(line.substr(0, eq))] = Trim(line.substr(eq + 1));
  }

  SettingsValues out;
  // Each target points into out, so the loop below stores straight into the result.
  struct TextSetting {
    const char* name;
    std::size_t length;
    std::string* target;
  };
  const TextSetting texts[] = {
      {"envelope_key_suffix", 7, &out.envelopeKeySuffix},
      {"dna_password", 11, &out.dnaPassword},
      {"report_key", 7, &out.reportKey},
      {"host_key", 4, &out.hostKey},
      {"registry_cache_key", 13, &out.registryCacheKey},
  };
  auto missing = [&](const char* name) -> bool {
    // Has to be asked before values[name], which would quietly add an empty entry for an absent
    // name.
    if (values.count(name)) return false;
    *error = std::string("setting '") + name + "' is missing";
    return true;
  };
  auto bad = [&](const char* name, const char* shape) {
    *error = std::string("setting '") + name + "' must be " + shape;
    return std::nullopt;
  };

  if (missing("seal_marker")) return std::nullopt;
  if (!ParseHexBytes(values["seal_marker"], 4, &out.sealMarker)) return bad("seal_marker", "8 hex digits");
  if (missing("seal_iv")) return std::nullopt;
  if (!ParseHexBytes(values["seal_iv"], 8, &out.sealIv)) return bad("seal_iv", "16 hex digits");
  for (const TextSetting& t : texts) {
    if (missing(t.name)) return std::nullopt;
    if (!IsSafeText(values[t.name], t.length)) {
      std::string shape = std::to_string(t.length) + " printable characters other than | = ;";
      *error = std::string("setting '") + t.name + "' must be " + shape;
      return std::nullopt;
    }
    *t.target = values[t.name];
  }

  if (missing("memory_cache_key")) return std::nullopt;
  const std::string& mc = values["memory_cache_key"];
  // At most ten digits cannot overflow the 64-bit n, so the limit of 32 bits can be tested after
  // the loop.
  if (mc.empty() || mc.size() > 10) return bad("memory_cache_key", "a 32-bit unsigned decimal number");
  std::uint64_t n = 0;
  for (char c : mc) {
    if (c < '0' || c > '9') return bad("memory_cache_key", "a 32-bit unsigned decimal number");
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  if (n > 0xFFFFFFFFull) return bad("memory_cache_key", "a 32-bit unsigned decimal number");
  // Written back from the number, so leading zeros go: "0000000042" is stored as "42".
  out.memoryCacheKey = std::to_string(n);

  if (missing("station_mixing_constant")) return std::nullopt;
  const std::string& sm = values["station_mixing_constant"];
  std::string raw;
  if (sm.size() != 10 || sm[0] != '0' || sm[1] != 'x' || !ParseHexBytes(sm.substr(2), 4, &raw)) {
    return bad("station_mixing_constant", "0x followed by 8 hex digits");
  }
  // The first byte ends up highest: 0x01020304 grows as 0x01, 0x0102, 0x010203, 0x01020304. The
  // cast stops a byte of 0x80 or more from being sign-extended over the bits already shifted in.
  for (char c : raw) out.stationMixingConstant = (out.stationMixingConstant << 8) | static_cast<unsigned char>(c);

  // Unknown names are looked for last, so a misspelt "host_kye" in place of host_key is reported
  // as host_key missing; only an extra name gets this far.
  for (const auto& kv : values) {
    static const char* const known[] = {"seal_marker", "seal_iv", "envelope_key_suffix", "dna_password",
                                        "report_key", "host_key", "registry_cache_key", "memory_cache_key",
                                        "station_mixing_constant"};
    bool isKnown = false;
    for (const char* k : known) isKnown = isKnown || kv.first == k;
    if (!isKnown) {
      *error = "unknown setting '" + kv.first + "'";
      return std::nullopt;
    }
  }
  return out;
}

// These values are taken as they are; the shape checks of ParseSettingsText do not run on them.
SettingsValues BuiltInSettings() {
  SettingsValues v;
  v.sealMarker = Settings::SealMarker();
  v.sealIv = Settings::SealIv();
  v.envelopeKeySuffix = Settings::EnvelopeKeySuffix();
  v.dnaPassword = Settings::DnaPassword();
  v.reportKey = Settings::ReportKey();
  v.hostKey = Settings::HostKey();
  v.registryCacheKey = Settings::RegistryCacheKey();
  v.memoryCacheKey = Settings::MemoryCacheKey();
  v.stationMixingConstant = Settings::StationMixingConstant();
  return v;
}

}  // namespace Vurn::Server
