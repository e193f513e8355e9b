#include <string>

#include "cli/usage.h"

namespace Vurn::Cli {

const char* Usage(const std::string& command) {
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
  if (command == "probe") {
    return "usage: vurn probe [--station PROFILE]\n"
           "  Prints, as one JSON object, what this station reports through the\n"
           "  collectors: a local diagnostic that never shows a key.\n";
  }
  if (command == "state-file") {
    return "usage: vurn state-file write NUMBER [--sub NAME]\n"
           "  Writes the station number (8 hexadecimal digits), sealed under this\n"
           "  station's key, to the state file of the machine-wide application-data\n"
           "  folder: ZlpPlugin\\NAME\\zlpmid3.zlp with --sub, vurn\\zlpmid3.zlp without.\n"
           "  For installations that have no other component to create it.\n";
  }
  return "usage: vurn COMMAND [ARGS] [--help]\n"
         "commands:\n"
         "  identify                 print the station report\n"
         "  request A1 A2 A3 A4 A5   print the report with request fields\n"
         "  confirm A1 A2 A3         print the report with request fields\n"
         "  open [REPORT|-]          open a report as the server does (JSON)\n"
         "  probe                    show what this station reports (JSON)\n"
         "  state-file write NUMBER  write the station number where the library reads it\n"
         "options: --settings FILE, --batch (open), --library PATH, --station PROFILE\n";
}

}  // namespace Vurn::Cli
