/*
 * Connects the page's requests about the application, events, the window, dialogs, the opener and
 * restarting to the services held in s_. Registration hands the dispatcher one handler per
 * operation, and a handler tests the service it needs when it is called, so a missing one mostly
 * yields a failure reply. Listener entries for application and page events share one table,
 * guarded by a mutex. A dialog's answer also widens the page's file scope before the reply is
 * returned. The handlers keep a pointer to this object, which must therefore outlive their use.
 */
#include "plugins/shell_plugins.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "files/command_support.hpp"
#include "plugins/path_plugin.hpp"

namespace quillora_lib::plugins {

namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

// The regular-file test is needed because a folder usually has execute permission too. stat
// follows links, so a link to a program counts.
bool is_executable_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Returns a reference into the request, or to a static empty object when "options" is missing or
// not an object. Callers can look up keys without a check, but must not keep the reference beyond
// the request.
const Json& options_of(const CommandRequest& req) {
  static const Json empty = Json::object();
  auto it = req.args.find("options");
  return it != req.args.end() && it->is_object() ? *it : empty;
}

// A value of the wrong type counts as absent instead of raising an error; opt_flag treats its key
// the same way.
std::optional<std::string> opt_text(const Json& o, const char* key) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

bool opt_flag(const Json& o, const char* key) {
  auto it = o.find(key);
  return it != o.end() && it->is_boolean() && it->get<bool>();
}

// The dialog request of plugin:dialog|open and |save.
DialogRequest dialog_request(const Json& options, bool save) {
  DialogRequest r;
  // Saving always names one file, so "directory" and "multiple" are ignored for it.
  bool directory = !save && opt_flag(options, "directory");
  r.kind = save ? DialogRequest::Kind::SaveFile : directory ? DialogRequest::Kind::PickFolder
                                                            : DialogRequest::Kind::OpenFile;
  r.title = opt_text(options, "title").value_or("");
  r.multiple = !save && opt_flag(options, "multiple");
  if (auto filters = options.find("filters"); filters != options.end() && filters->is_array()) {
    for (const auto& f : *filters) {
      // Malformed filters and extensions are skipped one by one, so a bad entry does not spoil the
      // rest of the request.
      if (!f.is_object()) continue;
      DialogFilter filter;
      filter.name = opt_text(f, "name").value_or("");
      if (auto exts = f.find("extensions"); exts != f.end() && exts->is_array())
        for (const auto& e : *exts)
          if (e.is_string()) filter.extensions.push_back(e.get<std::string>());
      r.filters.push_back(std::move(filter));
    }
  }
  if (auto given = opt_text(options, "defaultPath"); given && !given->empty()) {
    std::error_code ec;
    // The error_code form keeps is_directory from throwing on an unreadable path; such a path
    // counts as not being a folder and is split into folder and name below.
    bool names_folder = (*given)[0] == '/' && std::filesystem::is_directory(*given, ec);
    if (names_folder) {
      r.default_folder = files::usable_start_folder(*given);
    } else if (given->find('/') == std::string::npos) {
      if (save) r.suggested_name = *given;
    } else {
      // For example, "/home/u/notes.md" starts in "/home/u" and, when saving, suggests "notes.md".
      r.default_folder = files::usable_start_folder(path_dirname(*given));
      if (save) r.suggested_name = path_basename(*given);
    }
  }
  return r;
}

CommandReply failure(const std::string& text) { return CommandReply::failure(Json(text)); }

}  // namespace

bool valid_event_name(const std::string& name) {
  // The empty name needs its own test because all_of is true for an empty range. "tab:closed"
  // passes; "tab closed" and "tab.closed" do not.
  return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
  });
}

// Works out where the running program lies from the way it was started. A name containing a slash
// is taken from the working directory, and PATH is not searched: "./app" started in "/opt/x" gives
// "/opt/x/app". A bare name is tried in each absolute PATH folder in order, and the first
// executable regular file wins. Nothing is returned when no candidate fits.
std::optional<std::string> installed_program_path(const std::string& argv0, const std::string& working_dir,
                                                  const std::optional<std::string>& path_env) {
  if (argv0.empty()) return std::nullopt;
  std::vector<std::string> candidates;
  if (argv0.find('/') != std::string::npos) {
    candidates.push_back(argv0[0] == '/' ? argv0 : working_dir + "/" + argv0);
  } else if (path_env) {
    std::size_t start = 0;
    while (start <= path_env->size()) {
      std::size_t colon = path_env->find(':', start);
      if (colon == std::string::npos) colon = path_env->size();
      std::string dir = path_env->substr(start, colon - start);
      // Only absolute PATH entries: an empty or relative one would depend on
      // the folder the program happens to run in.
      if (!dir.empty() && dir[0] == '/') candidates.push_back(dir + "/" + argv0);
      start = colon + 1;
    }
  }
  for (const auto& c : candidates)
    if (is_executable_file(c)) return normalize_path(c);
  return std::nullopt;
}

