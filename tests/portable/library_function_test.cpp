// The messages of the two binding errors, and the native path prefix rule.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "system/processes/library_function.h"
#include "system/processes/process_image_reader.h"

namespace {

namespace W = Vurn::System;

// Pins the texts exactly, including the missing blank between the function name and "nao". Binding
// the second error to a std::runtime_error reference shows that handlers of the base type get the
// same message.
TEST(LibraryFunction, ErrorMessagesJoinTheirPiecesWithoutSeparators) {
  EXPECT_STREQ(W::bad_library("psapi.dll").what(), "psapi.dll nao encontrada");
  EXPECT_STREQ(W::bad_function("GetModuleFileNameExA", "psapi.dll").what(),
               "Funcao GetModuleFileNameExAnao faz parte da biblioteca psapi.dll");
  const std::runtime_error& base = W::bad_function("F", "L");
  EXPECT_STREQ(base.what(), "Funcao Fnao faz parte da biblioteca L");
}

// The size includes the terminator: with 5, "C:\abcdef" becomes four characters and a NUL, and
// with 1 only the NUL fits.
TEST(StripNtPathPrefix, CutsTheNativePrefixAndBoundsTheCopy) {
  const struct {
    const char* text;
    std::size_t size;
    const char* result;
  } cases[] = {
      {"\\??\\C:\\Program Files\\x\\y.exe", 260, "C:\\Program Files\\x\\y.exe"},
      {"C:\\Windows\\explorer.exe", 260, "C:\\Windows\\explorer.exe"},
      {"\\??\\", 260, ""},
      {"\\?\\C:\\a.exe", 260, "\\?\\C:\\a.exe"},
      {"", 260, ""},
      {"\\??\\C:\\abcdef", 5, "C:\\a"},
      {"C:\\abcdef", 1, ""},
  };
  for (const auto& c : cases) {
    // Larger than the greatest size in the table, so the guard byte at out[c.size] lies inside the
    // array.
    char out[300];
    std::memset(out, 'Z', sizeof out);
    Vurn::System::StripNtPathPrefix(c.text, out, c.size);
    EXPECT_STREQ(out, c.result) << c.text << " / " << c.size;
    EXPECT_EQ(out[c.size], 'Z') << "wrote past " << c.size;
  }
  // Source and destination are the same buffer, so the text moves down four places over itself.
  char inPlace[32] = "\\??\\C:\\in\\place.exe";
  Vurn::System::StripNtPathPrefix(inPlace, inPlace, sizeof inPlace);
  EXPECT_STREQ(inPlace, "C:\\in\\place.exe");
}

}  // namespace
