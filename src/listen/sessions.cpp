/*
 * Checks the language and command list, keeps at most one listen session in a slot, and offers it
 * all to the page as dispatcher commands. A start reads the JSON, validates it, ends the old
 * session and takes a new number, asks the back end for a session, then installs that session only
 * if its number is still the current one. The number also travels in the emitter, which drops
 * events once the counter has moved on. The slot is touched only under its mutex, and sessions are
 * stopped after the mutex is released.
 */
#include "listen/sessions.hpp"

#include <algorithm>

namespace quillora_lib::listen {

namespace {

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): "é" is the two bytes C3 A9
// and counts as one.
std::size_t scalar_count(const std::string& text) {
  std::size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xc0) != 0x80) ++n;
  return n;
}

// Trimmed of white space at both ends.
std::string trimmed(const std::string& text) {
  const char* space = " \t\r\n\v\f";
  std::size_t b = text.find_first_not_of(space);
  // Text of white space alone ends here, so the search from the back below is sure to find a
  // character.
  if (b == std::string::npos) return {};
  return text.substr(b, text.find_last_not_of(space) - b + 1);
}

}  // namespace

const char* engine_word(Engine engine) {
  switch (engine) {
    case Engine::WindowsOneCore: return "windowsOneCore";
    case Engine::WindowsSapi: return "windowsSapi";
    case Engine::AppleOnDevice: return "appleOnDevice";
    case Engine::LinuxOnDevice: return "linuxOnDevice";
  }
  // Reached only by a value outside the enumerators; the switch has no default, so a compiler can
  // warn when a new engine is left out.
  return "linuxOnDevice";
}

const char* reason_word(Reason reason) {
  switch (reason) {
    case Reason::MicDenied: return "micDenied";
    case Reason::NoMic: return "noMic";
    case Reason::SpeechDenied: return "speechDenied";
    case Reason::LanguageMissing: return "languageMissing";
    case Reason::NotOffline: return "notOffline";
    case Reason::Unavailable: return "unavailable";
  }
  return "unavailable";
}

Json heard_event(const Heard& heard) {
  return Json{{"type", "heard"}, {"id", heard.id}, {"phrase", heard.phrase},
              {"confidence", confidence_word(heard.confidence)}};
}
Json missed_event() { return Json{{"type", "missed"}}; }
Json ended_event(Reason reason) { return Json{{"type", "ended"}, {"reason", reason_word(reason)}}; }

// ASCII letters, digits and hyphens only, at most 35 bytes: "en-US" passes, "en_US" does not.
// Comparing ranges on unsigned bytes keeps the result independent of the locale.
bool valid_language(const std::string& lang) {
  if (lang.empty() || lang.size() > 35) return false;
  return std::all_of(lang.begin(), lang.end(), [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  });
}

bool valid_commands(const std::vector<ListenCommand>& commands) {
  if (commands.empty() || commands.size() > 16) return false;
  for (const auto& c : commands) {
    if (c.id.empty() || c.id.size() > 32) return false;
    if (c.phrases.empty() || c.phrases.size() > 8) return false;
    for (const auto& p : c.phrases) {
      const std::string t = trimmed(p);
      // The limit is 40 characters after trimming, not bytes, so forty "é" (80 bytes) still pass.
      // The NUL is looked for in the untrimmed phrase, because that is what the back end is given.
      if (t.empty() || scalar_count(t) > 40 || p.find('\0') != std::string::npos) return false;
    }
  }
  return true;
}

// Checks the shape and the upper counts only, so an oversized list is refused before it is copied.
// Empty lists, empty ids and lengths are left to valid_commands, which start calls afterwards.
std::vector<ListenCommand> read_commands(const Json& value) {
  if (!value.is_array() || value.size() > 16) throw std::runtime_error("commands");
  std::vector<ListenCommand> commands;
  for (const auto& item : value) {
    const Json* id = nullptr;
    const Json* phrases = nullptr;
    // Exactly these two keys: an object with an extra one is refused, not read in part.
    if (item.is_object() && item.size() == 2 && item.contains("id") && item.contains("phrases")) {
      id = &item.at("id");
      phrases = &item.at("phrases");
    } else if (item.is_array() && item.size() == 2) {
      id = &item.at(0);
      phrases = &item.at(1);
    } else {
      throw std::runtime_error("command");
    }
    if (!id->is_string() || !phrases->is_array() || phrases->size() > 8) throw std::runtime_error("command");
    ListenCommand c{id->get<std::string>(), {}};
    for (const auto& p : *phrases) {
      if (!p.is_string()) throw std::runtime_error("phrase");
      c.phrases.push_back(p.get<std::string>());
    }
    commands.push_back(std::move(c));
  }
  return commands;
}

// Stops the session while the members still exist, since its emitter reads the counter and the
// event sink through `this`.
ListenSessions::~ListenSessions() { end_for_page(); }

void ListenSessions::end_for_page() {
  std::unique_ptr<ListenSession> running;
  {
    std::lock_guard<std::mutex> hold(slot_mutex_);
    // Raised under the lock that install_session also takes: a start still busy in the back end
    // then finds its number out of date and stops its own session instead of installing it.
    ++generation_;
    if (slot_) running = std::move(slot_->second);
    // Moving the pointer out leaves the slot engaged with a null session, so it has to be emptied
    // as well.
    slot_.reset();
  }
  if (running) running->stop();
}

