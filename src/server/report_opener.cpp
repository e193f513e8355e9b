#include "server/report_opener.h"

#include <algorithm>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "codec/checksum.h"
#include "codec/seal_params.h"
#include "codec/sealed_text.h"

namespace Vurn::Server {
namespace {

bool IsNumber(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string SignedChecksum(const std::string& text) {
  return std::to_string(static_cast<std::int32_t>(Crc32OfString(text, 0xFFFFFFFFu)));
}

// Field "50" carries pairs with their own "|" and ends with "32=0|" followed by
// the field's own "|"; field "2" always comes next.
bool ParseRequestFields(const std::string& text, std::size_t start, std::size_t* end, Fields* out) {
  static const std::string kTail = "32=0||2=";
  std::size_t tail = text.find(kTail, start);
  if (tail == std::string::npos) return false;
  const std::string body = text.substr(start, tail + 5 - start);  // up to and including "32=0|"
  *end = tail + 6;                                                  // just past the field's "|"
  std::size_t pos = 0;
  while (pos < body.size()) {
    std::size_t eq = body.find('=', pos);
    if (eq == std::string::npos) return false;
    std::string key = body.substr(pos, eq - pos);
    std::size_t bar;
    if (key == "8") {
      // The caller's first argument may hold any byte: it runs to the last pair.
      bar = body.rfind("|32=");
      if (bar == std::string::npos || bar < eq) return false;
    } else {
      bar = body.find('|', eq + 1);
      if (bar == std::string::npos) return false;
    }
    out->emplace_back(key, body.substr(eq + 1, bar - eq - 1));
    pos = bar + 1;
  }
  return !out->empty();
}

}  // namespace

std::optional<Fields> ParseHostRecordText(const std::string& text) {
  Fields fields;
  std::size_t pos = 0;
  for (char letter = 'A'; letter <= 'M'; ++letter) {
    const std::string open = std::string(1, letter) + "=";
    if (text.compare(pos, 2, open) != 0) return std::nullopt;
    std::size_t valueStart = pos + 2;
    std::size_t close;
    if (letter == 'M') {
      if (text.empty() || text.back() != ';' || text.size() < valueStart + 1) return std::nullopt;
      close = text.size() - 1;
    } else {
      close = text.find(std::string(";") + static_cast<char>(letter + 1) + "=", valueStart);
      if (close == std::string::npos) return std::nullopt;
    }
    fields.emplace_back(std::string(1, letter), text.substr(valueStart, close - valueStart));
    pos = close + 1;
  }
  return fields;
}

std::optional<OpenedReport> OpenReport(const std::string& report, const SettingsValues& settings,
                                       std::string* error) {
  std::string scratch;
  if (error == nullptr) error = &scratch;
  if (report.empty()) {
    *error = "the report is empty";
    return std::nullopt;
  }
  std::string sealed = report;
  std::replace(sealed.begin(), sealed.end(), ';', '/');
  const SealParams params{settings.sealMarker, settings.sealIv};
  const std::string text = OpenText(sealed, settings.reportKey, params);
  if (text.empty()) {
    *error = "the report does not open with these settings (other settings, damaged, or not a report)";
    return std::nullopt;
  }

  OpenedReport out;
  std::size_t bar = text.find('|');
  out.prefix = text.substr(0, bar);
  if (out.prefix != "3" || bar == std::string::npos) {
    *error = "the report opened but does not start with its prefix";
    return std::nullopt;
  }
  std::size_t pos = bar + 1;
  while (pos < text.size()) {
    std::size_t eq = text.find('=', pos);
    if (eq == std::string::npos) {
      *error = "the report opened but a field has no '='";
      return std::nullopt;
    }
    std::string key = text.substr(pos, eq - pos);
    if (!IsNumber(key)) {
      *error = "the report opened but holds a field whose key is not a number";
      return std::nullopt;
    }
    std::size_t end;
    std::string value;
    if (key == "50") {
      if (!ParseRequestFields(text, eq + 1, &end, &out.requestFields)) {
        *error = "the report opened but its request fields are malformed";
        return std::nullopt;
      }
      value = text.substr(eq + 1, end - 1 - (eq + 1));
      pos = end;
    } else {
      end = text.find('|', eq + 1);
      if (end == std::string::npos) end = text.size();
      value = text.substr(eq + 1, end - eq - 1);
      pos = end + 1;
    }
    out.fields.emplace_back(key, value);
  }

  for (const auto& field : out.fields) {
    if (field.first != "60" || field.second.empty()) continue;
    const std::string plain = OpenText(field.second, settings.hostKey, params);
    std::optional<Fields> record = ParseHostRecordText(plain);
    if (!record) continue;
    OpenedHostRecord host;
    host.fields = *record;
    auto get = [&](const char* letter) {
      for (const auto& f : host.fields) {
        if (f.first == letter) return f.second;
      }
      return std::string();
    };
    host.timeChecksumOk = get("H") == SignedChecksum(get("G"));
    host.pathChecksumOk = get("L") == SignedChecksum(get("K"));
    out.hostRecord = host;
  }
  return out;
}

std::string ReportToJson(const OpenedReport& report) {
  nlohmann::ordered_json j;
  j["prefix"] = report.prefix;
  nlohmann::ordered_json fields = nlohmann::ordered_json::object();
  for (const auto& f : report.fields) fields[f.first] = f.second;
  j["fields"] = fields;
  nlohmann::ordered_json request = nlohmann::ordered_json::object();
  for (const auto& f : report.requestFields) request[f.first] = f.second;
  j["request"] = request;
  if (report.hostRecord) {
    nlohmann::ordered_json host = nlohmann::ordered_json::object();
    for (const auto& f : report.hostRecord->fields) host[f.first] = f.second;
    j["host_record"] = host;
    j["checks"] = {{"H_is_checksum_of_G", report.hostRecord->timeChecksumOk},
                   {"L_is_checksum_of_K", report.hostRecord->pathChecksumOk}};
  } else {
    j["host_record"] = nullptr;
  }
  // Values may hold any byte the caller passed; invalid UTF-8 is replaced.
  return j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace Vurn::Server
