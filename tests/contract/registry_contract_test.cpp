// The registry as the library uses it: the answers of the registry functions
// for the arguments a caller may pass, the plain string routines, the
// registry cache and the options, each in a key of the test's own.
#include <cctype>
#include <cstring>
#include <memory>
#include <string>

#include "contract/contract_world.h"
#include "options/registry_access.h"
#include "options/registry_cache.h"
#include "options/vurn_option.h"
#include "platform/win32.h"

namespace {

using Vurn::Options::ReadRegistryString;
using Vurn::Options::WriteRegistryString;

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char above 127 can have.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Every test gets a fresh fixture, with its key's path in path_ and a handle with all rights in
// key_. Set and Query work on that handle, while Open makes further handles that the test itself
// must close.
class ContractRegistry : public Contract::Test {
 protected:
  ContractRegistry() : path_(world().UserKey()) { key_ = Open(path_, KEY_ALL_ACCESS); }
  // Runs before the base class is destroyed, so the handle is already closed by then.
  ~ContractRegistry() override { ::RegCloseKey(key_); }

  void Set(const char* name, DWORD type, const void* data, DWORD size) {
    // A failure leaves Set alone and not the test that called it; the test goes on without the
    // value.
    ASSERT_EQ(::RegSetValueExA(key_, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS) << name;
  }
  // Opens a key under the current user; on failure the key is null and the
  // status the one expected.
  HKEY Open(const std::string& path, REGSAM access, LSTATUS expected = ERROR_SUCCESS) {
    // Starts as something other than null, so the check below proves that the failing call itself
    // cleared it.
    HKEY key = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(::RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, access, &key), expected) << path;
    if (expected != ERROR_SUCCESS) {
      EXPECT_EQ(key, nullptr) << path;
    }
    return key;
  }
  // The type and size of a value, or the status of the query.
  LSTATUS Query(const char* name, DWORD* type, DWORD* size) {
    *type = 0;
    *size = 0;
    // With no data buffer the function reports type and size and copies nothing.
    return ::RegQueryValueExA(key_, name, nullptr, type, nullptr, size);
  }

