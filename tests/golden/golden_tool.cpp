// vurn_golden: remakes the golden reports and compares them with
// reports.txt (the default), rewrites reports.txt (--write), or prints the
// report of one case (--print NAME), e.g. to feed it to vurn open.
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>

#include "golden_cases.h"
#include "test_vectors.h"

namespace {

// The 2 it returns becomes the exit status through main, which keeps a wrong command line apart
// from the 1 given for a difference or a failure.
int Usage() {
  std::fprintf(stderr,
               "usage: vurn_golden [--source DIR] [--manifest FILE] [--reports FILE | --vectors FILE]\n"
               "                   [--write | --print NAME]\n"
               "  no option   remake every case of the manifest and compare with the reports file\n"
               "  --write     rewrite the reports file from the current code\n"
               "  --print     print the report of one case on a line of its own\n"
               "  --source    the source folder, against which station profiles are named\n"
               "  --manifest  default: SOURCE/tests/golden/cases.json\n"
               "  --reports   default: SOURCE/tests/golden/reports.txt\n"
               "  --vectors   compare (or --write) a vectors file for servers instead: every case and\n"
               "              the manifest's damaged reports, each with what it opens to\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string source = VURN_SOURCE_DIR;
  bool write = false;
  std::string print;
  std::string manifest;
  std::string reports;
  std::string vectors;
  // An option that takes a value matches only if another argument follows, so a trailing --source
  // falls through to Usage. The value is taken whatever it looks like: "--print --write" asks for
  // a case named --write. A repeated option keeps its last value.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--source") == 0 && i + 1 < argc) {
      source = argv[++i];
    } else if (std::strcmp(argv[i], "--manifest") == 0 && i + 1 < argc) {
      manifest = argv[++i];
    } else if (std::strcmp(argv[i], "--reports") == 0 && i + 1 < argc) {
      reports = argv[++i];
    } else if (std::strcmp(argv[i], "--vectors") == 0 && i + 1 < argc) {
      vectors = argv[++i];
    } else if (std::strcmp(argv[i], "--write") == 0) {
      write = true;
    } else if (std::strcmp(argv[i], "--print") == 0 && i + 1 < argc) {
      print = argv[++i];
    } else {
      return Usage();
    }
  }
  // This has to come before reports gets its default below; after that, reports is no longer empty
  // and a --vectors run would look as if --reports had been given too.
  if ((write && !print.empty()) || (!vectors.empty() && (!reports.empty() || !print.empty()))) return Usage();
  // The defaults are worked out only once the whole command line is read, so --source counts
  // wherever it stands among the options.
  if (manifest.empty()) manifest = Golden::ManifestPath(source);
  if (reports.empty()) reports = Golden::ReportsPath(source);
  try {
    if (!vectors.empty()) {
      if (write) {
        std::ofstream out(vectors, std::ios::binary | std::ios::trunc);
        out << Golden::WriteVectors(manifest, source);
        // A failed open, write or flush leaves the stream in a failed state, so this one test
        // covers all three before success is reported.
        if (!out.flush()) {
          std::fprintf(stderr, "vurn_golden: cannot write %s\n", vectors.c_str());
          return 1;
        }
        std::printf("vurn_golden: wrote %s\n", vectors.c_str());
        return 0;
      }
      const auto differences = Golden::CompareVectors(manifest, vectors, source);
      for (const auto& d : differences) std::printf("vurn_golden: %s\n", d.c_str());
      if (!differences.empty()) return 1;
      std::printf("vurn_golden: every vector the same\n");
      return 0;
    }
    const auto cases = Golden::LoadManifest(manifest);
    if (!print.empty()) {
      for (const auto& c : cases) {
        if (c.name != print) continue;
        std::printf("%s\n", Golden::MakeReport(c, source).c_str());
        return 0;
      }
      std::fprintf(stderr, "vurn_golden: no case %s\n", print.c_str());
      return 1;
    }
    if (write) {
      // The text is complete before the file is opened: opening truncates it, and a case that
      // throws here leaves the old records in place.
      const std::string text = Golden::WriteAll(cases, source);
      std::ofstream out(reports, std::ios::binary | std::ios::trunc);
      out << text;
      if (!out.flush()) {
        std::fprintf(stderr, "vurn_golden: cannot write %s\n", reports.c_str());
        return 1;
      }
      std::printf("vurn_golden: wrote %zu cases\n", cases.size());
      return 0;
    }
    const auto differences = Golden::CompareAll(cases, Golden::ReadReportsFile(reports), source);
    for (const auto& d : differences) std::printf("vurn_golden: %s: %s\n", d.name.c_str(), d.what.c_str());
    // One difference is enough for status 1, so a script can rely on the exit status without
    // reading the output.
    if (!differences.empty()) return 1;
    std::printf("vurn_golden: %zu cases, every byte the same\n", cases.size());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vurn_golden: %s\n", e.what());
    return 1;
  }
}
