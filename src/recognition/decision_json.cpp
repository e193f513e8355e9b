// A decision as one line of JSON.
#include <cstdio>
#include <string>

#include "server/json_string.h"
#include "vurn_recognition.h"

namespace Vurn::Recognition {
namespace {

// Names, ids and messages: ASCII, a stray byte above it shown as '?'.
void Quoted(std::string_view s, std::string* out) { Server::AppendJsonString(s, nullptr, out); }

// Six significant digits, so 0.123456789 prints as 0.123457. The 32 bytes hold any double in this
// form, exponent and sign included.
void Number(double v, std::string* out) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  out->append(text);
}

}  // namespace

// The switch has no default, so a compiler can warn about an enumerator left out; the "?" answers
// for a value outside the enumeration.
const char* DecisionName(DecisionKind kind) {
  switch (kind) {
    case DecisionKind::kMatched: return "matched";
    case DecisionKind::kNew: return "new";
    case DecisionKind::kUncertain: return "uncertain";
  }
  return "?";
}

// openStatus is read only for kNotOpened, where the name comes from the report opener's own
// statuses; for the others it has no effect.
const char* RecogniseStatusName(RecogniseStatus status, Server::OpenStatus openStatus) {
  switch (status) {
    case RecogniseStatus::kRecognised: return "recognised";
    case RecogniseStatus::kNotOpened: return Server::StatusName(openStatus);
    case RecogniseStatus::kStoreBusy: return "store_busy";
    case RecogniseStatus::kStoreFull: return "store_full";
    case RecogniseStatus::kStoreError: return "store_error";
  }
  return "?";
}

std::string DecisionToJson(const Decision& d, bool explain) {
  std::string out;
  // Only an estimate to avoid regrowth: 3 candidates with explain reserve 640 + 240 + 400 = 1280
  // bytes, and a longer text still grows as needed.
  out.reserve(640 + 80 * d.candidates.size() + (explain ? 400 : 0));
  out += "{\"status\":";
  Quoted(RecogniseStatusName(d.status, d.openStatus), &out);
  // A failed decision ends with status and error alone, so a reader has to look at status before
  // expecting the other keys.
  if (!d.ok()) {
    out += ",\"error\":";
    Quoted(d.error, &out);
    out += '}';
    return out;
  }
  out += ",\"decision\":";
  Quoted(DecisionName(d.kind), &out);
  out += ",\"station\":";
  if (d.station.empty()) {
    out += "null";
  } else {
    Quoted(d.station, &out);
  }
  out += ",\"candidates\":[";
  for (std::size_t i = 0; i < d.candidates.size(); ++i) {
    if (i) out += ',';
    out += "{\"station\":";
    Quoted(d.candidates[i].station, &out);
    out += ",\"score\":";
    Number(d.candidates[i].score, &out);
    out += ",\"matched_fraction\":";
    Number(d.candidates[i].matchedFraction, &out);
    out += '}';
  }
  out += "],\"score\":";
  Number(d.score, &out);
  out += ",\"counter\":{\"verdict\":";
  Quoted(VerdictName(d.counter.verdict), &out);
  out += ",\"n\":";
  out += d.counter.n ? std::to_string(*d.counter.n) : "null";
  // The gap key appears only with the gap verdict; readers must take it as optional, unlike n,
  // which is written as null when unknown.
  if (d.counter.verdict == CounterVerdict::kGap) out += ",\"gap\":" + std::to_string(d.counter.gap);
  out += ",\"branch\":" + std::to_string(d.counter.branch);
  out += ",\"fork\":";
  Quoted(ForkKindName(d.counter.fork), &out);
  if (!d.counter.forkOf.empty()) {
    out += ",\"fork_of\":";
    Quoted(d.counter.forkOf, &out);
  }
  out += "},\"identifiers\":{";
  // The index is the Identifier's numeric value, so d.identifiers, d.weights and the names must
  // all keep the enumeration's order.
  for (std::size_t i = 0; i < kIdentifierCount; ++i) {
    if (i) out += ',';
    Quoted(IdentifierName(static_cast<Identifier>(i)), &out);
    out += ':';
    Quoted(OutcomeName(d.identifiers[i]), &out);
  }
  out += '}';
  if (explain) {
    out += ",\"runner_up\":";
    Number(d.runnerUp, &out);
    out += ",\"margin\":";
    // Subtracted at full precision and rounded afterwards, so it can differ in the last digit from
    // the difference of the two printed scores.
    Number(d.score - d.runnerUp, &out);
    out += ",\"weights\":{";
    for (std::size_t i = 0; i < kIdentifierCount; ++i) {
      if (i) out += ',';
      Quoted(IdentifierName(static_cast<Identifier>(i)), &out);
      out += ':';
      Number(d.weights[i], &out);
    }
    out += '}';
  }
  out += '}';
  return out;
}

}  // namespace Vurn::Recognition
