// The request context: each question asked once per call, nothing kept past
// the call, and nothing kept for another thread.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "request/request_context.h"

namespace {

using Vurn::Request::CallScope;
using Vurn::Request::Once;
using Vurn::Request::Slot;

const Slot kAnswer{"answer"};
const Slot kOther{"other"};

// Counts how often it is asked and answers with the count.
struct Asker {
  int asked = 0;
  int operator()() { return ++asked; }
};

TEST(RequestContext, OutsideACallEveryQuestionIsAskedAgain) {
  Asker ask;
  EXPECT_EQ(Once(kAnswer, [&] { return ask(); }), 1);
  EXPECT_EQ(Once(kAnswer, [&] { return ask(); }), 2);
  EXPECT_FALSE(Vurn::Request::InCall());
}

TEST(RequestContext, WithinACallEachSlotAndArgumentIsAskedOnce) {
  Asker ask;
  {
    const CallScope call;
    ASSERT_TRUE(call.Opened());
    EXPECT_EQ(Once(kAnswer, "a", [&] { return ask(); }), 1);
    EXPECT_EQ(Once(kAnswer, "a", [&] { return ask(); }), 1);
    EXPECT_EQ(Once(kAnswer, "b", [&] { return ask(); }), 2);
    EXPECT_EQ(Once(kOther, "a", [&] { return ask(); }), 3);
    EXPECT_EQ(Once(kAnswer, "b", [&] { return ask(); }), 2);
  }
  // The next call starts afresh.
  const CallScope call;
  EXPECT_EQ(Once(kAnswer, "a", [&] { return ask(); }), 4);
}

TEST(RequestContext, AnInnerScopeLeavesTheOuterCallOpen) {
  Asker ask;
  const CallScope outer;
  EXPECT_EQ(Once(kAnswer, [&] { return ask(); }), 1);
  {
    const CallScope inner;
    EXPECT_FALSE(inner.Opened());
    EXPECT_EQ(Once(kAnswer, [&] { return ask(); }), 1);
  }
  EXPECT_TRUE(Vurn::Request::InCall());
  EXPECT_EQ(Once(kAnswer, [&] { return ask(); }), 1);
}

TEST(RequestContext, AFailedQuestionKeepsNothing) {
  const CallScope call;
  EXPECT_THROW(Once(kAnswer, []() -> int { throw std::runtime_error("refused"); }), std::runtime_error);
  EXPECT_EQ(Once(kAnswer, [] { return 7; }), 7);
}

TEST(RequestContext, ForgetMakesTheNextQuestionAskAgain) {
  Asker ask;
  const CallScope call;
  EXPECT_EQ(Once(kAnswer, "k", [&] { return ask(); }), 1);
  Vurn::Request::Forget(kAnswer, "k");
  EXPECT_EQ(Once(kAnswer, "k", [&] { return ask(); }), 2);
  EXPECT_EQ(Once(kAnswer, "k", [&] { return ask(); }), 2);
}

// Records its release into a shared list.
class Recorder : public Vurn::Request::Kept {
 public:
  Recorder(std::vector<std::string>* released, std::string name) : released_(released), name_(std::move(name)) {}
  ~Recorder() override { released_->push_back(name_); }

 private:
  std::vector<std::string>* released_;
  std::string name_;
};

TEST(RequestContext, KeptThingsAreReleasedAtTheEndLatestFirst) {
  std::vector<std::string> released;
  {
    const CallScope call;
    Vurn::Request::Keep(kAnswer, "first", std::make_unique<Recorder>(&released, "first"));
    Vurn::Request::Keep(kAnswer, "second", std::make_unique<Recorder>(&released, "second"));
    // Kept again under the same slot: the earlier one goes at once.
    Vurn::Request::Keep(kAnswer, "first", std::make_unique<Recorder>(&released, "first again"));
    EXPECT_EQ(released, std::vector<std::string>({"first"}));
    EXPECT_NE(Vurn::Request::Find(kAnswer, "second"), nullptr);
  }
  EXPECT_EQ(released, std::vector<std::string>({"first", "second", "first again"}));
}

TEST(RequestContext, WithoutACallNothingIsKept) {
  std::vector<std::string> released;
  EXPECT_EQ(Vurn::Request::Keep(kAnswer, "x", std::make_unique<Recorder>(&released, "x")), nullptr);
  EXPECT_EQ(released, std::vector<std::string>({"x"}));
  EXPECT_EQ(Vurn::Request::Find(kAnswer, "x"), nullptr);
}

TEST(RequestContext, AnotherThreadNeitherSeesNorKeepsTheCallsAnswers) {
  Asker ask;
  const CallScope call;
  EXPECT_EQ(Once(kAnswer, [&] { return ask(); }), 1);
  int seen[2] = {};
  bool opened = true;
  std::thread other([&] {
    // The call of the main thread is open: this thread cannot open one.
    const CallScope scope;
    opened = scope.Opened();
    Asker own;
    seen[0] = Once(kAnswer, [&] { return 100 + own(); });
    seen[1] = Once(kAnswer, [&] { return 100 + own(); });
  });
  other.join();
  EXPECT_FALSE(opened);
  EXPECT_EQ(seen[0], 101);
  EXPECT_EQ(seen[1], 102);
  EXPECT_EQ(Once(kAnswer, [&] { return ask(); }), 1);
}

}  // namespace
