// What the collectors of one call share: each question asked once per call,
// nothing kept past the call, nothing kept without a call, and two calls
// keeping apart.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "request/request_context.h"

namespace {

using Vurn::Request::Call;
using Vurn::Request::Once;
using Vurn::Request::Slot;

const Slot kAnswer{"answer"};
const Slot kOther{"other"};

// Counts how often it is asked and answers with the count.
struct Asker {
  int asked = 0;
  int operator()() { return ++asked; }
};

TEST(RequestContext, WithoutACallEveryQuestionIsAskedAgain) {
  Asker ask;
  EXPECT_EQ(Once(nullptr, kAnswer, [&] { return ask(); }), 1);
  EXPECT_EQ(Once(nullptr, kAnswer, [&] { return ask(); }), 2);
}

TEST(RequestContext, WithinACallEachSlotAndArgumentIsAskedOnce) {
  Asker ask;
  {
    Call call;
    EXPECT_EQ(Once(&call, kAnswer, "a", [&] { return ask(); }), 1);
    EXPECT_EQ(Once(&call, kAnswer, "a", [&] { return ask(); }), 1);
    EXPECT_EQ(Once(&call, kAnswer, "b", [&] { return ask(); }), 2);
    EXPECT_EQ(Once(&call, kOther, "a", [&] { return ask(); }), 3);
    EXPECT_EQ(Once(&call, kAnswer, "b", [&] { return ask(); }), 2);
  }
  // The next call starts afresh.
  Call call;
  EXPECT_EQ(Once(&call, kAnswer, "a", [&] { return ask(); }), 4);
}

TEST(RequestContext, AFailedQuestionKeepsNothing) {
  Call call;
  EXPECT_THROW(Once(&call, kAnswer, []() -> int { throw std::runtime_error("refused"); }), std::runtime_error);
  EXPECT_EQ(Once(&call, kAnswer, [] { return 7; }), 7);
}

TEST(RequestContext, ForgetMakesTheNextQuestionAskAgain) {
  Asker ask;
  Call call;
  EXPECT_EQ(Once(&call, kAnswer, "k", [&] { return ask(); }), 1);
  call.Forget(kAnswer, "k");
  EXPECT_EQ(Once(&call, kAnswer, "k", [&] { return ask(); }), 2);
  EXPECT_EQ(Once(&call, kAnswer, "k", [&] { return ask(); }), 2);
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
    Call call;
    call.Keep(kAnswer, "first", std::make_unique<Recorder>(&released, "first"));
    call.Keep(kAnswer, "second", std::make_unique<Recorder>(&released, "second"));
    // Kept again under the same slot: the earlier one goes at once.
    call.Keep(kAnswer, "first", std::make_unique<Recorder>(&released, "first again"));
    EXPECT_EQ(released, std::vector<std::string>({"first"}));
    EXPECT_NE(call.Find(kAnswer, "second"), nullptr);
    EXPECT_EQ(call.Find(kAnswer, "third"), nullptr);
    EXPECT_EQ(call.Find(kOther, "second"), nullptr);
  }
  EXPECT_EQ(released, std::vector<std::string>({"first", "second", "first again"}));
}

// Two calls, each on its own thread at the same time, keep their answers
// apart: nothing of one is shared by the other.
TEST(RequestContext, TwoCallsOnTwoThreadsKeepApart) {
  int seen[2][2] = {};
  auto run = [&seen](int which) {
    Call call;
    Asker own;
    for (int round = 0; round < 2; ++round) {
      seen[which][round] = Once(&call, kAnswer, [&] { return 100 * (which + 1) + own(); });
    }
  };
  std::thread first(run, 0);
  std::thread second(run, 1);
  first.join();
  second.join();
  EXPECT_EQ(seen[0][0], 101);
  EXPECT_EQ(seen[0][1], 101);
  EXPECT_EQ(seen[1][0], 201);
  EXPECT_EQ(seen[1][1], 201);
}

}  // namespace
