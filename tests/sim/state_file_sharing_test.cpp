// The state file belongs to another program, which may hold it open while
// the library reads it: the read shares what such a writer holds.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "data_folder.h"
#include "persist/state_file.h"
#include "platform/win32.h"
#include "station_fixture.h"
#include "support/outside_a_call.h"

namespace {

struct WriterCase {
  const char* name;
  DWORD access;
  DWORD share;
  bool readable;  // whether any reader may open the file beside this writer
};
void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.name; }

const WriterCase kWriters[] = {
    {"WritingSharingReads", GENERIC_WRITE, FILE_SHARE_READ, true},
    {"ReadingAndWriting", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
    // A writer that replaces the file by renaming holds it for deletion.
    {"WritingToRename", GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE, true},
    {"Exclusive", GENERIC_READ | GENERIC_WRITE, 0, false},
};

class StateFileSharing : public ::testing::TestWithParam<WriterCase> {};

TEST_P(StateFileSharing, TheNumberIsReadWhileItsWriterHoldsTheFile) {
  const WriterCase& c = GetParam();
  StationTest t(Vurn::Platform::Sim::MakeDefaultStation());
  Vurn::Platform::Sim::Station& s = t.station();
  UseDataFolder(s);
  std::string error;
  ASSERT_TRUE(Support::WriteStateFile("duz", "0A1B2C3D", &error)) << error;
  const std::string path = Vurn::Persist::GetStateFilePath("duz");

  HANDLE writer = CreateFileA(path.c_str(), c.access, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  const int handles = s.openHandles;
  EXPECT_EQ(Support::ReadStateFile(path), c.readable ? "0A1B2C3D" : "");
  EXPECT_EQ(Support::StationNumber("duz"), c.readable ? "0A1B2C3D" : "");
  EXPECT_EQ(s.openHandles, handles);
  CloseHandle(writer);
  // A number that could not be read is looked for again.
  EXPECT_EQ(Support::StationNumber("duz"), "0A1B2C3D");
}

INSTANTIATE_TEST_SUITE_P(Writers, StateFileSharing, ::testing::ValuesIn(kWriters),
                         [](const ::testing::TestParamInfo<WriterCase>& info) { return std::string(info.param.name); });

}  // namespace
