#pragma once
// Command phrase matching: from the recognizer's growing, revisable
// transcript, decide when a command was said (after the words have been
// stable for 600 ms), which one (the earliest, then the longest phrase), how
// sure (by the words around it), and when a word or two matched nothing.
// Pure: the caller holds the session's lock and passes the time in.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quillora_lib::listen {

using Clock = std::chrono::steady_clock;

struct ListenCommand {
  std::string id;
  std::vector<std::string> phrases;
};

enum class Confidence { High, Medium, Low };
const char* confidence_word(Confidence confidence);

struct Heard {
  std::string id;
  std::string phrase;
  Confidence confidence;
};

// What the tick step reports: a heard command, or a missed utterance.
struct MatchEvent {
  std::optional<Heard> heard;  // none: missed
};

// Split at white space, strip from both ends everything but letters, digits
// and the ASCII apostrophe, lower-case, drop what is left empty.
std::vector<std::string> normalise(const std::string& text);

struct Match {
  std::string id;
  std::string phrase;
  std::size_t end = 0;
};

// The earliest position from `first` where a phrase's words follow; at one
// position the longest phrase, then the first given.
std::optional<Match> find_command(const std::vector<std::string>& words, std::size_t first,
                                  const std::vector<ListenCommand>& commands);

inline constexpr std::chrono::milliseconds kStable{600};
inline constexpr std::size_t kRestartWords = 40;

class PhraseMatcher {
 public:
  PhraseMatcher(std::vector<ListenCommand> commands, Clock::time_point started);

  // One recognition result of the current run.
  void on_result(const std::string& transcript, bool final, Clock::time_point now);
  // A recognizer failure: the run is restarted.
  void on_error() { restart_ = true; }
  // Every 100 ms: at most one event.
  std::optional<MatchEvent> tick(Clock::time_point now);

  // A restart is due, and none waits for a pending command to be reported.
  bool restart_due() const { return restart_ && !pending_; }
  // A new recognition run begins: the transcript starts empty.
  void restarted(Clock::time_point now);

  const std::vector<ListenCommand>& commands() const { return commands_; }

 private:
  struct Pending {
    std::string id;
    std::string phrase;
    Clock::time_point at;
    std::size_t start = 0;
    std::size_t end = 0;
    std::size_t skipped = 0;
  };

  std::vector<ListenCommand> commands_;
  std::vector<std::string> words_;
  std::size_t consumed_ = 0;
  Clock::time_point last_change_;
  std::optional<Pending> pending_;
  bool restart_ = false;
};

}  // namespace quillora_lib::listen
