#include "server/report_forms.h"

#include <cstdint>

namespace Vurn::Server {
namespace {

bool IsUpperHex(std::string_view v, std::size_t length) {
  if (v.size() != length) return false;
  for (char c : v) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsStationKey(std::string_view v) { return IsUpperHex(v, 8); }
bool IsNetworkKey(std::string_view v) { return v == "0" || IsUpperHex(v, 8); }
bool IsThirty(std::string_view v) { return v == "30"; }
bool IsEnvironment(std::string_view v) { return v == "0" || v == "1" || v == "4" || v == "8"; }
bool IsHostRecord(std::string_view v) { return !v.empty(); }

// "E" and the library's version, digits and dots.
bool IsVersion(std::string_view v) {
  if (v.empty() || v[0] != 'E') return false;
  for (char c : v.substr(1)) {
    if (!IsDigit(c) && c != '.') return false;
  }
  return true;
}

// A known browser's two-letter code or the host program's lower-case base
// name in brackets, then the product version: both texts of the station,
// and a station short of memory may leave out the code, so any text but
// the empty one (the station leaves an empty field out).
bool IsBrowser(std::string_view v) { return !v.empty(); }

// Eight signed decimals joined by ".".
bool IsOsVersion(std::string_view v) {
  std::size_t count = 0, start = 0;
  while (true) {
    const std::size_t dot = v.find('.', start);
    std::int32_t ignored;
    if (!ParseSignedDecimal(v.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start),
                            &ignored)) {
      return false;
    }
    ++count;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return count == 8;
}

// Fragments 41 to 47: a two-digit prefix, then nothing or the digest digits.
template <char kSecond, std::size_t kDigits>
bool IsFragment(std::string_view v) {
  if (v.size() < 2 || v[0] != '0' || v[1] != kSecond) return false;
  return v.size() == 2 || IsUpperHex(v.substr(2), kDigits);
}

struct FieldForm {
  std::string_view key;
  bool required;
  bool (*form)(std::string_view);  // null for field 50, read on its own
};

// The report's fields in their order. Every report has the station key,
// the network key, the fixed field 3, the version and the seven digests;
// only the request (50), the environment (56), the browser (36) and the
// Windows version (35) may be left out. "60" is written too, but its
// absence has a status of its own.
constexpr FieldForm kForms[] = {
    {"1", true, IsStationKey},        {"28", true, IsNetworkKey},       {"3", true, IsThirty},
    {"50", false, nullptr},           {"2", true, IsVersion},           {"56", false, IsEnvironment},
    {"36", false, IsBrowser},         {"35", false, IsOsVersion},       {"41", true, IsFragment<'0', 16>},
    {"42", true, IsFragment<'1', 16>}, {"43", true, IsFragment<'2', 16>}, {"44", true, IsFragment<'3', 16>},
    {"45", true, IsFragment<'4', 8>}, {"46", true, IsFragment<'5', 8>}, {"47", true, IsFragment<'6', 8>},
    {"60", false, IsHostRecord},
};
constexpr std::size_t kFormCount = sizeof kForms / sizeof kForms[0];

// Field 50's pairs: "6=<signed checksum>|7=0|", then "8=<first text>|" when
// the first text is not empty, then "32=0|". body ends with "|32=0|".
bool SplitRequest(std::string_view body, ReportParts* out) {
  const std::size_t bar = body.find('|');
  if (body.substr(0, 2) != "6=" || bar == std::string_view::npos) return false;
  std::int32_t ignored;
  if (!ParseSignedDecimal(body.substr(2, bar - 2), &ignored)) return false;
  std::string_view rest = body.substr(bar + 1);
  if (rest.substr(0, 4) != "7=0|") return false;
  out->request[0] = {"6", body.substr(2, bar - 2)};
  out->request[1] = {"7", "0"};
  out->requestCount = 2;
  rest = rest.substr(4);
  if (rest != "32=0|") {
    // What stands between "8=" and the closing "|32=0|" is the caller's text,
    // whatever bytes it holds.
    constexpr std::size_t kClose = 6;  // "|32=0|"
    if (rest.substr(0, 2) != "8=" || rest.size() <= 2 + kClose) return false;
    out->request[out->requestCount++] = {"8", rest.substr(2, rest.size() - 2 - kClose)};
  }
  out->request[out->requestCount++] = {"32", "0"};
  return true;
}

}  // namespace

bool ParseSignedDecimal(std::string_view text, std::int32_t* value) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::string_view digits = negative ? text.substr(1) : text;
  if (digits.empty() || digits.size() > 10 || (digits[0] == '0' && (digits.size() > 1 || negative))) return false;
  std::int64_t n = 0;
  for (char c : digits) {
    if (!IsDigit(c)) return false;
    n = n * 10 + (c - '0');
  }
  if (negative) n = -n;
  if (n < INT32_MIN || n > INT32_MAX) return false;
  *value = static_cast<std::int32_t>(n);
  return true;
}

bool SplitReportText(std::string_view text, ReportParts* out, std::string_view* badField) {
  out->fieldCount = 0;
  out->requestCount = 0;
  out->hostRecord = nullptr;
  if (text.substr(0, 2) != "3|") {
    *badField = kReportPrefix;
    return false;
  }
  std::size_t pos = 2, next = 0;
  while (pos < text.size()) {
    const std::size_t eq = text.find('=', pos);
    const std::string_view key = text.substr(pos, eq == std::string_view::npos ? std::string_view::npos : eq - pos);
    std::size_t form = next;
    while (form < kFormCount && kForms[form].key != key) ++form;
    if (eq == std::string_view::npos || form == kFormCount) {
      // An unknown key, one out of order or twice: named as far as it is short.
      *badField = key.substr(0, kKeyShown);
      return false;
    }
    for (std::size_t skipped = next; skipped < form; ++skipped) {
      if (kForms[skipped].required) {
        *badField = kForms[skipped].key;
        return false;
      }
    }
    std::string_view value;
    if (kForms[form].form == nullptr) {
      // Field 50 ends at the last "|32=0||2=": everything after it is the
      // station's own tail, which cannot hold that text.
      const std::size_t close = text.rfind("|32=0||2=");
      if (close == std::string_view::npos || close <= eq) {
        *badField = key;
        return false;
      }
      value = text.substr(eq + 1, close + 6 - (eq + 1));
      if (!SplitRequest(value, out)) {
        *badField = key;
        return false;
      }
      pos = close + 7;
    } else {
      const std::size_t bar = text.find('|', eq + 1);
      value = text.substr(eq + 1, bar == std::string_view::npos ? std::string_view::npos : bar - (eq + 1));
      // The last field has no "|" after it.
      if (!kForms[form].form(value) || bar + 1 == text.size()) {
        *badField = key;
        return false;
      }
      pos = bar == std::string_view::npos ? text.size() : bar + 1;
    }
    out->fields[out->fieldCount++] = {kForms[form].key, value};
    next = form + 1;
  }
  for (std::size_t rest = next; rest < kFormCount; ++rest) {
    if (kForms[rest].required) {
      *badField = kForms[rest].key;
      return false;
    }
  }
  if (out->fieldCount > 0 && out->fields[out->fieldCount - 1].first == "60") {
    out->hostRecord = &out->fields[out->fieldCount - 1];
  }
  return true;
}

bool SplitHostRecordText(std::string_view text, std::array<std::string_view, kHostRecordFields>* values,
                         std::string_view* badField) {
  static const char* const kLetters[kHostRecordFields] = {"A", "B", "C", "D", "E", "F", "G",
                                                          "H", "I", "J", "K", "L", "M"};
  std::size_t pos = 0;
  // Opens field i at pos: its letter and "=".
  auto open = [&](std::size_t i) {
    if (text.size() < pos + 2 || text[pos] != kLetters[i][0] || text[pos + 1] != '=') return false;
    pos += 2;
    return true;
  };
  auto fail = [&](std::size_t i) {
    *badField = kLetters[i];
    return false;
  };
  // A, B .. J from the start: their forms are fixed.
  for (std::size_t i = 0; i < 10; ++i) {
    if (!open(i)) return fail(i);
    const std::size_t semi = text.find(';', pos);
    if (semi == std::string_view::npos) return fail(i);
    const std::string_view v = text.substr(pos, semi - pos);
    bool inForm;
    std::int32_t ignored;
    if (i < 6) {
      inForm = IsUpperHex(v, 8);
    } else if (i == 6) {
      // MM/DD/YYYY hh:mm:ss, or empty when the station had no local time.
      static const char kShape[] = "00/00/0000 00:00:00";
      inForm = v.empty() || v.size() == sizeof kShape - 1;
      for (std::size_t k = 0; inForm && k < v.size(); ++k) {
        inForm = kShape[k] == '0' ? IsDigit(v[k]) : v[k] == kShape[k];
      }
    } else if (i == 9) {
      inForm = true;  // J: the host text, empty in every report; it ends at its ';'
    } else {
      inForm = ParseSignedDecimal(v, &ignored);
    }
    if (!inForm) return fail(i);
    (*values)[i] = v;
    pos = semi + 1;
  }
  if (!open(10)) return fail(10);
  const std::size_t pathStart = pos;
  // M and L from the end: "...;L=<signed>;M=;". K is whatever stands between.
  if (text.size() < pathStart + 7 || text.substr(text.size() - 4) != ";M=;") return fail(12);
  std::size_t lEnd = text.size() - 4;
  std::size_t lStart = lEnd;
  while (lStart > pathStart && (IsDigit(text[lStart - 1]) || text[lStart - 1] == '-')) --lStart;
  std::int32_t ignored;
  if (lStart < pathStart + 3 || text.substr(lStart - 3, 3) != ";L=" ||
      !ParseSignedDecimal(text.substr(lStart, lEnd - lStart), &ignored)) {
    return fail(11);
  }
  (*values)[10] = text.substr(pathStart, lStart - 3 - pathStart);
  (*values)[11] = text.substr(lStart, lEnd - lStart);
  (*values)[12] = std::string_view();
  return true;
}

}  // namespace Vurn::Server
