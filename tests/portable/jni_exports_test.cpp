// The Java methods against a fake JVM that records what the library asks of
// its function table.
#include <gtest/gtest.h>

#include <cstddef>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "entry/jni_types.h"
#include "options/vurn_option.h"
#include "platform/calling_convention.h"
#include "platform/clock.h"
#include "server/built_in_settings.h"

using Vurn::Entry::Jni::jboolean;
using Vurn::Entry::Jni::jclass;
using Vurn::Entry::Jni::jstring;
using Vurn::Entry::Jni::JniEnv;

extern "C" {
// Declared by hand with C linkage, so these names must match the library's exports letter for
// letter, and the calling convention and argument count must match too. The linker cannot notice a
// different parameter list here.
jstring VURN_JNICALL Java_qvo_vurn_VURNMSB_IdentificaEstacao(JniEnv*, jclass);
jstring VURN_JNICALL Java_qvo_vurn_VURNMSB_PegaSolicitacao(JniEnv*, jclass, jstring, jstring, jstring, jstring,
                                                           jstring);
jstring VURN_JNICALL Java_qvo_vurn_VURNMSB_PegaConfirmacao(JniEnv*, jclass, jstring, jstring, jstring);
// The plain C form of the identification takes no environment and returns its text directly. The
// last test uses it to see a failure with no VM involved.
const char* IdentificaEstacao(void);
}

namespace {

// A Java string of the fake VM: its UTF-8 text.
struct FakeString {
  // A jstring in these tests is simply the address of such an object, cast back when a callback
  // needs the text.
  std::string text;
};

// Stands in for the JVM: the library receives &env, calls through its function table, and the
// callbacks find the surrounding object from that same address. They log into calls in order, so a
// test can compare the whole conversation with the VM in one expectation.
struct FakeVm {
  JniEnv env{};
  // Slots not filled by the constructor stay null, so a library call to another JNI function would
  // go through a null pointer instead of passing unnoticed.
  std::vector<void*> table = std::vector<void*>(229, nullptr);
  std::vector<std::string> calls;
  // Owns the strings handed out by NewStringUtf. Their handles are addresses of these elements, so
  // the vector must not reallocate while a handle is in use.
  std::vector<FakeString> made;
  std::string lastMade;
  // Texts whose characters the VM cannot give (out of memory: null, with an
  // exception pending).
  std::vector<std::string> refused;
  // Makes the next NewStringUTF fail by throwing, as a failure that unwinds
  // through the wrapper would.
  bool throwOnNextNew = false;

  // Installs the three callbacks and points env at the table's buffer. A copied FakeVm would still
  // point at the table of the first one, so use the object where it was made.
  FakeVm() {
    table[Vurn::Entry::Jni::kNewStringUtf] = reinterpret_cast<void*>(&NewStringUtf);
    table[Vurn::Entry::Jni::kGetStringUtfChars] = reinterpret_cast<void*>(&GetStringUtfChars);
    table[Vurn::Entry::Jni::kReleaseStringUtfChars] = reinterpret_cast<void*>(&ReleaseStringUtfChars);
    env.functions = table.data();
    // Keeps the handed-out addresses valid for the first 16 strings; the tests make at most two
    // per VM.
    made.reserve(16);
  }

