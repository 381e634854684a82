#pragma once
// Listen sessions: at most one runs in the process. Every start advances a
// generation counter twice (once to silence the running session, once for
// the new one), so a late start, stop or event of an old session can never
// disturb the current one.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "lib/dispatcher.hpp"
#include "lib/events.hpp"
#include "listen/phrase_match.hpp"

namespace quillora_lib::listen {

inline constexpr const char* kListenEvent = "listen-event";

enum class Engine { WindowsOneCore, WindowsSapi, AppleOnDevice, LinuxOnDevice };
enum class Reason { MicDenied, NoMic, SpeechDenied, LanguageMissing, NotOffline, Unavailable };
const char* engine_word(Engine engine);
const char* reason_word(Reason reason);

// heard, missed or ended, as the page receives it.
Json heard_event(const Heard& heard);
Json missed_event();
Json ended_event(Reason reason);

using Emitter = std::function<void(const Json& event)>;

class ListenSession {
 public:
  virtual ~ListenSession() = default;
  virtual Engine engine() const = 0;
  // Stops audio and recognition and waits for the session's own threads.
  virtual void stop() = 0;
};

class ListenBackEnd {
 public:
  virtual ~ListenBackEnd() = default;
  virtual std::optional<Engine> available(const std::string& lang) = 0;
  virtual std::variant<std::unique_ptr<ListenSession>, Reason> start(const std::string& lang,
                                                                      const std::vector<ListenCommand>& commands,
                                                                      Emitter emit) = 0;
};

bool valid_language(const std::string& lang);
bool valid_commands(const std::vector<ListenCommand>& commands);
// A command as an object {id, phrases} or an array [id, phrases]; throws when neither.
std::vector<ListenCommand> read_commands(const Json& value);

class ListenSessions {
 public:
  ListenSessions(std::shared_ptr<ListenBackEnd> back_end, EventSink* events)
      : back_end_(std::move(back_end)), events_(events) {}
  ~ListenSessions();

  std::optional<Engine> available(const std::string& lang);
  // {session, engine} or the reason word.
  std::variant<Json, Reason> start(const std::string& lang, const std::vector<ListenCommand>& commands);
  bool stop_if_current(std::uint64_t generation);
  // The page that started the session is gone (reloaded, or its web
  // process ended): the session stops, whatever its number, and none of its
  // events reaches the next page.
  void end_for_page();

  std::uint64_t begin_session();
  bool install_session(std::uint64_t generation, std::unique_ptr<ListenSession> session);
  std::uint64_t generation() const { return generation_.load(); }

 private:
  std::shared_ptr<ListenBackEnd> back_end_;
  EventSink* events_;
  std::atomic<std::uint64_t> generation_{0};
  std::mutex slot_mutex_;
  std::optional<std::pair<std::uint64_t, std::unique_ptr<ListenSession>>> slot_;
};

void register_listen_commands(Dispatcher& dispatcher, std::shared_ptr<ListenSessions> sessions);

}  // namespace quillora_lib::listen
