#pragma once
// The page's file-system service ("plugin:fs|…"): whole-file reads and writes,
// folders, status, open files held per page in a resource table, text files
// read in batches of lines, and folder watches. Every path is checked against
// the page's file scope first; all I/O runs on the worker pool.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "lib/dispatcher.hpp"
#include "lib/events.hpp"

namespace quillora_lib::plugins {

// Whether `operation` (e.g. "plugin:fs|read_file") may touch `path`.
using PathCheck = std::function<bool(const std::string& operation, const std::string& path)>;

// The folder a base-folder name ("appConfig", "AppLocalData", …) stands for;
// nothing for an unknown name.
using BaseDirs = std::function<std::optional<std::string>(const std::string& name)>;

inline constexpr const char* kFsWatchEvent = "fs-watch";

class FsPlugin {
 public:
  FsPlugin(PathCheck check, EventSink* events);
  ~FsPlugin();
  FsPlugin(const FsPlugin&) = delete;
  FsPlugin& operator=(const FsPlugin&) = delete;

  // A relative path with options.baseDir is taken inside that folder.
  void set_base_dirs(BaseDirs base_dirs) { base_dirs_ = std::move(base_dirs); }

  // Registers "plugin:fs|…" and "plugin:resources|close" (which closes any
  // resource of this table).
  void register_operations(Dispatcher& dispatcher);

  // The page went away: close every open file, line reader and watch.
  void close_all();

  std::size_t open_resources() const;

  struct Watch;
  struct LineReader;

 private:
  std::string checked(const std::string& op, const CommandRequest& req, const std::string& path) const;
  int fd_of(std::uint32_t rid) const;
  std::uint32_t next_id();

  PathCheck check_;
  BaseDirs base_dirs_;
  EventSink* events_;
  mutable std::mutex mutex_;
  std::uint32_t next_rid_ = 1;
  std::map<std::uint32_t, int> files_;
  std::map<std::uint32_t, std::shared_ptr<LineReader>> readers_;
  std::map<std::uint32_t, std::shared_ptr<Watch>> watches_;
};

}  // namespace quillora_lib::plugins
