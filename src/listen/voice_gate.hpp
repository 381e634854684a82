#pragma once
// The voice-activity gate in front of the recognizer: only stretches of the
// microphone's input that are clearly louder than its noise floor reach the
// decoder, so silence and steady noise give no words at all (the decoder
// otherwise guesses words out of them). The floor is the quietest 100 ms of
// the first half second, and of any time after; a stretch opens with up to
// 200 ms before it, so the start of a word is not cut, and closes after half
// a second below the threshold. Of the chunks before a stretch, only those above the floor's
// own level go with it: the decoder would make a word of the room's noise.
// Pure: chunks in, what to decode out.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace quillora_lib::listen {

// Root-mean-square levels of 16-bit samples.
inline constexpr double kMinVoiceLevel = 300;   // below this nothing is voice, however quiet the room
inline constexpr double kLoudestFloor = 600;    // a floor measured louder is taken as speech at once
inline constexpr double kVoiceOverFloor = 3.0;  // about 10 dB
inline constexpr int kFloorChunks = 5;
inline constexpr int kLeadChunks = 2;
inline constexpr double kLeadOverFloor = 1.5;
inline constexpr int kTrailChunks = 5;
// Of the quiet chunks that end a stretch, the decoder hears this many: enough
// to close the last word, too few to make words of the noise after it. With
// two (200 ms) in quiet pink noise the decoder often split the end of the
// last word into a second one ("row" heard as "row oh").
inline constexpr int kFedTrailChunks = 1;

double chunk_level(const std::vector<std::int16_t>& samples);

class VoiceGate {
 public:
  struct Step {
    bool began = false;  // a voiced stretch starts with this step: begin an utterance
    bool ended = false;  // it ended: end the utterance after feeding `feed`
    std::vector<std::vector<std::int16_t>> feed;  // chunks to decode, oldest first
  };

  // The next chunk of the microphone.
  Step push(const std::vector<std::int16_t>& chunk);
  // After a long stretch was cut: it counts as ended, the next voice begins anew.
  void cut() {
    open_ = false;
    quiet_ = 0;
  }
  bool open() const { return open_; }
  double threshold() const;

 private:
  Step judge(std::vector<std::int16_t> chunk, double level);

  std::vector<std::pair<std::vector<std::int16_t>, double>> first_;  // until the floor is known
  bool floor_known_ = false;
  double floor_ = 0;
  std::deque<std::pair<std::vector<std::int16_t>, double>> lead_;
  bool open_ = false;
  int quiet_ = 0;
};

}  // namespace quillora_lib::listen
