#include "listen/linux_session.hpp"

#include <pthread.h>

#include "listen/voice_gate.hpp"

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
  VoiceGate gate;
  bool in_utterance = false, listening_to_room = false;
  int room_chunks = 0;
  std::string partial, last_transcript;
  int unchanged = 0, chunks = 0;
  auto reset_utterance = [&] {
    in_utterance = false;
    partial.clear();
    unchanged = chunks = 0;
  };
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
      if (in_utterance || listening_to_room) decoder_->end_utterance();
      listening_to_room = false;
      reset_utterance();
      last_transcript.clear();
    }
    // Silence and steady noise never reach the recognition: the decoder
    // would make words of them. It still hears them in an utterance of its
    // own whose words are dropped, so that its noise and level estimates
    // follow the room.
    VoiceGate::Step step = gate.push(samples);
    if (!in_utterance && !step.began && !gate.open()) {
      // Digital silence tells nothing of the room, and its zero energy upsets the estimates.
      if (chunk_level(samples) == 0) continue;
      // Short utterances: the decoder updates its estimates as each ends.
      if (listening_to_room && ++room_chunks >= kRoomChunks) {
        decoder_->end_utterance();
        listening_to_room = false;
      }
      if (!listening_to_room) listening_to_room = decoder_->begin_utterance(), room_chunks = 0;
      if (listening_to_room) decoder_->feed(samples.data(), samples.size());
      continue;
    }
    if (listening_to_room) {
      decoder_->end_utterance();
      listening_to_room = false;
    }
    if (step.began) {
      if (in_utterance) decoder_->end_utterance();
      reset_utterance();
      if (!decoder_->begin_utterance()) {
        failed(token);
        gate.cut();
        continue;
      }
      in_utterance = true;
    }
    if (!in_utterance || (step.feed.empty() && !step.ended)) continue;
    bool fed = true;
    for (const auto& chunk : step.feed) fed = fed && decoder_->feed(chunk.data(), chunk.size());
    if (!fed) {
      failed(token);
      decoder_->end_utterance();
      reset_utterance();
      gate.cut();
      continue;
    }
    ++chunks;
    std::string words = decoder_->hypothesis();
    if (words == partial) ++unchanged;
    else partial = words, unchanged = 0;
    // An utterance ends with its voiced stretch, or when it runs long; its
    // words stay in the transcript, so quick commands one after another
    // need no restart.
    const bool over = step.ended || chunks >= kLongestUtteranceChunks;
    if (over) {
      bool ok = decoder_->end_utterance();
      words = decoder_->hypothesis();
      reset_utterance();
      if (!step.ended) gate.cut();
      if (!ok) failed(token);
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
