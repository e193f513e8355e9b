// The service's own parts that need no server: the token, the batch limits,
// the listen address and the metrics text.
#include <gtest/gtest.h>

#include <string>

#include "service/access_token.h"
#include "service/listen_address.h"
#include "service/report_batch.h"
#include "service/service_metrics.h"

namespace Vurn::Service {
namespace {

// Checks how the service reads what comes from outside and what it writes as metrics, with no
// socket or database. Most tests run a table of inputs, each with its expected outcome, through
// one parsing function, and print the input when a case fails. Limits are set small in the test
// itself, so that cases can sit exactly on a limit and one past it. The metrics test instead feeds
// a few events into one object and looks for whole lines in its text.
TEST(AccessToken, AdmitsOnlyTheBearerOfTheToken) {
  std::string error;
  // The blanks around the token and everything after the first line are dropped, so the cases
  // below compare with the bare token.
  auto token = AccessToken::FromText("  s3cret-token-of-twenty \n# a second line is ignored\n", &error);
  ASSERT_TRUE(token) << error;
  struct Case {
    const char* header;
    bool admitted;
  } cases[] = {
      {"Bearer s3cret-token-of-twenty", true},
      {"bearer s3cret-token-of-twenty", true},  // the scheme is case-insensitive
      {"BEARER s3cret-token-of-twenty ", true},
      {"Bearer s3cret-token-of-twentY", false},  // the token is not
      {"Bearer s3cret-token-of-twent", false},
      {"Bearer s3cret-token-of-twenty!", false},
      {"Basic s3cret-token-of-twenty", false},
      {"s3cret-token-of-twenty", false},
      {"Bearer ", false},
      {"", false},
      {"Bearers3cret-token-of-twenty", false},
  };
  for (const Case& c : cases) EXPECT_EQ(token->Admits(c.header), c.admitted) << c.header;
}

TEST(AccessToken, RefusesFilesWithoutAUsableToken) {
  // The last text is 27 characters, longer than the token admitted above, so its blanks are what
  // gets it refused and not its length. "short-token" has no blank and fails on its 11 characters.
  for (const char* text : {"", "\n\n", "   \t", "short-token", "with a blank inside 1234567"}) {
    std::string error;
    EXPECT_FALSE(AccessToken::FromText(text, &error)) << text;
    EXPECT_FALSE(error.empty());
  }
  std::string error;
  EXPECT_FALSE(AccessToken::FromFile("/nonexistent/token", &error));
  EXPECT_NE(error.find("cannot read"), std::string::npos);
}

// The digest is cut to 16 hex digits, the first 8 bytes of the SHA-256. Empty input has a digest
// like any other.
TEST(ShortDigest, IsTheStartOfSha256) {
  // SHA-256("abc") = ba7816bf8f01cfea414140de5dae2223...
  EXPECT_EQ(ShortDigest("abc"), "ba7816bf8f01cfea");
  // SHA-256("") = e3b0c44298fc1c14...
  EXPECT_EQ(ShortDigest(""), "e3b0c44298fc1c14");
}

// Blank lines are skipped and blanks before a report are trimmed, so neither counts towards
// maxReports: "a\nb\nc\n\n\n" is still three reports. A batch over a limit yields no reports at
// all, not the ones before the fault. The 65-byte body also breaks the 8-byte line limit, but the
// body limit is the one reported.
TEST(SplitReports, TakesOneReportALineWithinTheLimits) {
  BatchLimits limits;
  limits.maxBodyBytes = 64;
  limits.maxLineBytes = 8;
  limits.maxReports = 3;
  struct Case {
    std::string body;
    BatchStatus status;
    std::vector<std::string> reports;
    std::size_t badLine;
  } cases[] = {
      {"abc", BatchStatus::kOk, {"abc"}, 0},
      {"abc\n", BatchStatus::kOk, {"abc"}, 0},
      {"abc\r\ndef\r\n", BatchStatus::kOk, {"abc", "def"}, 0},
      {"\n\nabc\n \n\tdef", BatchStatus::kOk, {"abc", "def"}, 0},
      {"12345678\n", BatchStatus::kOk, {"12345678"}, 0},
      {"12345678\r\n", BatchStatus::kOk, {"12345678"}, 0},  // the CR is not the report's
      {"a\n123456789\nb", BatchStatus::kLineTooLarge, {}, 2},
      {"a\nb\nc", BatchStatus::kOk, {"a", "b", "c"}, 0},
      {"a\nb\nc\nd", BatchStatus::kTooManyReports, {}, 0},
      {"a\nb\nc\n\n\n", BatchStatus::kOk, {"a", "b", "c"}, 0},
      {"", BatchStatus::kEmpty, {}, 0},
      {"\r\n \n", BatchStatus::kEmpty, {}, 0},
      {std::string(65, 'a'), BatchStatus::kBodyTooLarge, {}, 0},
  };
  for (const Case& c : cases) {
    const ReportBatch batch = SplitReports(c.body, limits);
    EXPECT_EQ(batch.status, c.status) << c.body;
    EXPECT_EQ(std::vector<std::string>(batch.reports.begin(), batch.reports.end()), c.reports) << c.body;
    if (c.status == BatchStatus::kLineTooLarge) {
      EXPECT_EQ(batch.badLine, c.badLine) << c.body;
    }
  }
}

TEST(IdempotencyKey, FormAndPerReportKeys) {
  BatchLimits limits;
  // Ten bytes pass and eleven don't. Blanks, the DEL character and bytes outside ASCII are refused
  // at any length.
  limits.maxKeyBytes = 10;
  EXPECT_TRUE(IsValidIdempotencyKey("a", limits));
  EXPECT_TRUE(IsValidIdempotencyKey("0123456789", limits));
  EXPECT_FALSE(IsValidIdempotencyKey("01234567890", limits));
  EXPECT_FALSE(IsValidIdempotencyKey("", limits));
  EXPECT_FALSE(IsValidIdempotencyKey("a b", limits));
  EXPECT_FALSE(IsValidIdempotencyKey("a\x7f", limits));
  EXPECT_FALSE(IsValidIdempotencyKey("caf\xc3\xa9", limits));

  // A request without a key gives its reports none. A lone report keeps the key unchanged, while
  // in a larger batch the index from 0 becomes a suffix from 1: index 1 of 2 gives "k#2".
  EXPECT_EQ(ReportKey("", 0, 1), "");
  EXPECT_EQ(ReportKey("", 3, 5), "");
  EXPECT_EQ(ReportKey("k", 0, 1), "k");
  EXPECT_EQ(ReportKey("k", 0, 2), "k#1");
  EXPECT_EQ(ReportKey("k", 1, 2), "k#2");
}

TEST(ListenAddress, ParsesAndKnowsLoopback) {
  struct Case {
    const char* text;
    bool ok;
    const char* host;
    int port;
    bool loopback;
  } cases[] = {
      {"127.0.0.1:8080", true, "127.0.0.1", 8080, true},
      {"127.5.6.7:0", true, "127.5.6.7", 0, true},
      {"localhost:65535", true, "127.0.0.1", 65535, true},
      {"[::1]:80", true, "::1", 80, true},
      {"0.0.0.0:8080", true, "0.0.0.0", 8080, false},
      {"10.1.2.3:8080", true, "10.1.2.3", 8080, false},
      {"[::]:8080", true, "::", 8080, false},
      {"[::ffff:127.0.0.1]:8080", true, "::ffff:127.0.0.1", 8080, false},
      {"127.0.0.1:65536", false, "", 0, false},
      {"127.0.0.1:", false, "", 0, false},
      {"127.0.0.1:-1", false, "", 0, false},
      {"127.0.0.1", false, "", 0, false},
      {"::1:80", false, "", 0, false},
      {"example.com:80", false, "", 0, false},
      {"[::1:80", false, "", 0, false},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto a = ParseListenAddress(c.text, &error);
    // ASSERT and not EXPECT: past this point the result decides whether the address may be read.
    ASSERT_EQ(a.has_value(), c.ok) << c.text;
    if (!a) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(a->host, c.host) << c.text;
    EXPECT_EQ(a->port, c.port) << c.text;
    EXPECT_EQ(a->loopback, c.loopback) << c.text;
  }
}

TEST(ServiceMetrics, PrometheusTextWithCumulativeBuckets) {
  ServiceMetrics m;
  // Each call feeds two counters, one by decision and one by verdict: the two "matched" calls make
  // 2 there but only 1 under "replay".
  m.CountDecision("new", "first");
  m.CountDecision("matched", "next");
  m.CountDecision("matched", "replay");
  m.CountDatabaseError();
  m.CountRefused("not_a_report");
  m.ObserveDecisionSeconds(0.0004);  // in every bucket
  m.ObserveDecisionSeconds(0.003);   // from le=0.005 on
  m.ObserveDecisionSeconds(10);      // only in +Inf
  const std::string text = m.Text();
  // The newline closing each line pins the whole number, so a 1 can't pass for 10. "uncertain" was
  // not counted and must still appear, as 0.
  for (const char* line : {
           "vurn_decisions_total{decision=\"matched\"} 2\n",
           "vurn_decisions_total{decision=\"new\"} 1\n",
           "vurn_decisions_total{decision=\"uncertain\"} 0\n",
           "vurn_counter_verdicts_total{verdict=\"replay\"} 1\n",
           "vurn_reports_refused_total{status=\"not_a_report\"} 1\n",
           "vurn_database_errors_total 1\n",
           "vurn_decision_seconds_bucket{le=\"0.0005\"} 1\n",
           "vurn_decision_seconds_bucket{le=\"0.002\"} 1\n",
           "vurn_decision_seconds_bucket{le=\"0.005\"} 2\n",
           "vurn_decision_seconds_bucket{le=\"2.5\"} 2\n",
           "vurn_decision_seconds_bucket{le=\"+Inf\"} 3\n",
           "vurn_decision_seconds_count 3\n",
           "# TYPE vurn_decision_seconds histogram\n",
       }) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
  }
}

}  // namespace
}  // namespace Vurn::Service
