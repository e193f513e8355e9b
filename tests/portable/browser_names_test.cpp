// File base names and browser codes: pure text rules, no system involved.
#include <gtest/gtest.h>

#include "genes/browser_util.h"

namespace {

// Either slash separates, and the later one wins: "C:\a/b\chrome.exe" and "C:\a\b/safari.exe" both
// give the file alone. The cut is at the last dot of that element, so "archive.tar.gz" keeps
// ".tar", ".hidden" is all extension and gives an empty name, and the dot in "dir.d" does not
// touch "noext".
TEST(BrowserNames, BaseNameIsTheLastElementWithoutItsLastExtension) {
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"C:\\Program Files\\Mozilla Firefox\\firefox.exe", "firefox"},
      {"C:/Program Files/Opera/opera.exe", "opera"},
      {"C:\\a/b\\chrome.exe", "chrome"},
      {"C:\\a\\b/safari.exe", "safari"},
      {"C:\\Apps\\archive.tar.gz", "archive.tar"},
      {"C:\\dir.d\\noext", "noext"},
      {"plain", "plain"},
      {"C:\\Apps\\", ""},
      {"C:\\Apps\\.hidden", ""},
      {"", ""},
  };
  Vurn::Genes::BrowserUtil util;
  for (const auto& c : cases) EXPECT_EQ(util.FileBaseName(c.path), c.name) << c.path;
}

// The code depends on the whole base name with ASCII case ignored, not on the folder or on a part
// of the name. "OPERA.EXE" gives OP, while "FireFoxPortable.exe" merely begins like a known name
// and comes back lower-cased in brackets. An empty path gives "[]", not an empty code.
TEST(BrowserNames, CodeOfEachKnownBrowserAndBracketsForTheRest) {
  const struct {
    const char* path;
    const char* code;
  } cases[] = {
      {"C:\\Program Files\\Internet Explorer\\iexplore.exe", "IE"},
      {"C:\\Program Files\\Mozilla Firefox\\firefox.exe", "MZ"},
      {"/usr/lib/firefox/firefox-bin", "MZ"},
      {"C:\\Program Files\\Netscape\\Navigator.exe", "NS"},
      {"/opt/netscape/netscape-bin", "NS"},
      {"C:\\Program Files\\Opera\\OPERA.EXE", "OP"},
      {"C:\\Users\\u\\AppData\\Local\\Google\\Chrome\\Application\\chrome.exe", "CR"},
      {"C:\\Program Files\\Safari\\Safari.exe", "SA"},
      {"C:\\Program Files\\Java\\jre6\\bin\\java.exe", "[java]"},
      {"C:\\Apps\\FireFoxPortable.exe", "[firefoxportable]"},
      {"C:\\Apps\\iexplore.exe.bak", "[iexplore.exe]"},
      {"C:\\Apps\\Caf\xC9.exe", "[caf\xC9]"},  // only ASCII letters change case
      {"", "[]"},
  };
  Vurn::Genes::BrowserUtil util;
  for (const auto& c : cases) EXPECT_EQ(util.BrowserCode(c.path), c.code) << c.path;
}

}  // namespace
