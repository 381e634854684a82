#pragma once
// A listen session on Linux: a capture thread feeds the microphone's voiced
// stretches (VoiceGate) to the decoder, one utterance each, and hands each utterance's words to the phrase matcher; the
// supervisor thread "quillora-listen" reports matches every 100 ms, restarts
// recognition when the matcher asks (more than five restarts in ten seconds
// end the session "unavailable") and ends it "noMic" when capture stops.
// Restarts are counted by a token: words decoded for an older run are dropped.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "listen/recognizer.hpp"

namespace quillora_lib::listen {

inline constexpr std::chrono::milliseconds kSupervisorRound{100};
inline constexpr std::size_t kRestartsAllowed = 5;
inline constexpr std::chrono::seconds kRestartWindow{10};
// In chunks of 100 ms: a guess offered to the matcher has held for 300 ms;
// an utterance ends with its voiced stretch (VoiceGate) or after 15 s.
inline constexpr int kSteadyChunks = 3;
inline constexpr int kLongestUtteranceChunks = 150;
// Between voiced stretches the decoder hears the room in utterances this long.
inline constexpr int kRoomChunks = 5;

class LinuxSession : public ListenSession {
 public:
  // Starts both threads; throws std::system_error when one cannot start.
  LinuxSession(std::unique_ptr<Microphone> microphone, std::unique_ptr<Decoder> decoder,
               std::vector<ListenCommand> commands, Emitter emit);
  ~LinuxSession() override;

  Engine engine() const override { return Engine::LinuxOnDevice; }
  void stop() override;

 private:
  void capture();
  void supervise();
  // With `mutex_` held: the ended event, and the capture thread told to stop.
  void end(Reason reason);

  std::unique_ptr<Microphone> microphone_;
  std::unique_ptr<Decoder> decoder_;
  Emitter emit_;

  std::mutex mutex_;  // the fields below, and events going out
  PhraseMatcher matcher_;
  std::string finished_words_;  // utterances since the last restart
  std::deque<Clock::time_point> restart_times_;
  std::uint64_t token_ = 0;
  bool ended_ = false;

  std::atomic<bool> stop_requested_{false};
  std::atomic<bool> capturing_{true};
  std::mutex wake_mutex_;
  std::condition_variable wake_;
  std::thread capture_thread_;
  std::thread supervisor_thread_;
};

}  // namespace quillora_lib::listen