std::optional<Engine> ListenSessions::available(const std::string& lang) {
  if (!valid_language(lang)) return std::nullopt;
  return back_end_->available(lang);
}

std::uint64_t ListenSessions::begin_session() {
  // Raised before the old session is stopped, so whatever it emits while winding down already
  // fails the emitter's check.
  ++generation_;
  std::unique_ptr<ListenSession> old;
  {
    std::lock_guard<std::mutex> hold(slot_mutex_);
    if (slot_) old = std::move(slot_->second);
    slot_.reset();
  }
  // Stopping waits for the session's threads: never under the slot's lock.
  if (old) old->stop();
  // The number comes from this thread's own atomic increment, so two starts at once can't share
  // one. From a fresh counter the first start gets 2, and the next gets 4 if nothing else happens
  // between.
  return ++generation_;
}

// Takes ownership either way: a session whose number has been overtaken is stopped here, outside
// the lock, and never enters the slot.
bool ListenSessions::install_session(std::uint64_t generation, std::unique_ptr<ListenSession> session) {
  {
    std::lock_guard<std::mutex> hold(slot_mutex_);
    if (generation_.load() == generation) {
      slot_.emplace(generation, std::move(session));
      return true;
    }
  }
  session->stop();
  return false;
}

std::variant<Json, Reason> ListenSessions::start(const std::string& lang, const std::vector<ListenCommand>& commands) {
  // Bad arguments are refused before begin_session and leave the running session alone; a refusal
  // by the back end comes after the old session has ended.
  if (!valid_language(lang) || !valid_commands(commands)) return Reason::Unavailable;
  const std::uint64_t generation = begin_session();
  // Compares with the counter and not the slot, so events sent before the session is installed get
  // through too.
  Emitter emit = [this, generation](const Json& event) {
    if (generation_.load() != generation || !events_) return;
    events_->emit(kListenEvent, Json{{"session", generation}, {"event", event}});
  };
  auto started = back_end_->start(lang, commands, std::move(emit));
  if (auto* reason = std::get_if<Reason>(&started)) return *reason;
  auto session = std::move(std::get<std::unique_ptr<ListenSession>>(started));
  // Read now, because the session is moved away on the next line.
  const Engine engine = session->engine();
  if (!install_session(generation, std::move(session))) return Reason::Unavailable;
  return Json{{"session", generation}, {"engine", engine_word(engine)}};
}

bool ListenSessions::stop_if_current(std::uint64_t generation) {
  std::unique_ptr<ListenSession> running;
  {
    std::lock_guard<std::mutex> hold(slot_mutex_);
    // The counter is compared as well as the slot: a newer start may have raised it without having
    // emptied the slot yet, and that start then stops the session itself.
    if (!slot_ || slot_->first != generation || generation_.load() != generation) return false;
    ++generation_;
    running = std::move(slot_->second);
    slot_.reset();
  }
  running->stop();
  return true;
}

void register_listen_commands(Dispatcher& dispatcher, std::shared_ptr<ListenSessions> sessions) {
  dispatcher.add("listen_available", CommandMode::Async, [sessions](const CommandRequest& request) {
    try {
      auto engine = sessions->available(arg_string(request, "lang"));
      return CommandReply::value(engine ? Json(engine_word(*engine)) : Json(nullptr));
    } catch (const std::exception&) {
      return CommandReply::value(nullptr);
    }
  });
  dispatcher.add("listen_start", CommandMode::Async, [sessions](const CommandRequest& request) {
    try {
      const std::string lang = arg_string(request, "lang");
      auto commands = read_commands(request.args.contains("commands") ? request.args.at("commands") : Json());
      auto started = sessions->start(lang, commands);
      if (auto* reason = std::get_if<Reason>(&started)) return CommandReply::failure(Json(reason_word(*reason)));
      return CommandReply::value(std::get<Json>(started));
    } catch (const std::exception&) {
      return CommandReply::failure(Json(reason_word(Reason::Unavailable)));
    }
  });
  dispatcher.add("listen_stop", CommandMode::Async, [sessions](const CommandRequest& request) {
    try {
      // The reply is null whether a session was stopped, the number was old or the argument could
      // not be read.
      sessions->stop_if_current(arg_u64(request, "session"));
    } catch (const std::exception&) {
    }
    return CommandReply::value(nullptr);
  });
  dispatcher.add("listen_open_settings", CommandMode::Sync, [](const CommandRequest& request) {
    const Json& pane = request.args.contains("pane") ? request.args.at("pane") : Json();
    // The pane may be a plain string or an object with a single key, whose key is then the name,
    // as in {"microphone": null}. Anything else gives an empty name, which the check below
    // refuses.
    std::string name = pane.is_string() ? pane.get<std::string>()
                       : (pane.is_object() && pane.size() == 1) ? pane.begin().key()
                                                                 : std::string();
    if (name != "microphone" && name != "speechRecognition")
      throw ArgumentError("listen_open_settings", "pane", "not a privacy pane");
    // Linux has no privacy panes to open.
    return CommandReply::failure(Json("unavailable: no privacy settings on this system"));
  });
}

}  // namespace quillora_lib::listen