  static FakeVm* Of(JniEnv* env) { return reinterpret_cast<FakeVm*>(env); }
  static jstring VURN_JNICALL NewStringUtf(JniEnv* env, const char* text) {
    FakeVm* vm = Of(env);
    // Logged before the throw, so a failed attempt shows up in calls as well.
    vm->calls.push_back("new");
    if (vm->throwOnNextNew) {
      // Cleared before throwing, so the failure happens once and the wrapper's second attempt, for
      // the empty string, succeeds.
      vm->throwOnNextNew = false;
      throw std::bad_alloc();
    }
    vm->lastMade = text;
    vm->made.push_back({text});
    return reinterpret_cast<jstring>(&vm->made.back());
  }
  static const char* VURN_JNICALL GetStringUtfChars(JniEnv* env, jstring s, jboolean*) {
    auto* str = reinterpret_cast<FakeString*>(s);
    FakeVm* vm = Of(env);
    // Logged even when the text is then refused, which is why a refused string has a "get" but no
    // "release" in the expectations.
    vm->calls.push_back("get " + str->text);
    for (const std::string& r : vm->refused) {
      if (r == str->text) return nullptr;
    }
    return str->text.c_str();
  }
  static void VURN_JNICALL ReleaseStringUtfChars(JniEnv* env, jstring s, const char* chars) {
    auto* str = reinterpret_cast<FakeString*>(s);
    // The pointer must be the one handed out by GetStringUtfChars. A different one adds a suffix
    // to the log line, and the comparison in the test fails.
    Of(env)->calls.push_back(std::string("release ") + str->text +
                             (chars == str->text.c_str() ? "" : " (another pointer)"));
  }
};
static_assert(offsetof(FakeVm, env) == 0, "the env must be the fake VM's first member");

jstring J(FakeString& s) { return reinterpret_cast<jstring>(&s); }

// Opens a finished report and gives its field 50. The two markers keep a report that does not open
// apart from one that opens without the field.
std::string Field50(const std::string& report) {
  auto opened = Vurn::Server::OpenReport(report, Vurn::Server::BuiltInSettings());
  if (!opened.ok()) return "<does not open>";
  const std::string* field = opened.Field("50");
  return field != nullptr ? *field : "<absent>";
}

// The arguments joined in order give "123456789", whose checksum 0x3E543DF2 appears in entry 6 as
// the decimal 1045708274. Entry 8 carries the first argument. The log also shows that the result
// string is made while the five texts are still held.
TEST(JniExports, RequestObtainsLastToFirstAndReleasesFirstToLast) {
  FakeVm vm;
  FakeString s1{"1234"}, s2{"5"}, s3{""}, s4{"678"}, s5{"9"};
  jstring result = Java_qvo_vurn_VURNMSB_PegaSolicitacao(&vm.env, nullptr, J(s1), J(s2), J(s3), J(s4), J(s5));
  EXPECT_EQ(vm.calls, (std::vector<std::string>{"get 9", "get 678", "get ", "get 5", "get 1234", "new",
                                                "release 1234", "release 5", "release ", "release 678",
                                                "release 9"}));
  ASSERT_NE(result, nullptr);
  // Checksum of "123456789" in this system's table: 0x3E543DF2.
  EXPECT_EQ(Field50(vm.lastMade), "6=1045708274|7=0|8=1234|32=0|");
}

// Entry 6 is written as a signed number, so a checksum with its top bit set comes out negative, as
// for "a" here.
TEST(JniExports, ConfirmAndIdentifyUseOnlyTheirEntries) {
  FakeVm vm;
  FakeString s1{"a"}, s2{""}, s3{""};
  Java_qvo_vurn_VURNMSB_PegaConfirmacao(&vm.env, nullptr, J(s1), J(s2), J(s3));
  EXPECT_EQ(vm.calls, (std::vector<std::string>{"get ", "get ", "get a", "new", "release a", "release ",
                                                "release "}));
  EXPECT_EQ(Field50(vm.lastMade), "6=-1615819051|7=0|8=a|32=0|");
  // Without this the next expectation would also see the calls of the confirmation.
  vm.calls.clear();
  Java_qvo_vurn_VURNMSB_IdentificaEstacao(&vm.env, nullptr);
  EXPECT_EQ(vm.calls, (std::vector<std::string>{"new"}));
  EXPECT_EQ(Field50(vm.lastMade), "<absent>");
}

// The joined text is again "a", so entry 6 equals that of the confirmation test, while entry 8 is
// gone because the first string is null. Without an environment there is no table to call, and the
// result is null rather than an empty string.
TEST(JniExports, NullJavaStringsCountAsEmptyAndAreNotTouched) {
  FakeVm vm;
  FakeString s3{"a"};
  Java_qvo_vurn_VURNMSB_PegaSolicitacao(&vm.env, nullptr, nullptr, nullptr, J(s3), nullptr, nullptr);
  EXPECT_EQ(vm.calls, (std::vector<std::string>{"get a", "new", "release a"}));
  EXPECT_EQ(Field50(vm.lastMade), "6=-1615819051|7=0|32=0|");
  EXPECT_EQ(Java_qvo_vurn_VURNMSB_IdentificaEstacao(nullptr, nullptr), nullptr);
}

TEST(JniExports, CharactersTheVmCannotGiveEndTheCallAtOnce) {
  struct Case {
    const char* refused;
    std::vector<std::string> calls;
  };
  // Obtained from the last string to the first; what was obtained is
  // released, the most recent first, and nothing else is asked of the VM.
  const Case cases[] = {
      {"9", {"get 9"}},
      {"5", {"get 9", "get 678", "get ", "get 5", "release ", "release 678", "release 9"}},
      {"1234", {"get 9", "get 678", "get ", "get 5", "get 1234", "release 5", "release ", "release 678", "release 9"}},
  };
  // Reads the stored option anew at each call, so a change between two readings reveals that the
  // counter moved.
  auto counter = [] { return Vurn::Options::OptionStore()->Get("SequentialNumber"); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refused);
    FakeVm vm;
    vm.refused = {c.refused};
    FakeString s1{"1234"}, s2{"5"}, s3{""}, s4{"678"}, s5{"9"};
    const std::string before = counter();
    EXPECT_EQ(Java_qvo_vurn_VURNMSB_PegaSolicitacao(&vm.env, nullptr, J(s1), J(s2), J(s3), J(s4), J(s5)), nullptr);
    EXPECT_EQ(vm.calls, c.calls);
    EXPECT_EQ(counter(), before);  // no report was made
  }
  FakeVm vm;
  // "c" is obtained first, "b" is refused, and so "a" is never asked for.
  vm.refused = {"b"};
  FakeString s1{"a"}, s2{"b"}, s3{"c"};
  EXPECT_EQ(Java_qvo_vurn_VURNMSB_PegaConfirmacao(&vm.env, nullptr, J(s1), J(s2), J(s3)), nullptr);
  EXPECT_EQ(vm.calls, (std::vector<std::string>{"get c", "get b", "release c"}));
}

