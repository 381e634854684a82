#pragma once
// What the Linux listen session needs of audio and recognition: a microphone
// giving 16 kHz mono samples, and a decoder that turns them into the words
// of one utterance at a time. The real ones are PulseAudio and pocketsphinx;
// tests put their own behind the same interfaces.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "listen/phrase_match.hpp"
#include "listen/sessions.hpp"

namespace quillora_lib::listen {

inline constexpr unsigned kSampleRate = 16000;
// 100 ms of audio: one read of the microphone.
inline constexpr std::size_t kChunkSamples = kSampleRate / 10;

class Microphone {
 public:
  virtual ~Microphone() = default;
  // Fills `out` with the next samples (blocks about as long as they last);
  // false once capture has stopped for good (device gone, server gone).
  virtual bool read(std::vector<std::int16_t>& out) = 0;
};

class Decoder {
 public:
  virtual ~Decoder() = default;
  // Each returns false when the decoder failed.
  virtual bool begin_utterance() = 0;
  virtual bool feed(const std::int16_t* samples, std::size_t count) = 0;
  virtual bool end_utterance() = 0;
  // Whether the audio fed so far in this utterance holds speech.
  virtual bool in_speech() = 0;
  // The best words so far of the current (or just ended) utterance.
  virtual std::string hypothesis() = 0;
};

// The grammar of a session: each phrase, normalised, whose words all pass
// `known` and are plain words (letters, digits, apostrophes); around a
// command an optional common word, and a lone common word as the path for
// other speech, so that it comes out unmatched instead of forced into a
// command. Nothing when no phrase is usable.
std::optional<std::string> command_grammar(const std::vector<ListenCommand>& commands,
                                           const std::function<bool(const std::string&)>& known);

}  // namespace quillora_lib::listen
