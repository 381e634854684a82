#pragma once
// The page's file-system service ("plugin:fs|…"): whole-file reads and writes,
// folders, status, open files held per page in a resource table, text files
// read in batches of lines, and folder watches. Every path is resolved and
// checked against the page's file scope first, and then opened without
// following any link, so the place checked is the place used; only regular
// files are read or written (a FIFO or a socket never holds a call up); whole
// files are written by the program's one atomic writer; all I/O runs on the
// worker pool.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "files/atomic_write.hpp"
#include "lib/dispatcher.hpp"
#include "lib/events.hpp"
#include "lib/path_resolve.hpp"
#include "lib/resource_table.hpp"
#include "lib/scope_check.hpp"

namespace quillora_lib::plugins {

// The resolved form of `path` when `operation` (e.g. "plugin:fs|read_file")
// may reach it as far as `reach` says; nothing when the scope refuses it.
using PathCheck = std::function<std::optional<std::string>(const std::string& operation, const std::string& path,
                                                           FinalLink final, PathReach reach)>;

// The folder a base-folder name ("appConfig", "AppLocalData", …) stands for;
// nothing for an unknown name.
using BaseDirs = std::function<std::optional<std::string>(const std::string& name)>;

inline constexpr const char* kFsWatchEvent = "fs-watch";

class FsPlugin {
 public:
  // Open files, line readers and watches live in `resources`, the page's
  // table shared with the other areas.
  FsPlugin(PathCheck check, EventSink* events,
           std::shared_ptr<ResourceTable> resources = std::make_shared<ResourceTable>());
  ~FsPlugin();
  FsPlugin(const FsPlugin&) = delete;
  FsPlugin& operator=(const FsPlugin&) = delete;

  // A relative path with options.baseDir is taken inside that folder.
  void set_base_dirs(BaseDirs base_dirs) { base_dirs_ = std::move(base_dirs); }

  // Registers "plugin:fs|…".
  void register_operations(Dispatcher& dispatcher);

  // The page went away: close every resource of the page's table.
  void close_all();

  std::size_t open_resources() const;

  struct Watch;
  struct LineReader;
  struct OpenFile;

 private:
  // The resolved path the operation acts on; throws the forbidden-path failure.
  std::string checked(const std::string& op, const CommandRequest& req, const std::string& path, FinalLink final,
                      PathReach reach) const;
  // The open file under `rid`, held for the length of the call.
  std::shared_ptr<OpenFile> file_of(std::uint32_t rid) const;

  PathCheck check_;
  BaseDirs base_dirs_;
  EventSink* events_;
  std::shared_ptr<ResourceTable> resources_;
  files::AtomicWriter writer_;
};

}  // namespace quillora_lib::plugins
