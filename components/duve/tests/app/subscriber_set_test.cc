#include "duve/subscription.h"

#include <gtest/gtest.h>

#include <functional>

namespace duve {
namespace {

// Callbacks get the set itself so they can re-enter it.
struct Set;
using Callback = std::function<bool(Set&)>;
struct Set : SubscriberSet<int, Callback> {
  void emit(int key) {
    call_subscribers(key, [&](Callback& cb) { return cb(*this); });
  }
};

Subscription add(Set& set, int key, Callback cb) {
  auto [sub, activate] = set.insert(key, std::move(cb));
  activate();
  return std::move(sub);
}

TEST(SubscriberSet, RegistrationOrderAndActivation) {
  Set set;
  std::vector<int> calls;
  auto a = add(set, 1, [&](Set&) { return calls.push_back(1), true; });
  auto [inactive, activate] = set.insert(1, [&](Set&) { return calls.push_back(2), true; });
  auto c = add(set, 1, [&](Set&) { return calls.push_back(3), true; });
  set.emit(1);
  EXPECT_EQ(calls, (std::vector<int>{1, 3}));
  activate();
  calls.clear();
  set.emit(1);
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));
}

TEST(SubscriberSet, ReentryDuringAnEmission) {
  Set set;
  std::vector<std::string> calls;
  std::vector<Subscription> added;
  Subscription later;
  auto first = add(set, 1, [&](Set& s) {
    calls.push_back("first");
    if (added.empty()) added.push_back(add(s, 1, [&](Set&) { return calls.push_back("added"), true; }));
    later = Subscription();  // drop a subscriber that comes later in this emission
    return true;
  });
  later = add(set, 1, [&](Set&) { return calls.push_back("later"), true; });
  set.emit(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"first"})) << "an inserted one waits, a dropped one is never called again";
  calls.clear();
  set.emit(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
}

TEST(SubscriberSet, DroppingOwnSubscriptionAndAnsweringFalse) {
  Set set;
  int self_drops = 0, once = 0;
  std::optional<Subscription> own;
  own = add(set, 1, [&](Set&) {
    ++self_drops;
    own.reset();
    return true;
  });
  auto one_shot = add(set, 1, [&](Set&) { return ++once, false; });
  set.emit(1);
  set.emit(1);
  EXPECT_EQ(self_drops, 1);
  EXPECT_EQ(once, 1);
  EXPECT_FALSE(set.has_subscribers(1));
}

TEST(SubscriberSet, NestedEmissionsKeepTheirPendingRemovalsApart) {
  Set set;
  std::vector<std::string> calls;
  Subscription outer_victim;
  auto inner = add(set, 2, [&](Set&) {
    calls.push_back("inner");
    outer_victim = Subscription();  // belongs to key 1, which is running further out
    return true;
  });
  auto outer = add(set, 1, [&](Set& s) {
    calls.push_back("outer");
    s.emit(2);
    return true;
  });
  outer_victim = add(set, 1, [&](Set&) { return calls.push_back("victim"), true; });
  set.emit(1);
  set.emit(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"outer", "inner", "outer", "inner"}));
}

TEST(SubscriberSet, ReentrantEmissionOfTheSameKeyCallsNobody) {
  Set set;
  int depth = 0, calls = 0;
  auto a = add(set, 1, [&](Set& s) {
    ++calls;
    if (depth++ == 0) s.emit(1);
    return true;
  });
  set.emit(1);
  EXPECT_EQ(calls, 1);
}

TEST(SubscriberSet, TakeEmitterYieldsActiveCallbacksOnly) {
  Set set;
  auto a = add(set, 1, [](Set&) { return true; });
  auto [b, activate_b] = set.insert(1, [](Set&) { return true; });
  auto c = add(set, 2, [](Set&) { return true; });
  EXPECT_EQ(set.take_emitter(1).size(), 1u);
  EXPECT_FALSE(set.has_subscribers(1));
  EXPECT_TRUE(set.has_subscribers(2));
  activate_b();  // after the take: no effect
  EXPECT_TRUE(set.take_emitter(1).empty());
}

TEST(SubscriberSet, DetachedSubscriptionLivesUntilItAnswersFalse) {
  Set set;
  int calls = 0;
  add(set, 1, [&](Set&) { return ++calls < 2; }).detach();
  set.emit(1);
  set.emit(1);
  set.emit(1);
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace duve
