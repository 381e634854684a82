#pragma once
// Speech synthesis through the system's espeak-ng program, one text at a
// time: a newer request or a stop cuts the current one short within 40 ms,
// and requests overtaken while waiting answer "stopped" without speaking.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "lib/command_error.hpp"
#include "lib/dispatcher.hpp"

namespace quillora_lib::speech {

struct SpeechVoice {
  std::string id;
  std::string name;
  std::string lang;
};

// The rate to use (clamped to 0.5–2), or the "invalid" message.
std::variant<double, std::string> check_request(const std::string& text, const std::optional<std::string>& voice,
                                                double rate);

// The voices of `espeak-ng --voices`: the identifier `-v` takes, the name,
// the language with "-" between its parts.
std::vector<SpeechVoice> parse_voice_list(const std::string& listing);

// One utterance in progress.
class Utterance {
 public:
  virtual ~Utterance() = default;
  virtual bool speaking() = 0;
  virtual void stop() = 0;
};

// Starts speaking, or answers nothing when the system voice refuses.
using Synthesizer = std::function<std::unique_ptr<Utterance>(const std::string& text,
                                                             const std::optional<std::string>& voice, double factor)>;

enum class Outcome { Done, Stopped };
const char* outcome_word(Outcome outcome);

class SpeechState {
 public:
  explicit SpeechState(Synthesizer synthesizer, std::chrono::milliseconds poll = std::chrono::milliseconds(40))
      : synthesizer_(std::move(synthesizer)), poll_(poll) {}

  // Takes this request's generation; the caller then speaks with it.
  std::uint64_t next_generation() { return ++generation_; }
  void stop() { ++generation_; }
  // Waits for the request before, then speaks unless overtaken.
  std::variant<Outcome, CommandError> speak(std::uint64_t generation, const std::string& text,
                                            const std::optional<std::string>& voice, double factor);

 private:
  bool current(std::uint64_t generation) const { return generation_.load() == generation; }

  Synthesizer synthesizer_;
  std::chrono::milliseconds poll_;
  std::atomic<std::uint64_t> generation_{0};
  std::mutex speaking_;
};

// The espeak-ng child process: an argument vector, the text on its standard
// input, 175 words a minute times the factor, full amplitude.
Synthesizer espeak_synthesizer();
std::variant<std::vector<SpeechVoice>, CommandError> system_voices();

void register_speech_commands(Dispatcher& dispatcher, std::shared_ptr<SpeechState> state);

}  // namespace quillora_lib::speech
