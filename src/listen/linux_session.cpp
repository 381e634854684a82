#include "listen/linux_session.hpp"

#include <pthread.h>

namespace quillora_lib::listen {

namespace {

std::string joined(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + " " + b;
}

}  // namespace

LinuxSession::LinuxSession(std::unique_ptr<Microphone> microphone, std::unique_ptr<Decoder> decoder,
                           std::vector<ListenCommand> commands, Emitter emit)
    : microphone_(std::move(microphone)),
      decoder_(std::move(decoder)),
      emit_(std::move(emit)),
      matcher_(std::move(commands), Clock::now()) {
  capture_thread_ = std::thread([this] { capture(); });
  try {
    supervisor_thread_ = std::thread([this] { supervise(); });
  } catch (...) {
    stop_requested_ = true;
    capture_thread_.join();
    throw;
  }
}

LinuxSession::~LinuxSession() { stop(); }

void LinuxSession::stop() {
  stop_requested_ = true;
  {
    std::lock_guard lock(wake_mutex_);
  }
  wake_.notify_all();
  if (capture_thread_.joinable()) capture_thread_.join();
  if (supervisor_thread_.joinable()) supervisor_thread_.join();
}

void LinuxSession::end(Reason reason) {
  ended_ = true;
  emit_(ended_event(reason));
}

void LinuxSession::capture() {
  pthread_setname_np(pthread_self(), "quillora-mic");
  std::vector<std::int16_t> samples;
  std::uint64_t token;
  {
    std::lock_guard lock(mutex_);
    token = token_;
  }
  auto failed = [&](std::uint64_t run) {
    std::lock_guard lock(mutex_);
    if (run == token_) matcher_.on_error();
  };
  bool speaking = false;
  std::string partial, last_transcript;
  int unchanged = 0, chunks = 0;
  auto reset_utterance = [&] {
    speaking = false;
    partial.clear();
    unchanged = chunks = 0;
  };
  if (!decoder_->begin_utterance()) failed(token);
  while (!stop_requested_) {
    if (!microphone_->read(samples)) {
      capturing_ = false;
      return;
    }
    bool restarted = false;
    {
      std::lock_guard lock(mutex_);
      if (ended_) return;
      if (token_ != token) token = token_, restarted = true;
    }
    if (restarted) {
      // A new recognition run: what the decoder holds belongs to the old one.
      decoder_->end_utterance();
      reset_utterance();
      last_transcript.clear();
      if (!decoder_->begin_utterance()) {
        failed(token);
        continue;
      }
    }
    if (!decoder_->feed(samples.data(), samples.size())) {
      failed(token);
      decoder_->end_utterance();
      reset_utterance();
      decoder_->begin_utterance();
      continue;
    }
    ++chunks;
    bool speech = decoder_->in_speech();
    std::string words = decoder_->hypothesis();
    if (words == partial) ++unchanged;
    else partial = words, unchanged = 0;
    // An utterance ends at the silence after speech, once its words have
    // settled for a while, or when it runs long; its words stay in the
    // transcript, so quick commands one after another need no restart.
    bool over = (speaking && !speech) || (!partial.empty() && unchanged >= kSettledChunks) ||
                chunks >= kLongestUtteranceChunks;
    speaking = speech;
    if (over) {
      bool ok = decoder_->end_utterance();
      words = decoder_->hypothesis();
      reset_utterance();
      if (!ok || !decoder_->begin_utterance()) failed(token);
    } else if (unchanged < kSteadyChunks) {
      // The decoder still revises its guess every few milliseconds of sound:
      // only a guess that holds is offered, so "next" on the way to "next
      // row" is never taken for the shorter command.
      continue;
    }
    std::lock_guard lock(mutex_);
    if (token_ != token || ended_) continue;
    std::string transcript = joined(finished_words_, words);
    if (over) finished_words_ = transcript;
    if (transcript != last_transcript) {
      matcher_.on_result(transcript, false, Clock::now());
      last_transcript = transcript;
    }
  }
}

void LinuxSession::supervise() {
  pthread_setname_np(pthread_self(), "quillora-listen");
  while (!stop_requested_) {
    {
      std::unique_lock lock(wake_mutex_);
      wake_.wait_for(lock, kSupervisorRound, [this] { return stop_requested_.load(); });
    }
    if (stop_requested_) return;
    bool running = capturing_;
    std::lock_guard lock(mutex_);
    if (!running) return end(Reason::NoMic);
    Clock::time_point now = Clock::now();
    if (auto event = matcher_.tick(now)) emit_(event->heard ? heard_event(*event->heard) : missed_event());
    if (!matcher_.restart_due()) continue;
    while (!restart_times_.empty() &&
           std::chrono::duration_cast<std::chrono::seconds>(now - restart_times_.front()) >= kRestartWindow)
      restart_times_.pop_front();
    if (restart_times_.size() >= kRestartsAllowed) return end(Reason::Unavailable);
    restart_times_.push_back(now);
    matcher_.restarted(now);
    finished_words_.clear();
    ++token_;
  }
}

}  // namespace quillora_lib::listen
