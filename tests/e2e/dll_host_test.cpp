// Loads the built product library the way a host does (LoadLibraryA and
// GetProcAddress on Windows, dlopen on Linux) and opens what it returns as
// the server does.
#include <gtest/gtest.h>

#include <string>

#include "platform/tools/product_library.h"
#include "server/built_in_settings.h"

namespace {

using Vurn::Server::OpenedReport;

// The first pair with the key wins. The "<absent>" answer tells a field that is missing from one
// that is there but empty.
std::string Field(const OpenedReport& r, const std::string& key) {
  for (const auto& f : r.fields) {
    if (f.first == key) return f.second;
  }
  return "<absent>";
}

// One ProductLibrary is opened for the whole suite and shared by its tests through static members.
// A failed load is only recorded here, with its message.
class DllHost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    library_ = new Vurn::Platform::ProductLibrary();
    std::string error;
    loaded_ = library_->Open("", &error);
    if (!loaded_) loadError_ = error;
  }
  static void TearDownTestSuite() {
    delete library_;
    library_ = nullptr;
  }
  // A fatal failure in SetUp makes gtest skip the test body, so no test calls through a library
  // that did not load, and each one reports the loader's message.
  void SetUp() override { ASSERT_TRUE(loaded_) << loadError_; }

  // EXPECT is used because gtest's ASSERT macros need a function returning void; a report that
  // fails to open is still handed back for further checks.
  static OpenedReport Open(const std::string& report) {
    OpenedReport opened = Vurn::Server::OpenReport(report, Vurn::Server::BuiltInSettings());
    EXPECT_TRUE(opened.ok()) << opened.Message();
    return opened;
  }

  static Vurn::Platform::ProductLibrary* library_;
  static bool loaded_;
  static std::string loadError_;
};

Vurn::Platform::ProductLibrary* DllHost::library_ = nullptr;
bool DllHost::loaded_ = false;
std::string DllHost::loadError_;

void ExpectSealedLine(const std::string& report) {
  ASSERT_FALSE(report.empty());
  for (char c : report) {
    // Bytes above 0x7F fail whether char is signed (they are negative) or unsigned (they exceed
    // '~'). The double cast prints them as 128 to 255.
    ASSERT_TRUE(c > ' ' && c <= '~') << "byte " << static_cast<int>(static_cast<unsigned char>(c));
    ASSERT_NE(c, '/');
  }
  EXPECT_EQ(report.find(".htm"), std::string::npos);
}

// The fields every report carries, in their order; the ones that depend on
// the station may stand between them.
void ExpectReportShape(const OpenedReport& r) {
  std::vector<std::string> keys;
  for (const auto& f : r.fields) keys.push_back(f.first);
  // Gives the position of the key's first occurrence, or -1, so that order can be checked by
  // comparing positions.
  auto at = [&](const std::string& k) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == k) return static_cast<int>(i);
    }
    return -1;
  };
  ASSERT_GE(at("3"), 0);
  ASSERT_GE(at("2"), 0);
  EXPECT_LT(at("3"), at("2"));
  // Keys 41 to 47 must hold values starting with 00 to 06: for i = 3, field 44 starts with "03".
  // Each must follow field 2, but their order among themselves is not checked.
  for (int i = 0; i < 7; ++i) {
    const std::string key = std::to_string(41 + i);
    ASSERT_GE(at(key), 0) << key;
    EXPECT_LT(at("2"), at(key));
    EXPECT_EQ(Field(r, key).substr(0, 2), "0" + std::to_string(i));
  }
  EXPECT_EQ(keys.back(), "60");
  EXPECT_EQ(Field(r, "3"), "30");
  EXPECT_EQ(Field(r, "2").substr(0, 1), "E");
}

TEST_F(DllHost, IdentifyGivesASealedReportWithoutRequestFields) {
  const std::string report = library_->identify();
  ExpectSealedLine(report);
  OpenedReport r = Open(report);
  ExpectReportShape(r);
  EXPECT_EQ(Field(r, "50"), "<absent>");
}

TEST_F(DllHost, RequestFieldsCarryTheSignedChecksumOfTheJoinedTexts) {
  // Checksum values of this system's table: "123456789" -> 0x3E543DF2,
  // "a" -> 0x9FB08ED5 (printed signed).
  struct Case {
    const char* a[5];
    const char* expected50;
  };
  // The first case joins to "123456789". The second joins to "a", whose checksum has the top bit
  // set and so prints as 2679148245 - 4294967296 = -1615819051; with an empty first text, part 8
  // is left out.
  const Case cases[] = {
      {{"1234", "5", "", "678", "9"}, "6=1045708274|7=0|8=1234|32=0|"},
      {{"", "", "a", "", ""}, "6=-1615819051|7=0|32=0|"},
  };
  for (const Case& c : cases) {
    const std::string report = library_->request(c.a[0], c.a[1], c.a[2], c.a[3], c.a[4]);
    ExpectSealedLine(report);
    OpenedReport r = Open(report);
    ExpectReportShape(r);
    EXPECT_EQ(Field(r, "50"), c.expected50);
  }
}

TEST_F(DllHost, ConfirmJoinsItsThreeTexts) {
  // These also join to "123456789", so part 6 equals that of the five-text request; only part 8,
  // the first text, differs.
  const std::string report = library_->confirm("12345", "678", "9");
  ExpectSealedLine(report);
  OpenedReport r = Open(report);
  ExpectReportShape(r);
  EXPECT_EQ(Field(r, "50"), "6=1045708274|7=0|8=12345|32=0|");
}

TEST_F(DllHost, FiveEmptyTextsAreLikeIdentify) {
  OpenedReport r = Open(library_->request("", "", "", "", ""));
  ExpectReportShape(r);
  EXPECT_EQ(Field(r, "50"), "<absent>");
}

TEST_F(DllHost, NullArgumentsCountAsEmptyTexts) {
  OpenedReport r = Open(library_->request(nullptr, nullptr, "a", nullptr, nullptr));
  EXPECT_EQ(Field(r, "50"), "6=-1615819051|7=0|32=0|");
  OpenedReport c = Open(library_->confirm(nullptr, nullptr, nullptr));
  EXPECT_EQ(Field(c, "50"), "<absent>");
}

TEST_F(DllHost, EachExportOwnsItsBuffer) {
  const char* first = library_->confirm("one", "", "");
  // A copy is needed because first points into the library's own buffer, and comparing that
  // pointer with itself later would prove nothing.
  const std::string firstText = first;
  const char* other = library_->request("two", "", "", "", "");
  EXPECT_NE(static_cast<const void*>(first), static_cast<const void*>(other));
  EXPECT_EQ(std::string(first), firstText) << "another export changed this export's result";
  const char* second = library_->confirm("three", "", "");
  EXPECT_NE(Field(Open(second), "50").find("|8=three|"), std::string::npos);
}

}  // namespace
