#include "quit_guard/quit_gate.hpp"

#include <cstdio>
#include <exception>
#include <thread>

namespace quillora_lib::quit_guard {

void QuitGate::remember_app(ReplyPoster poster) {
  std::lock_guard lock(app_mutex_);
  if (!poster_) poster_ = std::move(poster);
}

bool QuitGate::post_reply(bool approved) {
  ReplyPoster poster;
  {
    std::lock_guard lock(app_mutex_);
    poster = poster_;
  }
  if (!poster) return false;
  try {
    poster(approved);
  } catch (const std::exception&) {
    // A reply that cannot be posted is dropped; the question is closed.
  }
  return true;
}

bool ThreadWatchdog::start(std::chrono::milliseconds delay, std::function<void()> expired) {
  try {
    std::thread([delay, expired = std::move(expired)] {
      std::this_thread::sleep_for(delay);
      expired();
    }).detach();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

QuitAnswer on_quit_requested(QuitGate& gate, bool has_window, EventSink& events, Watchdog& watchdog) {
  if (!has_window) return QuitAnswer::TerminateNow;

  bool expected = false;
  if (!gate.pending.compare_exchange_strong(expected, true)) {
    if (gate.acknowledged.load()) {
      // The page has the question but has not answered: its preparation may
      // be failing. It is told the user asked again, so it can offer to quit
      // anyway; the open question still decides.
      try {
        events.emit(kQuitRequestedAgainEvent, nullptr);
      } catch (const std::exception&) {
      }
      std::fputs("[quillora] a quit question is still open; the page is told the user asked again\n", stderr);
    } else {
      std::fputs("[quillora] a quit question is still open; this quit request is dropped\n", stderr);
    }
    return QuitAnswer::Cancel;
  }
  gate.acknowledged.store(false);
  const std::uint64_t question = gate.request.fetch_add(1) + 1;

  // The timer goes first: a question must never stay open without one.
  if (!watchdog.start(kAckTimeout, [&gate, question] { watchdog_expired(gate, question); })) {
    bool open = true;
    if (gate.pending.compare_exchange_strong(open, false)) {
      std::fputs(
          "[quillora] could not start the quit watchdog; quitting without asking the page "
          "(recovery copies keep the work)\n",
          stderr);
    }
    return QuitAnswer::TerminateNow;
  }

  try {
    events.emit("quit-requested", nullptr);
  } catch (const std::exception&) {
    // Without an acknowledgement the watchdog ends the question.
  }
  return QuitAnswer::Later;
}

void watchdog_expired(QuitGate& gate, std::uint64_t question) {
  if (gate.request.load() != question) return;
  if (!gate.acknowledged.load()) {
    bool open = true;
    if (gate.pending.compare_exchange_strong(open, false)) {
      std::fputs("[quillora] the quit question was not acknowledged; quitting (recovery copies keep the work)\n",
                 stderr);
      gate.post_reply(true);
    }
    return;
  }
  // Acknowledged questions have no time limit, but a page that never answers
  // must not go unnoticed: every later quit request is refused until it does.
  if (gate.pending.load()) {
    std::fputs(
        "[quillora] the quit question was acknowledged but not answered within 10 s; "
        "waiting for the page; a further quit request lets it offer to quit anyway\n",
        stderr);
  }
}

bool page_gone(QuitGate& gate) {
  if (!gate.pending.exchange(false)) return false;
  // A later question has a new number, so this one's watchdog stands down.
  gate.request.fetch_add(1);
  gate.acknowledged.store(false);
  std::fputs("[quillora] the page went away with a quit question open; the next quit request asks again\n", stderr);
  return true;
}

void quit_ack(QuitGate& gate) {
  if (gate.pending.load()) gate.acknowledged.store(true);
}

void quit_reply(bool approved, QuitGate& gate) {
  if (!gate.pending.exchange(false)) return;
  gate.post_reply(approved);
}

}  // namespace quillora_lib::quit_guard