  std::string path_;
  HKEY key_ = nullptr;
};

TEST_F(ContractRegistry, KeyPathsIgnoreCaseAndOneTrailingBackslash) {
  for (const std::string& path : {path_, Upper(path_), path_ + "\\"}) {
    // Closing with success also shows that Open gave a real handle, and it leaves none behind.
    EXPECT_EQ(::RegCloseKey(Open(path, KEY_QUERY_VALUE)), ERROR_SUCCESS);
  }
  // One character short of the real name: a key is not found by the start of its name.
  Open(path_.substr(0, path_.size() - 1), KEY_QUERY_VALUE, ERROR_FILE_NOT_FOUND);
  Open(path_ + "\\Deeper", KEY_QUERY_VALUE, ERROR_FILE_NOT_FOUND);
}

TEST_F(ContractRegistry, QueryReportsTypeAndSizeThenReadsTheStoredBytes) {
  Set("Text", REG_SZ, "abc", 4);
  // The byte after the three given ones is 'q' and not a NUL, so the system has no NUL to count
  // and the value stays at 3 bytes.
  Set("Bare", REG_SZ, "xyzq", 3);  // stored without a NUL
  DWORD type = 99, size = 0;
  // Asked for in another case than it was stored, since value names ignore case.
  ASSERT_EQ(Query("TEXT", &type, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(size, 4u);  // the NUL counts
  ASSERT_EQ(Query("Bare", &type, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(Query("Missing", &type, &size), ERROR_FILE_NOT_FOUND);

  char buffer[8];
  // The filling shows afterwards which bytes a call wrote and which it left alone.
  std::memset(buffer, 'q', sizeof buffer);
  // One byte less than the stored 4. The call fails but still leaves the size needed, so a caller
  // can try again with enough room.
  size = 3;
  EXPECT_EQ(::RegQueryValueExA(key_, "Text", nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, 4u);
  size = sizeof buffer;
  ASSERT_EQ(::RegQueryValueExA(key_, "Text", nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(size, 4u);
  // Four bytes written and the fifth still 'q': nothing is added when the value already ends with
  // its NUL.
  EXPECT_EQ(std::string(buffer, 5), std::string("abc\0q", 5));

  // Stored without its NUL, a string reads back without one, but the buffer
  // gets a NUL after it where there is room.
  std::memset(buffer, 'q', sizeof buffer);
  // Room for exactly the three bytes, so the added NUL has no place and the fourth byte stays 'q'.
  size = 3;
  ASSERT_EQ(::RegQueryValueExA(key_, "Bare", nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(std::string(buffer, 4), "xyzq");
  size = sizeof buffer;
  ASSERT_EQ(::RegQueryValueExA(key_, "Bare", nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &size),
            ERROR_SUCCESS);
  // The added NUL is not counted: the size is still 3 although four bytes were written.
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(std::string(buffer, 5), std::string("xyz\0q", 5));

  // A buffer without a size is refused, as the function could not know how much fits.
  EXPECT_EQ(::RegQueryValueExA(key_, "Text", nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), nullptr),
            ERROR_INVALID_PARAMETER);
}

TEST_F(ContractRegistry, SetKeepsTheBytesAndTypeAsGivenButCountsAFollowingNul) {
  // Four bytes at first, so that the shorter value written next would show anything left over from
  // this one.
  Set("Bare", REG_SZ, "xyz", 4);
  // A 'q' follows the two given bytes, so no NUL is counted, unlike for "Counted" below.
  Set("Bare", REG_EXPAND_SZ, "hiq", 2);  // replaces, with another type
  Set("Counted", REG_SZ, "hi", 2);       // the NUL right after is counted
  Set("Raw", REG_BINARY, "hi", 2);       // not a string: as given
  Set("Empty", REG_SZ, nullptr, 0);
  const struct {
    const char* name;
    DWORD type;
    // Built with an explicit length where a NUL belongs to the value; from a plain literal the
    // string would end before it.
    std::string bytes;
  } expected[] = {
      {"bare", REG_EXPAND_SZ, "hi"},
      {"Counted", REG_SZ, std::string("hi\0", 3)},
      {"Raw", REG_BINARY, "hi"},
      {"Empty", REG_SZ, ""},
  };
  for (const auto& e : expected) {
    char buffer[8] = {};
    DWORD type = 0, size = sizeof buffer;
    ASSERT_EQ(::RegQueryValueExA(key_, e.name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size),
              ERROR_SUCCESS)
        << e.name;
    EXPECT_EQ(type, e.type) << e.name;
    // Compared over the returned size, so a NUL too many or too few makes a difference.
    EXPECT_EQ(std::string(buffer, size), e.bytes) << e.name;
  }
}

TEST_F(ContractRegistry, HandleRightsAreChecked) {
  Set("Text", REG_SZ, "abc", 4);
  // This handle may only query. Rights belong to the handle and not the key, so key_ can still
  // write to the same key.
  HKEY reader = Open(path_, KEY_QUERY_VALUE);
  EXPECT_EQ(::RegSetValueExA(reader, "New", 0, REG_SZ, reinterpret_cast<const BYTE*>("n"), 1), ERROR_ACCESS_DENIED);
  EXPECT_EQ(::RegDeleteValueA(reader, "Text"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(::RegCloseKey(reader), ERROR_SUCCESS);

  // The other way round: this handle may set and delete values but cannot even ask for a size.
  HKEY writer = Open(path_, KEY_SET_VALUE);
  DWORD size = 0;
  EXPECT_EQ(::RegQueryValueExA(writer, "Text", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
  EXPECT_EQ(::RegSetValueExA(writer, "New", 0, REG_SZ, reinterpret_cast<const BYTE*>("n"), 1), ERROR_SUCCESS);
  EXPECT_EQ(::RegDeleteValueA(writer, "text"), ERROR_SUCCESS);
  // The delete as "text" already removed "Text", so nothing is left under either spelling.
  EXPECT_EQ(::RegDeleteValueA(writer, "Text"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(::RegCloseKey(writer), ERROR_SUCCESS);

  DWORD type = 0;
  // Read through key_, which has all rights. "New" exists because of writer alone, as the same
  // call through reader was refused.
  EXPECT_EQ(Query("New", &type, &size), ERROR_SUCCESS);
  EXPECT_EQ(Query("Text", &type, &size), ERROR_FILE_NOT_FOUND);
}

TEST_F(ContractRegistry, CreateMakesEveryKeyOnThePathAndReportsTheDisposition) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  // Neither A nor B exists yet, so one call has to make both; the trailing backslash does not
  // count as a further name.
  ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, (path_ + "\\A\\B\\").c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  EXPECT_EQ(::RegCloseKey(key), ERROR_SUCCESS);
  // The key in the middle of the path was made as well and can be opened by itself.
  EXPECT_EQ(::RegCloseKey(Open(path_ + "\\a", KEY_QUERY_VALUE)), ERROR_SUCCESS);
  // In another case this is still the same key, so it is opened and no second one is created.
  ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, (Upper(path_) + "\\a\\b").c_str(), 0, nullptr,
                              REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  EXPECT_EQ(::RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(ContractRegistry, KeysCloseOnceAndPredefinedKeysNever) {
  HKEY key = Open(path_, KEY_QUERY_VALUE);
  EXPECT_EQ(::RegCloseKey(key), ERROR_SUCCESS);
  // Nothing may be opened between the two closes: a new key could get the same handle value, and
  // this call would then close it.
  EXPECT_EQ(::RegCloseKey(key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(::RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);  // nothing to close
  // No sub-key under a predefined key: that key itself comes back.
  HKEY again = Open("", KEY_QUERY_VALUE);
  // As the handle is the predefined key itself, closing it below succeeds and changes nothing.
  EXPECT_EQ(again, HKEY_CURRENT_USER);
  EXPECT_EQ(::RegCloseKey(again), ERROR_SUCCESS);
}

// --- the plain string routines ------------------------------------------------

TEST_F(ContractRegistry, ReadGivesTheBytesUpToTheFirstNulOfAnyValueButBinary) {
  // In little-endian order the bytes are 41 42 43 00, which read as the text "ABC" and its NUL.
  const DWORD number = 0x00434241u;
  const struct {
    const char* name;
    DWORD type;
    // Given with an explicit length so that the NULs inside and at the end stay part of the data;
    // "first", "second" and their NULs make 14.
    std::string data;
    std::string expected;
  } cases[] = {
      {"sz", REG_SZ, std::string("abc\0", 4), "abc"},
      {"sz without its NUL", REG_SZ, "abc", "abc"},
      {"one character without NUL", REG_SZ, "Z", "Z"},
      {"expand sz, not expanded", REG_EXPAND_SZ, std::string("%SystemRoot%\\x\0", 15), "%SystemRoot%\\x"},
      {"multi sz: its first string", REG_MULTI_SZ, std::string("first\0second\0\0", 14), "first"},
      {"embedded NUL", REG_SZ, std::string("ab\0cd\0", 6), "ab"},
      {"dword as bytes", REG_DWORD, std::string(reinterpret_cast<const char*>(&number), 4), "ABC"},
      {"binary", REG_BINARY, std::string("abc\0", 4), ""},
      {"binary without a NUL", REG_BINARY, "a", ""},
      {"empty, size 0", REG_SZ, "", ""},
      {"empty, just the NUL", REG_SZ, std::string("\0", 1), ""},
  };
  // Taken before the first read, so a handle left open by a read shows up under the name of its
  // case.
  const int mark = HandleMark();
  for (const auto& c : cases) {
    // The case's name is also the name of its value, so no case overwrites another.
    Set(c.name, c.type, c.data.data(), static_cast<DWORD>(c.data.size()));
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, path_, c.name), c.expected) << c.name;
    ExpectHandlesBackTo(mark, c.name);
  }
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, path_, "Missing"), "");
  // A missing key reads like a missing value: both give empty text, and a caller cannot tell them
  // from a stored empty string.
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, path_ + "\\Missing", "sz"), "");
  EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, path_, "sz"), "");  // another hive
  // Paths as the callers write them: any case, with a trailing backslash.
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, Upper(path_) + "\\", "SZ"), "abc");
}

TEST_F(ContractRegistry, WriteCreatesTheKeyAndStoresTheTextAsAStringValue) {
  // Neither part exists yet, so the write has to create two levels.
  const std::string made = path_ + "\\Made\\Here";
  ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, made, "Name", "data"));
  HKEY key = Open(made, KEY_QUERY_VALUE);
  char buffer[8] = {};
  DWORD type = 0, size = sizeof buffer;
  ASSERT_EQ(::RegQueryValueExA(key, "Name", nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  // Counted without its NUL, which the system then counts itself.
  EXPECT_EQ(std::string(buffer, size), std::string("data\0", 5));
  EXPECT_EQ(::RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, Upper(made) + "\\", "name"), "data");

  // A value of another type is replaced; empty data is a value of size 0.
  Set("Blob", REG_BINARY, "\x01\x02", 2);
  EXPECT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, path_, "Blob", "x"));
  EXPECT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, path_, "Empty", ""));
  ASSERT_EQ(Query("Blob", &type, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  ASSERT_EQ(Query("Empty", &type, &size), ERROR_SUCCESS);
  // Empty data leaves a value that exists with size 0, and so it differs from a missing one, for
  // which Query fails.
  EXPECT_EQ(size, 0u);
}

// --- the registry cache and the options ----------------------------------------

TEST_F(ContractRegistry, RegistryCacheValueLoadsAgain) {
  // A name for this run alone, so that the first Load finds nothing and no other data is touched.
  const std::string sub = world().UniqueName("vurn-test");
  // Asked for before the first write, so that the request already stands if an ASSERT below ends
  // the test early.
  world().RemoveUserKeyAfterwards("Software\\ZiReveza", true);
  world().RemoveUserKeyAfterwards(Vurn::Options::MakeCacheKeyPath(sub), false);
  // Each step builds a new object, so a loaded value cannot come from the one that saved it.
  EXPECT_EQ(Vurn::Options::CRegistryCache(sub, "Mid2").Load(), "");
  ASSERT_TRUE(Vurn::Options::CRegistryCache(sub, "Mid2").Save("abc"));
  EXPECT_EQ(::RegCloseKey(Open(Vurn::Options::MakeCacheKeyPath(sub), KEY_QUERY_VALUE)), ERROR_SUCCESS);
  EXPECT_EQ(Vurn::Options::CRegistryCache(sub, "Mid2").Load(), "abc");
  // "Mid2vm" begins with "Mid2", yet the value saved under the shorter name is not found under it.
  EXPECT_EQ(Vurn::Options::CRegistryCache(sub, "Mid2vm").Load(), "");
  // A record is cut to its room; what loads is the start of the value.
  const std::string longValue(150, 'v');
  ASSERT_TRUE(Vurn::Options::CRegistryCache(sub, "Mid2").Save(longValue));
  const std::string loaded = Vurn::Options::CRegistryCache(sub, "Mid2").Load();
  // The exact cut is left open: any start of the 150 characters passes, as long as it is not empty
  // and stays below 99.
  EXPECT_LT(loaded.size(), 99u);
  EXPECT_FALSE(loaded.empty());
  EXPECT_EQ(loaded, longValue.substr(0, loaded.size()));
}

TEST_F(ContractRegistry, OptionsSetGetAndRemove) {
  // Keeps the test apart from options already stored under the same key, so the first Get has to
  // be empty.
  const std::string name = world().UniqueName("VurnTest");
  world().RemoveUserKeyAfterwards("Software\\Vurn", true);
  std::shared_ptr<Vurn::Options::IVurnOption> options = Vurn::Options::OptionStore();
  EXPECT_EQ(options->Get(name), "");
  EXPECT_EQ(::RegCloseKey(Open("Software\\Vurn\\", KEY_QUERY_VALUE)), ERROR_SUCCESS);  // made by Get
  options->Set(name, "5");
  EXPECT_EQ(options->Get(name), "5");
  // The plain name finds no text although Get has just returned "5", so the entry is not stored
  // readably under that name.
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, "Software\\Vurn", name), "");  // the name is sealed
  // A second Set replaces the first value; Get must not return the old "5".
  options->Set(name, "6");
  EXPECT_EQ(options->Get(name), "6");
  options->Remove(name);
  // A removed option reads the same as one never set.
  EXPECT_EQ(options->Get(name), "");
}

}  // namespace
