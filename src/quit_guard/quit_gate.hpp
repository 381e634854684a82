#pragma once
// The quit guard: every termination request asks the page first. The page
// acknowledges the question at once and answers yes or no later; without an
// acknowledgement within the watchdog's time the application quits anyway,
// since recovery copies keep the work.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

#include "lib/events.hpp"

namespace quillora_lib::quit_guard {

// How a termination request is answered.
enum class QuitAnswer { TerminateNow, Cancel, Later };

// Posts the final answer of an open question to the main thread (true: quit).
using ReplyPoster = std::function<void(bool approved)>;

// Managed state: the question in progress.
class QuitGate {
 public:
  std::atomic<std::uint64_t> request{0};
  std::atomic<bool> pending{false};
  std::atomic<bool> acknowledged{false};

  // Remembers how to reach the application; only the first call counts.
  void remember_app(ReplyPoster poster);
  // Posts the reply when an application was remembered; false otherwise.
  bool post_reply(bool approved);

 private:
  std::mutex app_mutex_;
  ReplyPoster poster_;
};

// Starts the timer of one question. Returns false when it cannot be started.
class Watchdog {
 public:
  virtual ~Watchdog() = default;
  virtual bool start(std::chrono::milliseconds delay, std::function<void()> expired) = 0;
};

// One thread per question, sleeping for the delay.
class ThreadWatchdog : public Watchdog {
 public:
  bool start(std::chrono::milliseconds delay, std::function<void()> expired) override;
};

inline constexpr std::chrono::milliseconds kAckTimeout{10'000};
// Sent (null payload) when the user asks to quit again while the page holds
// an acknowledged question without answering it.
inline constexpr const char* kQuitRequestedAgainEvent = "quit-requested-again";

// Decides a termination request (main thread). `has_window` tells whether a
// web-view window is left; without one the application may end at once.
QuitAnswer on_quit_requested(QuitGate& gate, bool has_window, EventSink& events, Watchdog& watchdog);

// What the watchdog of question `question` does when its time is up.
void watchdog_expired(QuitGate& gate, std::uint64_t question);

// The page that held the question went away (reload, web-process crash): the
// question ends unanswered and the program runs on, so the next termination
// request asks the new page. True when a question was open.
bool page_gone(QuitGate& gate);

// The page has seen the question.
void quit_ack(QuitGate& gate);

// The page's answer; ignored unless a question is open.
void quit_reply(bool approved, QuitGate& gate);

}  // namespace quillora_lib::quit_guard
