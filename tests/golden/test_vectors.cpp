/*
 * Builds vectors for checking a server's opener: every case's report, then damaged reports derived
 * from them, each stored with the JSON that opening it gives. MakeVectors does the work for both
 * entry points; it runs the cases first because Damage starts from their finished reports, and
 * sends each result through Vector, which opens it and insists on the expected status.
 * WriteVectors turns the outcome into text, while CompareVectors matches it by name with a stored
 * file. A manifest entry that cannot be carried out throws, so no partial set is returned.
 */
#include "test_vectors.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "codec/base64.h"
#include "codec/sealed_text.h"
#include "settings/settings.h"
#include "golden_cases.h"
#include "server/built_in_settings.h"
#include "settings/built_in_seal.h"

namespace Golden {
namespace {

using nlohmann::ordered_json;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("vectors: cannot read " + path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

[[noreturn]] void Refuse(const std::string& name, const std::string& why) {
  throw std::runtime_error("vectors: " + name + ": " + why);
}

// A report carries ';' where base64 has '/', so the digits are put back before opening. Damage
// takes an empty result to mean that the report did not open.
std::string Plaintext(std::string report) {
  std::replace(report.begin(), report.end(), ';', '/');
  return Vurn::Settings::OpenText(report, Vurn::Settings::ReportKey());
}

// The way back from Plaintext. The '/' is exchanged only after sealing, on the finished base64
// text; key and params come from the caller so that the settings damage can seal as another
// installation.
std::string Reseal(const std::string& plaintext, const std::string& key, const Vurn::Codec::SealParams& params) {
  std::string report = Vurn::Codec::SealText(plaintext, key, params);
  std::replace(report.begin(), report.end(), '/', ';');
  return report;
}

// Two digits make a byte, so "0a1f" gives 0x0A and 0x1F. A digit left over is not read by the loop
// and shows in the length check: "abc" gives one byte, and 2 is not 3.
std::string Unhex(const std::string& name, const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  if (bytes.size() * 2 != hex.size()) Refuse(name, "odd hex");
  return bytes;
}

// The base64 text of a sealed text, changed as a sealed entry says: every
// occurrence of one text replaced, the last group replaced, or the lowest
// bit of the digit before the padding set (bits the station leaves zero).
std::string ChangeSealed(const std::string& name, const ordered_json& d, std::string text, bool isReport) {
  static const std::string kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (d.contains("replace_all")) {
    const std::string from = d.at("replace_all").at(0), to = d.at("replace_all").at(1);
    // Without a match the vector would be an intact report under a damaged name, and an empty text
    // would match at every position.
    if (from.empty() || text.find(from) == std::string::npos) Refuse(name, "nothing to replace");
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text, such as "A" by "AA", still comes to an end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
    return text;
  }
  if (d.contains("last_group")) {
    const std::string group = d.at("last_group");
    if (text.size() < 4 || group.size() != 4) Refuse(name, "no last group");
    return text.substr(0, text.size() - 4) + group;
  }
  if (d.contains("padding_bit")) {
    const std::size_t at = text.find_last_not_of('=');
    if (at == std::string::npos || at + 1 == text.size()) Refuse(name, "the text has no padding");
    // A report writes the 64th digit as ';'.
    const char digit = isReport && text[at] == ';' ? '/' : text[at];
    // The position in kDigits is the digit's six-bit value, and ^ 1 turns its lowest bit: 'Q' is
    // 16 and becomes 'R', 17. Before padding that bit belongs to no byte, so a lenient decoder
    // gets the same bytes from both.
    const char set = kDigits[kDigits.find(digit) ^ 1];
    text[at] = isReport && set == '/' ? ';' : set;
    return text;
  }
  Refuse(name, "a sealed entry names no change");
}

// The report's fields, for a report without field 50 (whose first text may
// hold any separator).
std::vector<std::pair<std::string, std::string>> SplitFields(const std::string& name, const std::string& plain) {
  if (plain.find("|50=") != std::string::npos || plain.substr(0, 2) != "3|") Refuse(name, "fields of a report with field 50");
  std::vector<std::pair<std::string, std::string>> fields;
  std::size_t pos = 2;
  while (pos < plain.size()) {
    std::size_t bar = plain.find('|', pos);
    if (bar == std::string::npos) bar = plain.size();
    const std::string field = plain.substr(pos, bar - pos);
    // Only the first '=' separates, since a value may hold more: "60=AB==" gives 60 and "AB==".
    const std::size_t eq = field.find('=');
    fields.emplace_back(field.substr(0, eq), field.substr(eq + 1));
    pos = bar + 1;
  }
  return fields;
}

std::string JoinFields(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string plain = "3|";
  for (const auto& f : fields) plain += (plain.size() > 2 ? "|" : "") + f.first + "=" + f.second;
  return plain;
}

std::string ReplaceOnce(const std::string& name, std::string text, const ordered_json& pair) {
  const std::string from = pair.at(0), to = pair.at(1);
  const std::size_t at = text.find(from);
  // The second search starts one character on, not behind the match, so overlapping matches count
  // too: "aa" in "aaa" is refused as standing twice.
  if (from.empty() || at == std::string::npos || text.find(from, at + 1) != std::string::npos) {
    Refuse(name, "'" + from + "' does not stand once in the text");
  }
  return text.replace(at, from.size(), to);
}

// The report of the damage entry d, made from the report of its case.
std::string Damage(const ordered_json& d, const std::string& report) {
  const std::string name = d.at("name");
  const Vurn::Codec::SealParams own = Vurn::Settings::BuiltInSealParams();
  // The first key found in this order decides, and others in the entry are ignored. Down to
  // flip_bit the damage works on the report's characters or sealed bytes; the kinds after that
  // need its plaintext.
  if (d.contains("cut")) {
    // Characters kept; a negative number counts from the end.
    const long long cut = d.at("cut").get<long long>();
    const long long size = static_cast<long long>(report.size());
    if (cut >= size || -cut >= size) Refuse(name, "cuts nothing or everything");
    // For a report of 100 characters, 10 keeps the first 10 and -4 keeps the first 96; 100 and
    // -100 have been refused.
    return report.substr(0, static_cast<std::size_t>(cut >= 0 ? cut : size + cut));
  }
  if (d.contains("append")) return report + d.at("append").get<std::string>();
  if (d.contains("line")) {
    // The report as a line a server may receive: text around it.
    return d.at("line").at(0).get<std::string>() + report + d.at("line").at(1).get<std::string>();
  }
  if (d.contains("empty_line")) return std::string();
  if (d.contains("sealed_report")) return ChangeSealed(name, d.at("sealed_report"), report, true);
  if (d.contains("flip_bit")) {
    // One bit of the sealed bytes, counted from the first byte's lowest.
    std::string b64 = report;
    std::replace(b64.begin(), b64.end(), ';', '/');
    std::size_t length = b64.size();
    Vurn::Codec::CBase64Buffer buffer;
    unsigned char* bytes = buffer.Decode(b64.data(), &length);
    const std::size_t bit = d.at("flip_bit");
    if (bytes == nullptr || bit / 8 >= length) Refuse(name, "no such bit");
    // Bit 11, for example, lies in byte 1 (11 / 8) under the mask 8 (1 << 3).
    bytes[bit / 8] ^= static_cast<unsigned char>(1u << (bit % 8));
    Vurn::Codec::CBase64Buffer out;
    std::string flipped = out.Encode(bytes, length);
    std::replace(flipped.begin(), flipped.end(), '/', ';');
    return flipped;
  }
  const std::string plain = Plaintext(report);
  // The last match is the real host record: a caller's text in field 50 may contain "|60=" itself,
  // and it stands earlier.
  const std::size_t at = plain.rfind("|60=");
  if (plain.empty() || at == std::string::npos) Refuse(name, "the case's report does not open");
  const std::string head = plain.substr(0, at + 4), sealedRecord = plain.substr(at + 4);
  const std::string record = Vurn::Settings::OpenText(sealedRecord, Vurn::Settings::HostKey());
  if (d.contains("host_key")) {
    // The host record sealed under another host key.
    return Reseal(head + Vurn::Codec::SealText(record, d.at("host_key").get<std::string>(), own),
                  Vurn::Settings::ReportKey(), own);
  }
  if (d.contains("host_record")) {
    // Another host-record plaintext under the right key.
    return Reseal(head + Vurn::Codec::SealText(d.at("host_record").get<std::string>(), Vurn::Settings::HostKey(), own),
                  Vurn::Settings::ReportKey(), own);
  }
  if (d.contains("host_record_replace")) {
    return Reseal(head + Vurn::Codec::SealText(ReplaceOnce(name, record, d.at("host_record_replace")),
                                        Vurn::Settings::HostKey(), own),
                  Vurn::Settings::ReportKey(), own);
  }
  if (d.contains("sealed_host_record")) {
    // Inside the plaintext the host record is ordinary base64 with '/', hence false. The outer
    // seal is made anew over the result, so the damage is met only when the host record is opened.
    return Reseal(head + ChangeSealed(name, d.at("sealed_host_record"), sealedRecord, false), Vurn::Settings::ReportKey(),
                  own);
  }
  if (d.contains("replace")) return Reseal(ReplaceOnce(name, plain, d.at("replace")), Vurn::Settings::ReportKey(), own);
  if (d.contains("fields")) {
    // Fields left out or given other values, the rest as the station wrote them.
    const ordered_json& f = d.at("fields");
    auto fields = SplitFields(name, plain);
    const ordered_json remove = f.value("remove", ordered_json::array()), set = f.value("set", ordered_json::object());
    // Removal comes first, so setting a field that was also removed is refused, as is setting one
    // the station did not write: set changes values and adds nothing.
    for (const ordered_json& entry : remove) {
      const std::string key = entry.get<std::string>();
      const auto it = std::find_if(fields.begin(), fields.end(), [&](const auto& p) { return p.first == key; });
      if (it == fields.end()) Refuse(name, "no field " + key);
      fields.erase(it);
    }
    for (const auto& entry : set.items()) {
      const std::string key = entry.key();
      const auto it = std::find_if(fields.begin(), fields.end(), [&](const auto& p) { return p.first == key; });
      if (it == fields.end()) Refuse(name, "no field " + key);
      it->second = entry.value().get<std::string>();
    }
    return Reseal(JoinFields(fields), Vurn::Settings::ReportKey(), own);
  }
  if (d.contains("without_host_record")) return Reseal(plain.substr(0, at), Vurn::Settings::ReportKey(), own);
  if (d.contains("settings")) {
    // The same plaintext sealed with the marker, IV and report key of
    // another installation.
    const ordered_json& s = d.at("settings");
    const Vurn::Codec::SealParams other{Unhex(name, s.at("seal_marker")), Unhex(name, s.at("seal_iv"))};
    return Reseal(plain, s.at("report_key").get<std::string>(), other);
  }
  Refuse(name, "names no damage");
}

// What a server's input line holds once the blanks around it (space, tab,
// CR, LF; nothing else) are taken off, as vurn open does before opening.
std::string_view TrimmedLine(std::string_view line) {
  const std::size_t b = line.find_first_not_of(" \t\r\n");
  // A line of blanks alone has no first character to keep, and substr would throw on npos.
  if (b == std::string_view::npos) return std::string_view();
  return line.substr(b, line.find_last_not_of(" \t\r\n") - b + 1);
}

ordered_json Vector(const std::string& name, const std::string& made, const std::string& report,
                    const std::string& status, const Vurn::Server::ReportOpener& opener) {
  // Exactly 8192 bytes still pass. One longer report stops the whole run, so a manifest used for
  // vectors has to keep its texts short.
  if (report.size() > kLongestStoredText) Refuse(name, "a vector is at most 8192 bytes");
  // Only the opener sees the trimmed line; the vector stores the report with its blanks, so a
  // server has to trim them itself to reach the same result.
  const Vurn::Server::OpenedReport opened = opener.Open(TrimmedLine(report));
  if (Vurn::Server::StatusName(opened.status) != status) {
    Refuse(name, std::string("opens as ") + Vurn::Server::StatusName(opened.status) + ", the manifest says " + status);
  }
  ordered_json v;
  v["name"] = name;
  v["made"] = made;
  v["report"] = report;
  v["expected"] = ordered_json::parse(Vurn::Server::ReportToJson(opened));
  return v;
}

ordered_json MakeVectors(const std::string& manifestPath, const std::string& sourceDir) {
  const std::vector<Case> cases = LoadManifest(manifestPath);
  // The manifest is read a second time as plain JSON, because a Case has no damaged entries and
  // holds the clock only as a number, not as the text quoted in the description.
  const ordered_json manifest = ordered_json::parse(ReadText(manifestPath));
  std::map<std::string, std::string> reports;
  const Vurn::Server::ReportOpener opener(Vurn::Server::BuiltInSettings());
  ordered_json vectors = ordered_json::array();
  std::map<std::string, const ordered_json*> entries;
  for (const ordered_json& j : manifest.at("cases")) entries[j.at("name")] = &j;
  for (const Case& c : cases) {
    const std::string report = MakeReport(c, sourceDir);
    reports[c.name] = report;
    std::string made = c.operation + " on the station " + c.station;
    const ordered_json& entry = *entries.at(c.name);
    if (entry.contains("arguments")) made += " with the texts " + entry.at("arguments").dump();
    made += ", clock " + entry.at("clock").get<std::string>() + " read in " + c.zone + ", counter " +
            (c.counter ? std::to_string(*c.counter) : std::string("none (0)"));
    vectors.push_back(Vector(c.name, made, report, "opened", opener));
  }
  std::set<std::string> names;
  for (const auto& r : reports) names.insert(r.first);
  for (const ordered_json& d : manifest.value("damaged", ordered_json::array())) {
    const std::string name = d.at("name");
    // The set already holds the case names, so a damaged report cannot share one with a case
    // either; CompareVectors finds vectors by name alone.
    if (!names.insert(name).second) Refuse(name, "named twice");
    const auto from = reports.find(d.at("from").get<std::string>());
    if (from == reports.end()) Refuse(name, "comes from no case of the manifest");
    vectors.push_back(Vector(name, d.at("made").get<std::string>() + " (from " + from->first + ")",
                             Damage(d, from->second), d.at("status"), opener));
  }
  ordered_json out;
  out["settings"] = "server.keys";
  out["vectors"] = vectors;
  return out;
}

}  // namespace

std::string WriteVectors(const std::string& manifestPath, const std::string& sourceDir) {
  std::string text = MakeVectors(manifestPath, sourceDir).dump(1);
  return text + "\n";
}

std::vector<std::string> CompareVectors(const std::string& manifestPath, const std::string& vectorsPath,
                                        const std::string& sourceDir) {
  const ordered_json made = MakeVectors(manifestPath, sourceDir).at("vectors");
  const ordered_json recorded = ordered_json::parse(ReadText(vectorsPath)).at("vectors");
  std::vector<std::string> differences;
  std::map<std::string, const ordered_json*> byName;
  for (const ordered_json& v : recorded) byName[v.at("name")] = &v;
  for (const ordered_json& v : made) {
    const auto it = byName.find(v.at("name"));
    if (it == byName.end()) {
      differences.push_back(v.at("name").get<std::string>() + ": not in the vectors file");
      continue;
    }
    // The report is compared first, and what it opens to only if the report is the same, so a
    // vector gives at most one line here. The made text is not compared.
    if (v.at("report") != it->second->at("report")) {
      differences.push_back(v.at("name").get<std::string>() + ": the report changed");
    } else if (v.at("expected") != it->second->at("expected")) {
      differences.push_back(v.at("name").get<std::string>() + ": it opens to another object");
    }
    // Matched vectors are taken out, so what remains after the loop are those the manifest does
    // not make.
    byName.erase(it);
  }
  for (const auto& rest : byName) differences.push_back(rest.first + ": in the vectors file but not made");
  return differences;
}

}  // namespace Golden
