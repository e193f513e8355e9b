// Files and folders as the state file and the probes use them, in a folder of
// the test's own: making folders, writing and reading back, and what the
// system refuses.
#include <string>

#include "contract/contract_world.h"
#include "options/registry_access.h"
#include "platform/handles.h"
#include "platform/win32.h"

namespace {

using Vurn::Platform::FileHandle;

class ContractFiles : public Contract::Test {
 protected:
  // The base class has built the world by the time this runs, and destroys it only after this
  // class's members are gone.
  ContractFiles() : folder_(world().Folder()) {}

  // Nonzero flags replace the normal attribute instead of adding to it. Sharing covers reading and
  // writing, so a second handle can open the file while the first is open.
  static FileHandle Open(const std::string& path, DWORD access, DWORD disposition, DWORD flags = 0) {
    return FileHandle(::CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                                    flags == 0 ? FILE_ATTRIBUTE_NORMAL : flags, nullptr));
  }
  static bool Write(const std::string& path, const std::string& bytes) {
    // CREATE_ALWAYS empties a file that already exists, so no old bytes outlast a shorter write.
    FileHandle file = Open(path, GENERIC_WRITE, CREATE_ALWAYS);
    DWORD written = 0;
    return file && ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
  }
  // The file's bytes, read in pieces of `piece` bytes; "(none)" when it
  // cannot be opened.
  static std::string Read(const std::string& path, DWORD piece = 52) {
    FileHandle file = Open(path, GENERIC_READ, OPEN_EXISTING);
    if (!file) return "(none)";
    std::string bytes;
    // A piece must not exceed these 64 bytes: ReadFile is told the piece size, not the buffer's.
    char buffer[64];
    // At the end of the file ReadFile succeeds with 0 bytes, which ends the loop. Seven bytes in
    // pieces of 2 arrive as 2, 2, 2, 1 and then 0.
    DWORD read = 0;
    while (::ReadFile(file.Get(), buffer, piece, &read, nullptr) && read > 0) bytes.append(buffer, read);
    return bytes;
  }
  // Attempts an open that must fail; the error it fails with.
  static DWORD Refusal(const std::string& path, DWORD access, DWORD disposition, DWORD flags = 0) {
    FileHandle file = Open(path, access, disposition, flags);
    // An open that succeeds gives 0, which matches none of the errors the tests expect. The error
    // is fetched before the wrapper is destroyed.
    return file ? 0 : ::GetLastError();
  }

  std::string folder_;
};

TEST_F(ContractFiles, FoldersAreMadeOnceAndOnlyInAFolderThatExists) {
  const std::string sub = folder_ + "\\Sub";
  EXPECT_TRUE(::CreateDirectoryA(sub.c_str(), nullptr));
  EXPECT_FALSE(::CreateDirectoryA((folder_ + "\\sub").c_str(), nullptr));  // names in any case
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // Only the last folder of a path is created, so a missing parent is an error.
  EXPECT_FALSE(::CreateDirectoryA((folder_ + "\\Missing\\Sub").c_str(), nullptr));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  const DWORD attributes = ::GetFileAttributesA(sub.c_str());
  // This has to come first: INVALID_FILE_ATTRIBUTES has all bits set and would pass the directory
  // test below.
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

TEST_F(ContractFiles, WrittenBytesReadBackAndANewWriteReplacesThem) {
  const std::string path = folder_ + "\\state.bin";
  // The length is given because the text holds a zero byte; without it the string would end after
  // "abc".
  ASSERT_TRUE(Write(path, std::string("abc\0def", 7)));
  EXPECT_EQ(Read(path), std::string("abc\0def", 7));
  EXPECT_EQ(Read(path, 2), std::string("abc\0def", 7));  // in pieces, up to its end
  // One byte over seven: had the old tail stayed, the file would read back with all seven bytes.
  ASSERT_TRUE(Write(path, "x"));
  EXPECT_EQ(Read(path), "x");
  ASSERT_TRUE(Write(path, ""));
  // An empty file still opens, so the answer is an empty text and not "(none)".
  EXPECT_EQ(Read(path), "");
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  FileHandle file = Open(path, GENERIC_READ, OPEN_EXISTING);
  FILETIME written{};
  ASSERT_TRUE(::GetFileTime(file.Get(), nullptr, nullptr, &written));
  EXPECT_NE(written.dwLowDateTime | written.dwHighDateTime, 0u);  // the time it was made
}

TEST_F(ContractFiles, WhatIsNotThereIsNotFoundWithTheRightError) {
  const std::string missing = folder_ + "\\missing.bin";
  EXPECT_EQ(Refusal(missing, GENERIC_READ, OPEN_EXISTING), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(Refusal(folder_ + "\\Missing\\file.bin", GENERIC_READ, OPEN_EXISTING),
            static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // CREATE_ALWAYS makes the file but not the folder above it.
  EXPECT_EQ(Refusal(folder_ + "\\Missing\\file.bin", GENERIC_WRITE, CREATE_ALWAYS),
            static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(::GetFileAttributesA(missing.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  ASSERT_TRUE(Write(missing, "now there"));
  // CREATE_NEW refuses an existing file, and the read after it shows that the contents were left
  // alone.
  EXPECT_EQ(Refusal(missing, GENERIC_WRITE, CREATE_NEW), static_cast<DWORD>(ERROR_FILE_EXISTS));
  EXPECT_EQ(Read(missing), "now there");
}

TEST_F(ContractFiles, AHandleDoesOnlyWhatItWasOpenedFor) {
  const std::string path = folder_ + "\\state.bin";
  ASSERT_TRUE(Write(path, "abc"));
  {
    FileHandle reader = Open(path, GENERIC_READ, OPEN_EXISTING);
    ASSERT_TRUE(reader);
    DWORD written = 0;
    // The access asked for at opening decides, even though the share mode would let another handle
    // write.
    EXPECT_FALSE(::WriteFile(reader.Get(), "x", 1, &written, nullptr));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  }
  EXPECT_EQ(Read(path), "abc");

  // A folder opens only with backup semantics; it has a time but no bytes.
  EXPECT_EQ(Refusal(folder_, GENERIC_READ, OPEN_EXISTING), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // Access 0 asks for no data access, which is enough to query the time.
  FileHandle folder = Open(folder_, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  ASSERT_TRUE(folder);
  FILETIME written{};
  EXPECT_TRUE(::GetFileTime(folder.Get(), nullptr, nullptr, &written));
  EXPECT_NE(written.dwLowDateTime | written.dwHighDateTime, 0u);

  // Release takes the handle out of its wrapper, so the test alone closes it. Nothing may open a
  // handle between the two closes: the system could reuse the value, and the second close would
  // then succeed on the wrong object.
  HANDLE stale = Open(path, GENERIC_READ, OPEN_EXISTING).Release();
  EXPECT_TRUE(::CloseHandle(stale));
  EXPECT_FALSE(::CloseHandle(stale));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// The state file goes beneath the shell's common application-data folder:
// the registry names it, and it is there.
TEST_F(ContractFiles, TheCommonApplicationDataFolderExists) {
  const std::string common = Vurn::Options::ReadRegistryString(
      HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Common AppData");
  ASSERT_FALSE(common.empty());
  const DWORD attributes = ::GetFileAttributesA(common.c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << common;
  EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u) << common;
}

}  // namespace
