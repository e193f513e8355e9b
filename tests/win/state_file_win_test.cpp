// The state file read on a real Windows API (Wine) while another handle holds
// it the way the program that writes it may.
#include <gtest/gtest.h>

#include <string>

#include "codec/sealed_text.h"
#include "options/station_key.h"
#include "persist/state_file.h"
#include "platform/win32.h"
#include "support/outside_a_call.h"
#include "settings/built_in_seal.h"

namespace {

// Each test gets its own temporary file holding a number sealed under the current station key, so
// the expected text comes back only if the read also opens the seal.
class StateFileWin : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[MAX_PATH] = {};
    char name[MAX_PATH] = {};
    ASSERT_NE(::GetTempPathA(MAX_PATH, folder), 0u);
    ASSERT_NE(::GetTempFileNameA(folder, "zlp", 0, name), 0u);
    path_ = name;
    const std::string sealed = Vurn::Settings::SealText("0A1B2C3D", Vurn::Options::CurrentStationKey());
    // GetTempFileNameA, given 0, has already created the file, so CREATE_ALWAYS empties it. This
    // handle shares nothing and must be closed before a test reads.
    HANDLE file = ::CreateFileA(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(file, sealed.data(), static_cast<DWORD>(sealed.size()), &written, nullptr));
    ::CloseHandle(file);
  }
  void TearDown() override { ::DeleteFileA(path_.c_str()); }

  std::string path_;
};

TEST_F(StateFileWin, TheNumberIsReadWhileItsWriterHoldsTheFile) {
  struct Case {
    const char* writer;
    DWORD access;
    DWORD share;
    bool readable;
  };
  // Windows checks sharing both ways: the reader must share the access the writer holds, and the
  // writer must share reading. The third row thus needs a read that also shares delete; the last
  // refuses every second open.
  const Case cases[] = {
      {"writing, sharing reads", GENERIC_WRITE, FILE_SHARE_READ, true},
      {"reading and writing", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
      {"writing to rename", GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE, true},
      {"exclusive", GENERIC_READ | GENERIC_WRITE, 0, false},
  };
  // With no other handle open, this shows that a later empty result comes from sharing.
  ASSERT_EQ(Support::ReadStateFile(path_), "0A1B2C3D");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.writer);
    HANDLE writer = ::CreateFileA(path_.c_str(), c.access, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE) << ::GetLastError();
    EXPECT_EQ(Support::ReadStateFile(path_), c.readable ? "0A1B2C3D" : "");
    ::CloseHandle(writer);
  }
}

}  // namespace