// Each call makes a new entry, even for an event already listened to, so every listen needs its
// own unlisten with the id returned here.
std::uint32_t ShellPlugins::add_listener(const std::string& event) {
  std::lock_guard lock(mutex_);
  std::uint32_t id = next_listener_++;
  listeners_[id] = event;
  return id;
}

// Erasing an id that is not in the table does nothing, so a repeated unlisten is harmless.
void ShellPlugins::remove_listener(std::uint32_t id) {
  std::lock_guard lock(mutex_);
  listeners_.erase(id);
}

// The id counter is not reset, so a late unlisten from before the clearing does not hit an entry
// added just after it.
void ShellPlugins::forget_listeners() {
  std::lock_guard lock(mutex_);
  listeners_.clear();
}

std::size_t ShellPlugins::listener_count() const {
  std::lock_guard lock(mutex_);
  return listeners_.size();
}

void ShellPlugins::register_operations(Dispatcher& d) {
  using Mode = CommandMode;
  // Application information.
  auto text = [&d](const char* name, std::string value) {
    // The value is copied into the handler, so these answers stay as they were at registration.
    d.add(name, Mode::Sync, [value](const CommandRequest&) { return CommandReply::value(value); });
  };
  text("plugin:app|name", s_.app.name);
  text("plugin:app|version", s_.app.version);
  text("plugin:app|identifier", s_.app.identifier);
  text("plugin:app|shell_version", s_.app.shell_version);
  // Not installed from a package format the shell knows of.
  d.add("plugin:app|bundle_type", Mode::Sync, [](const CommandRequest&) { return CommandReply::value(nullptr); });
  // This program has one window, "main".
  d.add("plugin:app|supports_multiple_windows", Mode::Sync,
        [](const CommandRequest&) { return CommandReply::value(false); });
  d.add("plugin:app|register_listener", Mode::Sync, [this](const CommandRequest& req) {
    std::string event = arg_string(req, "event");
    if (!valid_event_name(event)) return failure("invalid event name: " + event);
    // The prefix tells application events from page events in the shared table. Ids come from the
    // same counter, so the two kinds never compete for one.
    return CommandReply::value(add_listener("app:" + event));
  });
  d.add("plugin:app|remove_listener", Mode::Sync, [this](const CommandRequest& req) {
    remove_listener(arg_u32(req, "id"));
    return CommandReply::value();
  });

  // Events. The page's bridge hands every event to its own listeners; the
  // shell keeps the page's listen and unlisten calls and sends emits on.
  d.add("plugin:event|listen", Mode::Sync, [this](const CommandRequest& req) {
    std::string event = arg_string(req, "event");
    if (!valid_event_name(event)) return failure("invalid event name: " + event);
    return CommandReply::value(add_listener(event));
  });
  d.add("plugin:event|unlisten", Mode::Sync, [this](const CommandRequest& req) {
    remove_listener(arg_u32(req, "eventId"));
    return CommandReply::value();
  });
  // Shared by emit and emit_to. The name is checked even when the event is meant for another
  // target, and an event that goes nowhere still gets a success reply. A missing payload is sent
  // as null.
  auto emit = [this](const CommandRequest& req, bool to_us) {
    std::string event = arg_string(req, "event");
    if (!valid_event_name(event)) return failure("invalid event name: " + event);
    Json payload = req.args.contains("payload") ? req.args.at("payload") : Json();
    if (to_us && s_.events) s_.events->emit(event, payload);
    return CommandReply::value();
  };
  d.add("plugin:event|emit", Mode::Sync, [emit](const CommandRequest& req) { return emit(req, true); });
  d.add("plugin:event|emit_to", Mode::Sync, [this, emit](const CommandRequest& req) {
    // A target is a label, or {kind, label}; only our own window receives.
    const Json target = req.args.contains("target") ? req.args.at("target") : Json();
    // The kind "Any" matches whatever the label. A missing target becomes null, matches neither
    // form, and so sends nothing.
    bool ours = target.is_string() ? target.get<std::string>() == s_.window_label
                                   : target.is_object() && (target.value("kind", "") == "Any" ||
                                                            target.value("label", "") == s_.window_label);
    return emit(req, ours);
  });

  // The window and its web view, on the main thread.
  auto window_op = [this, &d](const char* name, std::function<CommandReply(const CommandRequest&)> body) {
    d.add(name, Mode::Sync, [this, body = std::move(body)](const CommandRequest& req) {
      std::string label = arg_optional_string(req, "label").value_or(s_.window_label);
      if (label != s_.window_label) return failure("window not found: " + label);
      if (!s_.window) return failure("the window is not open");
      return body(req);
    });
  };
  window_op("plugin:window|set_title", [this](const CommandRequest& req) {
    s_.window->set_title(arg_string(req, "value"));
    return CommandReply::value();
  });
  window_op("plugin:window|set_fullscreen", [this](const CommandRequest& req) {
    s_.window->set_fullscreen(arg_bool(req, "value"));
    return CommandReply::value();
  });
  window_op("plugin:window|is_fullscreen",
            [this](const CommandRequest&) { return CommandReply::value(s_.window->is_fullscreen()); });
  window_op("plugin:window|set_background_color", [this](const CommandRequest& req) {
    Json value = req.args.contains("value") ? req.args.at("value") : Json();
    if (!s_.window->set_background_color(value)) return failure("invalid colour: " + value.dump());
    return CommandReply::value();
  });
  window_op("plugin:window|destroy", [this](const CommandRequest&) {
    s_.window->destroy();
    return CommandReply::value();
  });
  window_op("plugin:webview|print", [this](const CommandRequest&) {
    s_.window->print_page();
    return CommandReply::value();
  });

  // The open and save dialogs. A dialog waits on a worker thread while the
  // main thread shows it.
  for (bool save : {false, true}) {
    d.add(save ? "plugin:dialog|save" : "plugin:dialog|open", Mode::Async, [this, save](const CommandRequest& req) {
      if (!s_.dialogs) return failure("file dialogs are not available");
      DialogRequest request = dialog_request(options_of(req), save);
      std::vector<std::string> picked;
      // Answers that are not local paths are dropped here, before anything is added to the scope.
      // If none remain, as when the user cancels, the page gets null and the scope is unchanged.
      for (auto& p : files::ask_dialog(*s_.dialogs, request))
        if (files::is_local_path_answer(p)) picked.push_back(std::move(p));
      if (picked.empty()) return CommandReply::value(nullptr);
      // What the user picked, and only that, becomes reachable by the page.
      if (s_.file_scope)
        for (const auto& p : picked) {
          if (request.kind == DialogRequest::Kind::PickFolder) s_.file_scope->allow_directory(p, false);
          else s_.file_scope->allow_file(p);
        }
      // The shape of the reply follows the request, not the number picked: with "multiple" one
      // file still comes back as a list, otherwise as a plain string.
      if (request.multiple) return CommandReply::value(Json(picked));
      return CommandReply::value(picked.front());
    });
  }

  // The opener: addresses within the capability's scope; reveal has none.
  d.add("plugin:opener|open_url", Mode::Sync, [this](const CommandRequest& req) {
    std::string url = arg_string(req, "url");
    // Without a url_allowed rule every address is refused. The rule is asked before the opener is
    // looked at, so a refused address gets the same answer whether or not an opener exists.
    if (!s_.url_allowed || !s_.url_allowed(url)) return failure("not allowed to open url " + url);
    if (!s_.opener) return failure("no default handler");
    if (auto error = s_.opener->open_url(url)) return failure(*error);
    return CommandReply::value();
  });
  d.add("plugin:opener|reveal_item_in_dir", Mode::Sync, [this](const CommandRequest& req) {
    // "paths" wins when both are given; a single "path" is treated as a list of one.
    std::vector<std::string> paths =
        req.args.contains("paths") ? arg_string_list(req, "paths") : std::vector<std::string>{arg_string(req, "path")};
    if (!s_.opener) return failure("no file manager");
    // Paths are handled in turn and the first failure ends the loop, so items before it have
    // already been revealed when the page receives the error.
    for (const auto& p : paths) {
      if (p.empty() || p[0] != '/') return failure("path must be absolute: " + p);
      if (auto error = s_.opener->reveal(p)) return failure(*error);
    }
    return CommandReply::value();
  });

  d.add("plugin:process|restart", Mode::Sync, [this](const CommandRequest&) {
    if (!s_.process) return failure("restarting is not available");
    // The service reports failure as a text, which is passed on to the page; an empty optional
    // means the restart was accepted.
    if (auto error = s_.process->restart()) return failure(*error);
    return CommandReply::value();
  });
}

}  // namespace quillora_lib::plugins
