/*
 * Passes opened files from the launch, a second launch or the desktop to the page. Each route
 * builds its list of files and hands it to intake, which filters the names, widens the file scope
 * and then asks PendingOpenFiles to hold or send the list. One flag under one mutex makes that
 * choice: take sets it and empties the store, page_reloading clears it.
 */
#include "open_files/pending_open_files.hpp"

#include <cstdio>
#include <exception>

#include "lib/utf8_text.hpp"
#include "open_files/file_args.hpp"

namespace quillora_lib::open_files {

const char* source_word(OpenSource source) {
  switch (source) {
    case OpenSource::Launch: return "launch";
    case OpenSource::SecondInstance: return "second-instance";
    case OpenSource::OsOpen: return "os-open";
  }
  return "launch";
}

void PendingOpenFiles::hold_or_send(const std::vector<std::string>& texts,
                                    const std::function<void()>& send) {
  std::lock_guard lock(mutex_);
  if (!taken_) {
    paths_.insert(paths_.end(), texts.begin(), texts.end());
    return;
  }
  // The mutex is not recursive, so `send` must not call back into this object; it would wait for
  // itself.
  send();
}

std::vector<std::string> PendingOpenFiles::take() {
  std::lock_guard lock(mutex_);
  taken_ = true;
  std::vector<std::string> out;
  // Swapping with an empty list leaves the store empty, so a second take returns only what was
  // held in between.
  out.swap(paths_);
  return out;
}

void PendingOpenFiles::page_reloading() {
  std::lock_guard lock(mutex_);
  // Paths still held stay in the list; only the direction of later ones changes.
  taken_ = false;
}

bool PendingOpenFiles::taken() const {
  std::lock_guard lock(mutex_);
  return taken_;
}

void intake(IntakeContext& ctx, const std::vector<std::string>& paths, OpenSource source) {
  if (paths.empty()) return;
  std::vector<std::string> texts;
  texts.reserve(paths.size());
  for (const auto& path : paths) {
    // The page names files by text: a name that is not UTF-8 could not be
    // handed back to open the same file.
    if (!is_valid_utf8(path)) {
      std::fprintf(stderr, "[quillora] skipped a file whose name is not valid UTF-8: %s\n", to_text_lossy(path).c_str());
      continue;
    }
    if (ctx.scope) {
      try {
        ctx.scope->allow_file(path);
      } catch (const std::exception& e) {
        // A scope failure is logged and the path still goes to the page.
        std::fprintf(stderr, "[quillora] could not add %s to fs scope: %s\n", path.c_str(), e.what());
      }
    }
    texts.push_back(path);
  }
  if (texts.empty()) return;
  // The lambda refers to locals of this call, which works because hold_or_send runs it before
  // returning or not at all. Held lists keep just their paths, without the source word.
  ctx.pending.hold_or_send(texts, [&] {
    Json payload = Json::object();
    payload["paths"] = texts;
    payload["source"] = source_word(source);
    // Caught here so that a failed event does not escape through the lock and stop the route's
    // remaining steps, such as bringing the window forward.
    try {
      ctx.events.emit("open-files", payload);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "[quillora] failed to emit %s: %s\n", "open-files", e.what());
    }
  });
}

void take_launch_arguments(IntakeContext& ctx, const std::vector<std::string>& argv) {
  intake(ctx, arguments_to_files(argv, std::nullopt), OpenSource::Launch);
}

void take_second_launch(IntakeContext& ctx, const std::vector<std::string>& argv,
                        const std::string& working_folder) {
  intake(ctx, arguments_to_files(argv, std::optional<std::string>(working_folder)), OpenSource::SecondInstance);
  if (ctx.bring_window_forward) ctx.bring_window_forward();
}

bool take_desktop_open_request(IntakeContext& ctx, const std::vector<std::string>& urls) {
  auto files = urls_to_files(urls);
  if (files.empty()) return false;
  intake(ctx, files, OpenSource::OsOpen);
  if (ctx.bring_window_forward) ctx.bring_window_forward();
  return true;
}

}  // namespace quillora_lib::open_files
