#include "listen/voice_gate.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quillora_lib::listen {

double chunk_level(const std::vector<std::int16_t>& samples) {
  if (samples.empty()) return 0;
  double sum = 0;
  for (std::int16_t s : samples) sum += static_cast<double>(s) * s;
  return std::sqrt(sum / static_cast<double>(samples.size()));
}

double VoiceGate::threshold() const {
  return std::max(kMinVoiceLevel, std::min(floor_, kLoudestFloor) * kVoiceOverFloor);
}

VoiceGate::Step VoiceGate::push(const std::vector<std::int16_t>& chunk) {
  const double level = chunk_level(chunk);
  if (floor_known_) return judge(chunk, level);
  // The first half second is held until its quietest chunk gives the floor,
  // then judged like the rest, so speech from the first moment is kept.
  first_.emplace_back(chunk, level);
  if (static_cast<int>(first_.size()) < kFloorChunks) return {};
  floor_ = std::min_element(first_.begin(), first_.end(), [](const auto& a, const auto& b) {
             return a.second < b.second;
           })->second;
  floor_known_ = true;
  // A stretch needs more quiet chunks to end than the first half second
  // holds, so at most one begins here and none ends.
  Step all;
  for (auto& [held, held_level] : std::exchange(first_, {})) {
    Step step = judge(std::move(held), held_level);
    all.began = all.began || step.began;
    for (auto& c : step.feed) all.feed.push_back(std::move(c));
  }
  return all;
}

VoiceGate::Step VoiceGate::judge(std::vector<std::int16_t> chunk, double level) {
  Step step;
  // The floor is the quietest the room has been: a first half second of
  // speech gives too high a floor, the first pause mends it.
  floor_ = std::min(floor_, level);
  const bool voiced = level > threshold();
  if (!open_) {
    if (!voiced) {
      lead_.emplace_back(std::move(chunk), level);
      if (static_cast<int>(lead_.size()) > kLeadChunks) lead_.pop_front();
      return step;
    }
    open_ = true;
    quiet_ = 0;
    step.began = true;
    // The start of the first word, not the room before it.
    auto first = std::find_if(lead_.begin(), lead_.end(),
                              [this](const auto& held) { return floor_ == 0 || held.second > floor_ * kLeadOverFloor; });
    for (auto it = first; it != lead_.end(); ++it) step.feed.push_back(std::move(it->first));
    lead_.clear();
    step.feed.push_back(std::move(chunk));
    return step;
  }
  quiet_ = voiced ? 0 : quiet_ + 1;
  if (quiet_ <= kFedTrailChunks) step.feed.push_back(std::move(chunk));
  if (quiet_ >= kTrailChunks) {
    open_ = false;
    quiet_ = 0;
    step.ended = true;
  }
  return step;
}

}  // namespace quillora_lib::listen