// The exception leaves NewStringUTF while the wrapper still holds the texts. The result must
// nevertheless be a real, empty Java string, not null, which takes a second "new".
TEST(JniExports, AFailureUnwindingThroughTheWrapperGivesTheEmptyString) {
  FakeString s1{"a"}, s2{"b"}, s3{"c"}, s4{"d"}, s5{"e"};
  {
    FakeVm vm;
    vm.throwOnNextNew = true;
    jstring result = Java_qvo_vurn_VURNMSB_PegaSolicitacao(&vm.env, nullptr, J(s1), J(s2), J(s3), J(s4), J(s5));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(reinterpret_cast<FakeString*>(result)->text, "");
    // The strings are released while the failure passes, before the empty
    // string is made.
    EXPECT_EQ(vm.calls, (std::vector<std::string>{"get e", "get d", "get c", "get b", "get a", "new", "release a",
                                                  "release b", "release c", "release d", "release e", "new"}));
  }
  {
    FakeVm vm;
    vm.throwOnNextNew = true;
    jstring result = Java_qvo_vurn_VURNMSB_PegaConfirmacao(&vm.env, nullptr, J(s1), J(s2), J(s3));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(reinterpret_cast<FakeString*>(result)->text, "");
    EXPECT_EQ(vm.calls.back(), "new");
  }
  {
    // There are no argument strings here, so the log holds just the failed attempt and the one for
    // the empty string.
    FakeVm vm;
    vm.throwOnNextNew = true;
    jstring result = Java_qvo_vurn_VURNMSB_IdentificaEstacao(&vm.env, nullptr);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(reinterpret_cast<FakeString*>(result)->text, "");
    EXPECT_EQ(vm.calls, (std::vector<std::string>{"new", "new"}));
  }
}

TEST(JniExports, APipelineFailureGivesTheEmptyTextAndStillReleases) {
  // A clock that cannot be converted to local time fails the pipeline.
  Vurn::Platform::SetClockForTesting([] { return static_cast<std::time_t>(0x7FFFFFFFFFFFFFFFLL); });
  FakeVm vm;
  FakeString s1{"x"}, s2{"y"}, s3{"z"};
  jstring result = Java_qvo_vurn_VURNMSB_PegaConfirmacao(&vm.env, nullptr, J(s1), J(s2), J(s3));
  // Must run while the impossible clock is still installed.
  const char* plain = IdentificaEstacao();
  // Restored before the assertions, because a failing ASSERT returns from the test and would leave
  // the bad clock to later tests in the process.
  Vurn::Platform::SetClockForTesting(nullptr);
  ASSERT_NE(result, nullptr);
  // lastMade is empty from the start too; it is the non-null result above that shows a string was
  // made.
  EXPECT_EQ(vm.lastMade, "");
  EXPECT_EQ(vm.calls.back(), "release z");
  ASSERT_NE(plain, nullptr);
  EXPECT_STREQ(plain, "");
}

}  // namespace
