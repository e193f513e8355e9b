/*
 * Holds the help of the command line as string literals and picks one by the exact command name.
 * main asks for it when there are no arguments, when help is requested before or after a command,
 * and when the command is unknown. The caller chooses the stream and the exit status, so the same
 * general text serves a request for help (standard output, 0) and a mistake (standard error, 2).
 * Options, ranges and defaults are written here by hand, so they have to follow the parsers when
 * those change.
 */
#include <string>

#include "cli/usage.h"

namespace Vurn::Cli {

// The pointer is to a literal, so it stays good after the command string, often a temporary in
// main, is gone. Each text ends with its own newline, since fputs adds none. The fleet text holds
// a bare percent sign, so the result must be printed as it is and never used as a printf format.
const char* Usage(const std::string& command) {
  // main sends identify, request and confirm to the same RunOperation, and their three texts name
  // the same two options; an option added there belongs in all three.
  if (command == "identify") {
    return "usage: vurn identify [--library PATH] [--station PROFILE]\n"
           "  Loads the library as a host does and prints the station report\n"
           "  (IdentificaEstacao), one line.\n"
           "  --library PATH    the library to load (default: the one of this build)\n"
           "  --station PROFILE host build only: answer from the simulated station\n"
           "                    of a JSON profile instead of the built-in one\n";
  }
  if (command == "request") {
    return "usage: vurn request A1 A2 A3 A4 A5 [--library PATH] [--station PROFILE]\n"
           "  Prints the report with the request fields of five texts (PegaSolicitacao).\n";
  }
  if (command == "confirm") {
    return "usage: vurn confirm A1 A2 A3 [--library PATH] [--station PROFILE]\n"
           "  Prints the report with the request fields of three texts (PegaConfirmacao).\n";
  }
  // Where --station cannot be used, RunProbe fails before it collects anything, rather than show
  // the real station in place of the profile.
  if (command == "probe") {
    return "usage: vurn probe [--station PROFILE]\n"
           "  Prints, as one JSON object, what this station reports through the\n"
           "  collectors: a local diagnostic that never shows a key.\n";
  }
  // RunStateFile wants exactly 8 digits and upper-cases them, so 1a2b3c4d is written as 1A2B3C4D.
  // The command prints the path from GetStateFilePath after writing; the two paths here are a copy
  // for the reader.
  if (command == "state-file") {
    return "usage: vurn state-file write NUMBER [--sub NAME]\n"
           "  Writes the station number (8 hexadecimal digits), sealed under this\n"
           "  station's key, to the state file of the machine-wide application-data\n"
           "  folder: ZlpPlugin\\NAME\\zlpmid3.zlp with --sub, vurn\\zlpmid3.zlp without.\n"
           "  For installations that have no other component to create it.\n";
  }
  // There are two synopsis lines because the last word changes meaning with --batch, from the
  // report itself to a file of reports. Exit status 3 is kInputOutputFailed, kept apart from 1 so
  // that a script can tell reports that did not open from a run cut short. The code pages are a
  // written copy of the list that the parser asks of SupportedCodePages. --max-size is taken from
  // 1 to 1073741824 (1 << 30).
  if (command == "open") {
    return "usage: vurn open [--settings FILE] [--code-page N] [--bytes] [--max-size BYTES] [--] [REPORT|-]\n"
           "       vurn open --batch [--settings FILE] [--code-page N] [--bytes] [--max-size BYTES] [--] [FILE|-]\n"
           "  The server side: opens a report (the argument, or standard input with\n"
           "  '-' or no argument), checks it and prints its fields, request fields and\n"
           "  host record as JSON, with a status: opened, too_large, not_a_report,\n"
           "  truncated, field_not_in_form, host_record_missing,\n"
           "  host_record_does_not_open or check_failed. Blanks, tabs, CR and LF around\n"
           "  a report are not part of it.\n"
           "  Exit status 0 when the report and its host record opened and both checks\n"
           "  hold, 1 otherwise (with a one-line error), 2 for a usage error, 3 when the\n"
           "  input could not be read or the output could not be written.\n"
           "  --batch           one report per input line (lines end at LF), one JSON\n"
           "                    object per output line in the same order; exit 1 when\n"
           "                    any did not open\n"
           "  --settings FILE   the settings file the report was made with; a server's\n"
           "                    needs seal_marker, seal_iv, report_key and host_key\n"
           "                    (default: the settings this program was built with)\n"
           "  --code-page N     the station's ANSI code page, which texts are shown in:\n"
           "                    874, 1250 to 1258 (default 1252, Western)\n"
           "  --bytes           every value, the field and the error as hex of their bytes\n"
           "  --max-size BYTES  refuse a report longer than this, blanks around it not\n"
           "                    counted (default 1048576)\n"
           "  --                ends the options: a report from outside goes after it\n";
  }
  // This text is in every build, while main runs the command only where VURN_HAS_RECOGNITION is
  // defined. --batch takes 1 to 1000000 and defaults to 1; a larger batch also holds back the
  // output, since decisions are printed a batch at a time.
  if (command == "recognise") {
    return "usage: vurn recognise [--db sqlite:FILE|postgresql://...] [--settings FILE] [--parameters FILE]\n"
           "                      [--explain] [--batch N]\n"
           "  The server side (host build): reads reports, one a line, from standard\n"
           "  input, decides for each in order which station sent it and records the\n"
           "  decision, and prints one JSON object a line: status, decision (matched,\n"
           "  new or uncertain), station, candidates, score, counter (verdict first,\n"
           "  next, gap, replay, fork, restart or unknown) and what each identifier did.\n"
           "  A report that does not open, or a store that is busy, full or gone, gives\n"
           "  its status and an error; nothing already recorded is lost.\n"
           "  Exit status 0 when every report was recognised, 1 otherwise, 2 for a\n"
           "  usage error.\n"
           "  --db URL          the store: sqlite:FILE (created when missing) or a\n"
           "                    PostgreSQL URI (default sqlite:vurn-stations.db here);\n"
           "                    keep its password in ~/.pgpass or PGPASSFILE, not the URI\n"
           "  --settings FILE   the server settings the reports were made with\n"
           "                    (default: the settings this program was built with)\n"
           "  --parameters FILE the recogniser's weights and thresholds, name = value\n"
           "  --explain         also each identifier's weight, the runner-up and the margin\n"
           "  --batch N         record N decisions a transaction (bulk loading)\n";
  }
  // The word list may be left out; show needs exactly one station. --limit is 1 to 1000000, 100
  // when not given, and bounds the stations in list but the decisions in show. --after bears on
  // list only.
  if (command == "stations") {
    return "usage: vurn stations [list] [--db URL] [--after STATION] [--limit N]\n"
           "       vurn stations show STATION [--db URL] [--limit N]\n"
           "  The stations of a store (host build): list prints one JSON object a\n"
           "  station (reports, counter branches, fork); show prints one station with\n"
           "  its identifiers and the history of its decisions, oldest first.\n";
  }
  // --token-file stands without brackets because RunServe refuses to start without it. The default
  // for --connections follows the text of --db: 1 when it begins with sqlite:, else 8. Sizes are
  // plain bytes: 8388608 is 8 * 1024 * 1024 and 65536 is 64 * 1024.
  if (command == "serve") {
    return "usage: vurn serve --token-file FILE [--db sqlite:FILE|postgresql://...] [--listen ADDRESS:PORT]\n"
           "                  [--settings FILE] [--threads N] [--connections N] [--max-body BYTES]\n"
           "                  [--max-line BYTES] [--max-reports N] [--allow-remote]\n"
           "  Host build: the recognition service over HTTP/1.1 and JSON. POST /v1/reports\n"
           "  (one report, or many one a line; an Idempotency-Key makes a retry safe),\n"
           "  GET /v1/stations/ID, GET /v1/stations?identifier=VALUE, GET /metrics, and\n"
           "  the analyst page at /; every route but GET /healthz wants\n"
           "  \"Authorization: Bearer TOKEN\". Prints \"listening ADDRESS:PORT\" once bound.\n"
           "  --token-file FILE  the bearer token, the first line of FILE (16 characters or more)\n"
           "  --db URL           the stations' database (default sqlite:vurn-stations.db); SQLite\n"
           "                     serves one process, PostgreSQL any number of them\n"
           "  --listen A:P       default 127.0.0.1:8080; port 0 takes a free port\n"
           "  --allow-remote     listen on an address beyond loopback (put TLS in front)\n"
           "  --threads N        request threads (default 64); a kept-alive connection holds one\n"
           "  --connections N    database connections shared by the request threads\n"
           "                     (default 8 on PostgreSQL, 1 on SQLite)\n"
           "  --max-body BYTES   a request body at most (default 8388608), else 413\n"
           "  --max-line BYTES   one report at most (default 65536), else 413\n"
           "  --max-reports N    reports in one request at most (default 1000), else 413\n";
  }
  // The dots after --set mark an option that may be repeated. Shards count from 0: 1/4 makes the
  // stations 1, 5, 9 and so on, and 0/4 to 3/4 together cover each station once.
  if (command == "fleet") {
    return "usage: vurn fleet --out DIR [--stations N] [--days N] [--seed N] [--parameters FILE]\n"
           "                  [--data DIR] [--set NAME=VALUE]... [--shard I/K]\n"
           "  Host build only. Makes a fleet of simulated stations from real machines'\n"
           "  hardware and the reports they send over simulated days, with the truth\n"
           "  written apart, into DIR: reports.txt (one report a line, for a server),\n"
           "  truth.jsonl (what is true of each report, line for line), events.jsonl\n"
           "  (churn, clones, restores, replacements) and summary.json.\n"
           "  --stations N      stations of the first fleet (default 100)\n"
           "  --days N          simulated days (default 30)\n"
           "  --parameters FILE the churn model (default: data/fleet/churn.json of the source)\n"
           "  --data DIR        hardware.tsv.gz and mac-prefixes.tsv (default: data/fleet)\n"
           "  --set NAME=VALUE  overrides one rate of the parameters file\n"
           "  --shard I/K       makes only the stations i with i % K == I (merge by \"t\")\n";
  }
  // Reached for an empty command and for a name not matched above, so a mistyped name after help
  // still prints the list and exits 0. A command added to main needs a line here and a text of its
  // own above, else its --help shows only this list.
  return "usage: vurn COMMAND [ARGS] [--help]\n"
         "commands:\n"
         "  identify                 print the station report\n"
         "  request A1 A2 A3 A4 A5   print the report with request fields\n"
         "  confirm A1 A2 A3         print the report with request fields\n"
         "  probe                    show what this station reports (JSON)\n"
         "  state-file write NUMBER  write the station number where the library reads it\n"
         "  open [REPORT|-]          open a report as the server does (JSON)\n"
         "  recognise                decide which station sent each report (host build)\n"
         "  stations [list|show ID]  the stations a recogniser keeps (host build)\n"
         "  serve --token-file FILE  the recognition service over HTTP (host build)\n"
         "  fleet --out DIR          make a simulated fleet's reports and their truth\n"
         "options: --settings FILE, --batch (open), --library PATH, --station PROFILE;\n"
         "  each option at most once (but fleet --set), and -- ends the options\n"
         "exit status: 0 done, 1 failed, 2 a usage error (open: 3 when its input or\n"
         "  output failed)\n";
}

}  // namespace Vurn::Cli
