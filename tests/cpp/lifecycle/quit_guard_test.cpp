/*
 * Follows the quit question from request to answer with a hand-moved clock and a recording sink,
 * so a ten-second timeout needs no real waiting. A request goes in through on_quit_requested,
 * which sends an event to the sink and starts a timer; quit_ack, quit_reply and page_gone then
 * play the page's part. The gate carries the pending and acknowledged flags between those calls.
 * What the application is told lands in a list of bools, whose length matters as much as its
 * values. The last two tests use real threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "lifecycle_fixtures.hpp"
#include "quit_guard/quit_gate.hpp"

using namespace quillora_lib;
using namespace quillora_lib::quit_guard;
using lifecycle_test::RecordingSink;
using namespace std::chrono_literals;

namespace {

// A clock the test moves by hand: timers fire when it passes their time.
class ManualWatchdog : public Watchdog {
 public:
  // Makes start() report failure without keeping the callback.
  bool refuse = false;
  bool start(std::chrono::milliseconds delay, std::function<void()> expired) override {
    if (refuse) return false;
    // The due time is absolute: a 10 s timer started when the clock reads 5 s falls due at 15 s.
    timers_.push_back({now_ + delay, std::move(expired)});
    return true;
  }
  // Due callbacks run on the caller's thread, in the order they were started. They must not call
  // start(), because growing timers_ would invalidate the loop.
  void advance(std::chrono::milliseconds by) {
    now_ += by;
    // std::exchange empties fn before the call, so a timer fires at most once however far the
    // clock moves later.
    for (auto& t : timers_)
      if (t.fn && t.at <= now_) std::exchange(t.fn, nullptr)();
  }

 private:
  struct Timer {
    std::chrono::milliseconds at;
    std::function<void()> fn;
  };
  std::chrono::milliseconds now_{0};
  std::vector<Timer> timers_;
};

// The callback given to the gate captures this, so a Guard has to stay where it was built.
struct Guard {
  QuitGate gate;
  RecordingSink sink;
  ManualWatchdog clock;
  std::vector<bool> replies;
  Guard() {
    gate.remember_app([this](bool approved) { replies.push_back(approved); });
  }
  QuitAnswer request() { return on_quit_requested(gate, true, sink, clock); }
  // Counts events of any name, so "quit-requested-again" adds to it too.
  size_t questions() const { return sink.events().size(); }
};

}  // namespace

TEST(QuitGuard, AcknowledgedNoKeepsRunningAndTheNextRequestAsksAgain) {
  Guard g;
  EXPECT_EQ(g.request(), QuitAnswer::Later);
  ASSERT_EQ(g.questions(), 1u);
  EXPECT_EQ(g.sink.events()[0].first, "quit-requested");
  EXPECT_TRUE(g.sink.events()[0].second.is_null());

  g.clock.advance(3s);
  quit_ack(g.gate);
  quit_reply(false, g.gate);
  EXPECT_EQ(g.replies, std::vector<bool>{false});
  // The clock now reads 23 s. The timer has no cancel, so its callback does run here, past its 10
  // s, and must find its question closed.
  g.clock.advance(20s);  // the old watchdog does nothing
  EXPECT_EQ(g.replies, std::vector<bool>{false});

  EXPECT_EQ(g.request(), QuitAnswer::Later);
  EXPECT_EQ(g.questions(), 2u);
  quit_ack(g.gate);
  quit_reply(true, g.gate);
  EXPECT_EQ(g.replies, (std::vector<bool>{false, true}));
}

TEST(QuitGuard, NoAcknowledgementQuitsAfterTenSecondsAndALateReplyIsIgnored) {
  Guard g;
  g.request();
  // One millisecond short of the limit; the next advance lands on exactly 10 s.
  g.clock.advance(9999ms);
  EXPECT_TRUE(g.replies.empty());
  ::testing::internal::CaptureStderr();
  g.clock.advance(1ms);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[quillora] the quit question was not acknowledged; quitting (recovery copies keep the work)\n");
  EXPECT_EQ(g.replies, std::vector<bool>{true});
  // The timeout has already closed the question, so this acknowledgement must not raise the flag
  // and the "no" must not add a second reply.
  quit_ack(g.gate);
  quit_reply(false, g.gate);
  EXPECT_EQ(g.replies, std::vector<bool>{true});
  EXPECT_FALSE(g.gate.acknowledged.load());
}

TEST(QuitGuard, SecondRequestWhileOpenIsCancelledAndTheFirstAnswerDecides) {
  Guard g;
  g.request();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(g.request(), QuitAnswer::Cancel);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("still open"), std::string::npos);
  EXPECT_EQ(g.questions(), 1u);
  quit_ack(g.gate);
  quit_reply(true, g.gate);
  quit_reply(false, g.gate);  // a second reply to one question
  EXPECT_EQ(g.replies, std::vector<bool>{true});
}

TEST(QuitGuard, AskingAgainWhileTheAcknowledgedQuestionHangsTellsThePage) {
  Guard g;
  g.request();
  EXPECT_EQ(g.request(), QuitAnswer::Cancel);  // not acknowledged yet: dropped
  quit_ack(g.gate);
  // Still Cancel, but since the page has acknowledged, this request sends an event: the count goes
  // from 1 to 2.
  EXPECT_EQ(g.request(), QuitAnswer::Cancel);
  ASSERT_EQ(g.questions(), 2u);
  EXPECT_EQ(g.sink.events()[1].first, "quit-requested-again");
  // Quitting anyway is the page's yes to the one open question.
  quit_reply(true, g.gate);
  EXPECT_EQ(g.replies, std::vector<bool>{true});
}

TEST(QuitGuard, APageThatGoesAwayEndsTheQuestionAndTheNextRequestAsksAgain) {
  Guard g;
  g.request();
  quit_ack(g.gate);
  // The result tells whether a question was open to be closed, hence true once and then false.
  EXPECT_TRUE(page_gone(g.gate));
  EXPECT_FALSE(page_gone(g.gate));
  EXPECT_FALSE(g.gate.pending.load());
  EXPECT_EQ(g.request(), QuitAnswer::Later);
  ASSERT_EQ(g.questions(), 2u);
  EXPECT_EQ(g.sink.events()[1].first, "quit-requested");
  quit_ack(g.gate);
  // Both questions were asked at 0 s, so both timers fire in this step. The second is acknowledged
  // and goes on waiting, which leaves the replies empty.
  g.clock.advance(10s);  // the first question's watchdog stands down
  EXPECT_TRUE(g.replies.empty());
  quit_reply(false, g.gate);
  EXPECT_EQ(g.replies, std::vector<bool>{false});
}

TEST(QuitGuard, AcknowledgedQuestionWithAHungPageStaysOpenButIsLogged) {
  Guard g;
  g.request();
  quit_ack(g.gate);
  ::testing::internal::CaptureStderr();
  // An acknowledgement does not stop the timer. It still fires at 10 s, but only logs.
  g.clock.advance(10s);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[quillora] the quit question was acknowledged but not answered within 10 s; "
            "waiting for the page; a further quit request lets it offer to quit anyway\n");
  EXPECT_TRUE(g.replies.empty());
  EXPECT_TRUE(g.gate.pending.load());
  g.clock.advance(1h);
  EXPECT_EQ(g.request(), QuitAnswer::Cancel);
  quit_reply(true, g.gate);
  EXPECT_EQ(g.replies, std::vector<bool>{true});
}

TEST(QuitGuard, StrayAcksAndRepliesAndWindowlessRequests) {
  Guard g;
  // With no question open, neither call may leave a trace in the flag or the replies.
  quit_ack(g.gate);
  quit_reply(true, g.gate);
  EXPECT_FALSE(g.gate.acknowledged.load());
  EXPECT_TRUE(g.replies.empty());
  EXPECT_EQ(on_quit_requested(g.gate, false, g.sink, g.clock), QuitAnswer::TerminateNow);
  EXPECT_EQ(g.questions(), 0u);
}

TEST(QuitGuard, OldWatchdogNeverActsOnALaterQuestion) {
  Guard g;
  g.request();
  g.clock.advance(5s);
  quit_ack(g.gate);
  quit_reply(false, g.gate);
  g.request();  // question 2 at 5 s; question 1's timer is due at 10 s
  // At 10 s question 1's timer fires while question 2 is pending and unacknowledged. Going by the
  // pending flag alone would quit 5 s too early.
  g.clock.advance(5s);
  EXPECT_TRUE(g.replies == std::vector<bool>{false});
  EXPECT_TRUE(g.gate.pending.load());
  // 15 s is question 2's own limit, so the "yes" comes now.
  g.clock.advance(5s);
  EXPECT_EQ(g.replies, (std::vector<bool>{false, true}));
}

TEST(QuitGuard, WithoutAWatchdogTheQuestionIsAnsweredYesAtOnce) {
  Guard g;
  g.clock.refuse = true;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(g.request(), QuitAnswer::TerminateNow);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("could not start the quit watchdog"), std::string::npos);
  // A flag left up would make the next request look like a second one and get Cancel instead of
  // Later.
  EXPECT_FALSE(g.gate.pending.load());
  EXPECT_EQ(g.questions(), 0u);
  g.clock.refuse = false;
  EXPECT_EQ(g.request(), QuitAnswer::Later);  // the next request asks normally
}

TEST(QuitGuard, WithoutARememberedApplicationRepliesGoNowhere) {
  QuitGate gate;
  RecordingSink sink;
  ManualWatchdog clock;
  on_quit_requested(gate, true, sink, clock);
  quit_reply(false, gate);
  EXPECT_FALSE(gate.pending.load());
  // post_reply reports whether there was a callback to take the answer.
  EXPECT_FALSE(gate.post_reply(true));
}

TEST(QuitGuard, ReplyAndTimeoutRacingReachTheApplicationOnce) {
  for (int round = 0; round < 200; ++round) {
    QuitGate gate;
    RecordingSink sink;
    ManualWatchdog clock;
    // Atomic because either the page thread or the clock's thread may deliver the reply.
    std::atomic<int> replies{0};
    gate.remember_app([&](bool) { ++replies; });
    on_quit_requested(gate, true, sink, clock);
    std::thread page([&] { quit_reply(false, gate); });
    clock.advance(10s);
    page.join();
    // Which side wins is left open; only the count is fixed. The join above makes sure both sides
    // have finished.
    EXPECT_EQ(replies.load(), 1);
  }
}

TEST(QuitGuard, ThreadWatchdogFiresOnItsOwnThread) {
  ThreadWatchdog watchdog;
  std::promise<std::thread::id> fired;
  ASSERT_TRUE(watchdog.start(1ms, [&] { fired.set_value(std::this_thread::get_id()); }));
  // get() blocks until the callback has run, so no sleep is needed.
  EXPECT_NE(fired.get_future().get(), std::this_thread::get_id());
}
