// Prints the sequence counter as the library's own option store reads it,
// one line (empty when there is none), so that a test can follow the counter
// from outside the processes that advance it.
#include <cstdio>
#include <string>

#include "options/vurn_option.h"

int main() {
  const std::string text = Vurn::Options::OptionStore()->Get("SequentialNumber");
  std::printf("%s\n", text.c_str());
  return 0;
}
