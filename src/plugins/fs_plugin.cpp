/*
 * Carries out the page's file commands on Linux. A path command first sends its path through
 * `checked`, which returns the resolved path that the system calls then work on. Open files, line
 * readers and watches live in the shared resource table under a number, and later calls find them
 * by that number without a new path check. Failures inside the operations are thrown as FsFailure
 * and turned into failed replies by the wrapper in register_operations. Each watch has its own
 * thread, which ends when the last holder lets go of the watch.
 */
#include "plugins/fs_plugin.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "lib/bounded_json.hpp"
#include "lib/link_free_open.hpp"
#include "lib/path_text.hpp"
#include "lib/percent_text.hpp"
#include "lib/utf8_text.hpp"
#include "plugins/os_error.hpp"

namespace quillora_lib::plugins {

namespace {

// A failure of an operation, answered as its text.
struct FsFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void fail_errno(int err) { throw FsFailure(os_error_text(err)); }

// 2 s and 500000000 ns give 2500.0; the fraction of a millisecond is kept.
double ms_of(const struct timespec& ts) {
  return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// isSymlink can be true only when the caller's stat call did not follow the link. "readonly" looks
// at the owner's write bit alone: mode 0444 gives true, 0644 false, whoever is running the
// program. The birth time is null because struct stat has no such field.
Json stat_json(const struct stat& st) {
  Json j = Json::object();
  j["isFile"] = S_ISREG(st.st_mode);
  j["isDirectory"] = S_ISDIR(st.st_mode);
  j["isSymlink"] = S_ISLNK(st.st_mode);
  j["size"] = static_cast<std::uint64_t>(st.st_size);
  j["mtime"] = ms_of(st.st_mtim);
  j["atime"] = ms_of(st.st_atim);
  j["birthtime"] = nullptr;
  j["readonly"] = (st.st_mode & S_IWUSR) == 0;
  j["mode"] = static_cast<std::uint32_t>(st.st_mode);
  j["dev"] = static_cast<std::uint64_t>(st.st_dev);
  j["ino"] = static_cast<std::uint64_t>(st.st_ino);
  j["nlink"] = static_cast<std::uint64_t>(st.st_nlink);
  j["uid"] = static_cast<std::uint32_t>(st.st_uid);
  j["gid"] = static_cast<std::uint32_t>(st.st_gid);
  return j;
}

// Reads until read returns 0 instead of relying on the file's size, which may change meanwhile.
// The whole content is held in memory.
Bytes read_all(int fd) {
  Bytes out;
  std::uint8_t buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail_errno(errno);
    }
    if (n == 0) return out;
    out.insert(out.end(), buf, buf + n);
  }
}

// A single write may take fewer bytes than asked. If 60 of 100 bytes go out, the next round starts
// at byte 60 with 40 left.
void write_all(int fd, const Bytes& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail_errno(errno);
    }
    done += static_cast<std::size_t>(n);
  }
}

// A value of another type counts as missing: the text "true" gives the fallback.
bool opt_bool(const Json& options, const char* key, bool fallback) {
  if (!options.is_object() || !options.contains(key) || !options.at(key).is_boolean()) return fallback;
  return options.at(key).get<bool>();
}

// A raw call has its body taken up by file bytes, so its options travel in a header. A header that
// cannot be decoded is an argument error, whereas decoded text that is not a JSON object just
// means no options.
Json options_of(const CommandRequest& req) {
  if (req.raw) {
    auto text = req.header("options");
    if (!text) return Json::object();
    auto decoded = decode_path_header(text);
    if (!decoded) throw ArgumentError(req.name, "options", "command " + req.name + " has a malformed options header");
    auto j = parse_bounded_json(*decoded);
    return j && j->is_object() ? *j : Json::object();
  }
  if (req.args.contains("options") && req.args.at("options").is_object()) return req.args.at("options");
  return Json::object();
}

// The path argument of a JSON call or the "path" header of a raw one.
std::string path_of(const CommandRequest& req, const char* key = "path") {
  if (req.raw) {
    auto h = req.header(key);
    if (!h) throw ArgumentError(req.name, key, "command " + req.name + " missing required header " + key);
    auto decoded = decode_path_header(h);
    if (!decoded) throw ArgumentError(req.name, key, "command " + req.name + " has a malformed header " + key);
    return *decoded;
  }
  return arg_string(req, key);
}

// Reading is on unless switched off, so {"write": true} opens with O_RDWR, and {"read": false,
// "append": true} with O_WRONLY and O_APPEND. createNew outranks create and makes the open fail
// when the file exists.
int open_flags(const Json& options) {
  bool read = opt_bool(options, "read", true);
  bool write = opt_bool(options, "write", false);
  bool append = opt_bool(options, "append", false);
  bool truncate = opt_bool(options, "truncate", false);
  bool create = opt_bool(options, "create", false);
  bool create_new = opt_bool(options, "createNew", false);
  int flags = O_CLOEXEC;
  bool writes = write || append;
  flags |= (read && writes) ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
  if (append) flags |= O_APPEND;
  if (truncate) flags |= O_TRUNC;
  if (create_new) flags |= O_CREAT | O_EXCL;
  else if (create) flags |= O_CREAT;
  return flags;
}

[[noreturn]] void fail_not_regular(const std::string& path) {
  throw FsFailure("not a regular file: " + path);
}

// Opens a file for the page. Never blocks on a FIFO or a device (the open is
// non-blocking), and only a regular file passes: anything else is refused
// before a byte is read or written.
// `context` leads the system's error text when there is one.
UniqueFd open_or_fail(const std::string& resolved, int flags, mode_t mode = 0666, const std::string& context = {}) {
  UniqueFd fd = open_link_free(resolved, flags | O_NONBLOCK, mode);
  if (!fd) {
    // A socket, or a FIFO opened for writing with no reader.
    if (errno == ENXIO) fail_not_regular(resolved);
    if (!context.empty()) throw FsFailure(os_error_text(errno, context));
    fail_errno(errno);
  }
  // Checks the descriptor and not the path, so the object examined is the one that was opened,
  // even if the name has since been given to something else.
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) fail_errno(errno);
  if (!S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) fail_errno(EISDIR);
    fail_not_regular(resolved);
  }
  // O_NONBLOCK was needed for the open alone; it is taken off so that the descriptor's later users
  // get ordinary blocking behaviour.
  int status = ::fcntl(fd.get(), F_GETFL);
  if (status >= 0) ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK);
  return fd;
}

// Gives the open parent folder together with the final name. Callers use both in the "at" system
// calls, so renaming a folder higher up cannot redirect the operation between its steps.
FolderEntry folder_entry_or_fail(const std::string& resolved) {
  auto entry = open_folder_entry(resolved);
  if (!entry) fail_errno(errno);
  return std::move(*entry);
}

// An error number of 0 marks a failure of the program's own, which brings its text along.
[[noreturn]] void fail_io(const files::IoError& error) {
  if (error.os_error) fail_errno(error.os_error);
  throw FsFailure(error.own_text);
}

// Replaces a file's contents through the program's one atomic writer (its
// permission bits kept, a new file 0666 less the creation mask); an
// exclusive create goes through its no-replace form. Only appending writes
// in place.
void write_whole_file(files::AtomicWriter& writer, const std::string& resolved, const Bytes& bytes,
                      const Json& options) {
  bool append = opt_bool(options, "append", false);
  // A missing file is created by default here, while open_flags creates only on request.
  bool create = opt_bool(options, "create", true);
  bool create_new = opt_bool(options, "createNew", false);
  // Append together with createNew takes the atomic route below, since the file must be new and
  // there is nothing to append to.
  if (append && !create_new) {
    UniqueFd fd = open_or_fail(resolved, O_WRONLY | O_APPEND | (create ? O_CREAT : 0));
    write_all(fd.get(), bytes);
    return;
  }
  FolderEntry target = folder_entry_or_fail(resolved);
  struct stat st {};
  bool exists = ::fstatat(target.folder.get(), target.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  // errno still belongs to the fstatat above. A missing target is acceptable only with ENOENT and
  // permission to create; other errors, such as a denied lookup, end the write.
  if (!exists && (errno != ENOENT || !(create || create_new))) fail_errno(errno);
  if (exists && create_new) fail_errno(EEXIST);
  if (exists && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) fail_errno(EISDIR);
    fail_not_regular(resolved);
  }
  files::ByteSpan span(bytes.data(), bytes.size());
  // The existence check above gives an early answer; the no-replace form still matters for a file
  // that appears between that check and this write.
  files::IoResult result = create_new ? writer.write_new_atomic_at(target.folder.get(), target.name, resolved, span)
                                      : writer.write_atomic_at(target.folder.get(), target.name, resolved, span, 3);
  if (result) fail_io(*result);
}

// Folders nested deeper than this are not removed or watched recursively.
constexpr int kMaxFolderDepth = 1024;

// Removes everything inside the open folder `dir`, never following a link.
void remove_contents(int dir, int depth) {
  // The caller starts at 1 and each nested folder adds one. Every level keeps descriptors and a
  // stack frame, so the limit also bounds those.
  if (depth > kMaxFolderDepth) fail_errno(ELOOP);
  // Opens the folder a second time because fdopendir takes over the descriptor it is given and
  // closedir closes it, while `dir` belongs to the caller and is needed for the deletions.
  int listing_fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing_fd < 0) fail_errno(errno);
  DIR* listing = ::fdopendir(listing_fd);
  if (!listing) {
    // Saved first because close may overwrite errno.
    int error = errno;
    ::close(listing_fd);
    fail_errno(error);
  }
  // Names are collected before anything is deleted, since changing a folder while readdir walks it
  // leaves open which entries are returned. It also lets the listing close before the recursion
  // goes deeper.
  std::vector<std::pair<std::string, bool>> entries;
  while (struct dirent* e = ::readdir(listing)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    bool is_dir = ::fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    entries.emplace_back(std::move(name), is_dir);
  }
  ::closedir(listing);
  for (const auto& [name, is_dir] : entries) {
    if (is_dir) {
      // If the folder has been swapped for a link since it was listed, O_NOFOLLOW makes this open
      // fail instead of emptying the link's target.
      UniqueFd sub(::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!sub) fail_errno(errno);
      remove_contents(sub.get(), depth + 1);
    }
    // ENOENT is accepted because an entry that someone else already removed is the wanted result.
    if (::unlinkat(dir, name.c_str(), is_dir ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT) fail_errno(errno);
  }
}

// A link to a folder is not a folder here, so remove unlinks the link itself and rename moves it
// without the subtree checks.
bool is_folder_entry(const FolderEntry& entry) {
  struct stat st {};
  return ::fstatat(entry.folder.get(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// Text lines handed out in batches; the last line needs no line feed and a
// carriage return before a line feed is dropped.
struct FsPlugin::LineReader {
  // A batch ends at whichever limit is reached first. The limits are tested after a line is added,
  // so one long line can carry a batch past kBatchBytes.
  static constexpr std::size_t kBatchLines = 1000;
  static constexpr std::size_t kBatchBytes = 1 << 20;
  int fd = -1;
  // Bytes read but not yet handed out: possibly several lines, possibly the start of one whose end
  // is still in the file.
  std::string pending;
  bool eof = false;
  std::mutex mutex;
  ~LineReader() {
    if (fd >= 0) ::close(fd);
  }

  // Takes complete lines from `pending` first and reads more only when no line feed is left there.
  // The content "a\r\nb" gives "a" and then, at the end of the file, "b".
  Json batch() {
    // Calls with the same resource number share this reader; without the lock they could split a
    // line or hand it out twice.
    std::lock_guard lock(mutex);
    Json lines = Json::array();
    std::size_t bytes = 0;
    for (;;) {
      auto nl = pending.find('\n');
      if (nl != std::string::npos) {
        std::string line = pending.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        pending.erase(0, nl + 1);
        bytes += line.size();
        lines.push_back(to_text_lossy(line));
        if (lines.size() >= kBatchLines || bytes >= kBatchBytes) break;
        continue;
      }
      if (eof) {
        if (!pending.empty()) {
          if (pending.back() == '\r') pending.pop_back();
          lines.push_back(to_text_lossy(pending));
          pending.clear();
        }
        break;
      }
      char buf[65536];
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0) {
        if (errno == EINTR) continue;
        fail_errno(errno);
      }
      if (n == 0) eof = true;
      else pending.append(buf, static_cast<std::size_t>(n));
    }
    Json out = Json::object();
    out["lines"] = std::move(lines);
    // A batch that fills up on the last line may not have seen the end of the file yet. A file of
    // exactly 1000 short lines first answers with done false, then with an empty list and done
    // true.
    out["done"] = eof && pending.empty();
    return out;
  }
};

// One inotify instance on a thread of its own; changes are gathered for the
// watch's delay and sent as one event.
struct FsPlugin::Watch {
  std::uint32_t id = 0;
  int inotify = -1;
  // Index 0 is the read end that the loop polls, index 1 the write end that stop uses to wake it.
  int stop_pipe[2] = {-1, -1};
  bool recursive = false;
  std::chrono::milliseconds delay{0};
  std::map<int, std::string> dirs;  // watch descriptor → folder
  // Borrowed, and may be null, in which case changes are gathered and dropped. The sink has to
  // outlive the thread.
  EventSink* events = nullptr;
  std::thread thread;

  ~Watch() { stop(); }

  // Runs on the requesting thread before start and on the watch's own thread afterwards, never on
  // both at once, which is why `dirs` needs no lock. Calling it from elsewhere after start would
  // break that.
  void add(const std::string& path, int depth) {
    if (depth > kMaxFolderDepth) return;
    int wd = inotify_add_watch(inotify, path.c_str(),
                               IN_CREATE | IN_DELETE | IN_MODIFY | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                                   IN_DELETE_SELF | IN_MOVE_SELF | IN_CLOSE_WRITE | IN_DONT_FOLLOW);
    if (wd < 0) fail_errno(errno);
    // inotify returns the same descriptor for an object that is already watched, so adding it
    // again replaces the stored path instead of making a second entry.
    dirs[wd] = path;
    if (!recursive) return;
    std::error_code ec;
    if (!std::filesystem::is_directory(path, ec)) return;
    for (auto it = std::filesystem::directory_iterator(path, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
      // Links to folders are left out, which keeps the walk inside the tree and free of cycles.
      if (it->is_directory(ec) && !it->is_symlink(ec)) add(it->path().string(), depth + 1);
    }
  }

  void start() {
    thread = std::thread([this] { loop(); });
  }

  // The order matters: wake the thread, wait for it, then close. Closing earlier would leave it
  // polling descriptors whose numbers may already be in use for something else. A watch that was
  // never started, or only half set up, passes through as well, and a second call finds nothing
  // left to do.
  void stop() {
    if (stop_pipe[1] >= 0) {
      char c = 1;
      (void)!::write(stop_pipe[1], &c, 1);
    }
    if (thread.joinable()) thread.join();
    for (int* fd : {&inotify, &stop_pipe[0], &stop_pipe[1]}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
  }

  // Alternates between waiting for events and sending the gathered paths. A flush_at of
  // time_point::max means that no batch is open.
  void loop() {
    std::set<std::string> changed;
    auto flush_at = std::chrono::steady_clock::time_point::max();
    alignas(struct inotify_event) char buf[16384];
    for (;;) {
      int timeout = -1;
      // With nothing gathered, poll waits without limit. Otherwise it waits for what is left of
      // the delay: with 500 ms set and 120 ms gone, about 380 ms. A deadline already passed gives
      // 0, because a negative timeout would mean waiting for ever.
      if (!changed.empty()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(flush_at - std::chrono::steady_clock::now());
        timeout = static_cast<int>(std::max<std::int64_t>(0, left.count()));
      }
      struct pollfd fds[2] = {{inotify, POLLIN, 0}, {stop_pipe[0], POLLIN, 0}};
      int n = ::poll(fds, 2, timeout);
      if (n < 0 && errno != EINTR) return;
      // The stop pipe comes before any new events; changes gathered but not yet sent are dropped.
      if (fds[1].revents) return;
      if (n > 0 && (fds[0].revents & POLLIN)) {
        ssize_t len = ::read(inotify, buf, sizeof buf);
        // One read can return several records of differing length, each a fixed header followed by
        // `len` bytes of name.
        for (ssize_t off = 0; len > 0 && off < len;) {
          auto* ev = reinterpret_cast<struct inotify_event*>(buf + off);
          auto dir = dirs.find(ev->wd);
          if (dir != dirs.end()) {
            // A length of 0 means that the event concerns the watched object itself and not an
            // entry inside it.
            std::string path = ev->len ? dir->second + "/" + ev->name : dir->second;
            changed.insert(path);
            // inotify does not watch subfolders by itself, so a folder created or moved in needs
            // its own watch; add also covers folders already inside it.
            if (recursive && (ev->mask & IN_ISDIR) && (ev->mask & (IN_CREATE | IN_MOVED_TO))) {
              try {
                add(path, 1);
              } catch (const std::exception&) {
                // A folder that vanished again is simply not watched.
              }
            }
          }
          off += static_cast<ssize_t>(sizeof(struct inotify_event) + ev->len);
        }
        // The deadline is set by the first change of a batch and not moved by later ones. With a
        // delay of 500 ms, changes at 0, 200 and 400 ms go out together at about 500 ms, so steady
        // activity cannot postpone the event endlessly. A delay of 0 sends in the same round.
        if (!changed.empty() && flush_at == std::chrono::steady_clock::time_point::max())
          flush_at = std::chrono::steady_clock::now() + delay;
      }
      if (!changed.empty() && std::chrono::steady_clock::now() >= flush_at) {
        Json payload = Json::object();
        payload["id"] = id;
        // The set has removed repeats and sorted the paths, so their order says nothing about the
        // order of the changes.
        payload["paths"] = Json(std::vector<std::string>(changed.begin(), changed.end()));
        if (events) events->emit(kFsWatchEvent, payload);
        changed.clear();
        flush_at = std::chrono::steady_clock::time_point::max();
      }
    }
  }
};

struct FsPlugin::OpenFile {
  UniqueFd fd;
};

FsPlugin::FsPlugin(PathCheck check, EventSink* events, std::shared_ptr<ResourceTable> resources)
    : check_(std::move(check)), events_(events), resources_(std::move(resources)) {}

FsPlugin::~FsPlugin() = default;

std::size_t FsPlugin::open_resources() const { return resources_->size(); }

// Files, readers and watches close as their last holder lets go.
void FsPlugin::close_all() { resources_->close_all(); }

// Returns the resolved path, which callers have to use in place of the given one. With a base
// folder of "/base", the name "a/b.txt" is checked as "/base/a/b.txt".
std::string FsPlugin::checked(const std::string& op, const CommandRequest& req, const std::string& given,
                              FinalLink final, PathReach reach) const {
  std::string path = given;
  Json options = options_of(req);
  if (options.contains("baseDir") && options.at("baseDir").is_string()) {
    std::string name = options.at("baseDir").get<std::string>();
    auto base = base_dirs_ ? base_dirs_(name) : std::nullopt;
    if (!base) throw FsFailure("unknown base folder: " + name);
    // An absolute path contradicts a base folder and is refused instead of being joined to it.
    if (!given.empty() && given[0] == '/') throw FsFailure(forbidden_path_text(given));
    path = *base + "/" + given;
  }
  if (path.empty() || path[0] != '/') throw FsFailure("path must be absolute: " + path);
  // Without a check function every path is refused.
  auto resolved = check_ ? check_(op, path, final, reach) : std::nullopt;
  if (!resolved) throw FsFailure(forbidden_path_text(path));
  return *resolved;
}

// The returned pointer keeps the descriptor open for the length of the operation, even if the
// table drops the entry meanwhile.
std::shared_ptr<FsPlugin::OpenFile> FsPlugin::file_of(std::uint32_t rid) const {
  auto file = resources_->get<OpenFile>(rid);
  if (!file) throw FsFailure("resource id " + std::to_string(rid) + " is invalid");
  return file;
}

void FsPlugin::register_operations(Dispatcher& d) {
  auto add = [&d](const std::string& op, std::function<CommandReply(const CommandRequest&, const std::string&)> body) {
    // Plain names get the plugin prefix, so "stat" becomes "plugin:fs|stat"; a name that already
    // has a colon stays as it is. The full name is also what the path check receives as its
    // operation.
    std::string name = op.find(':') == std::string::npos ? "plugin:fs|" + op : op;
    d.add(name, CommandMode::Async, [name, body = std::move(body)](const CommandRequest& req) {
      try {
        return body(req, name);
      } catch (const FsFailure& e) {
        return CommandReply::failure(Json(e.what()));
      } catch (const std::filesystem::filesystem_error& e) {
        return CommandReply::failure(Json(os_error_text(e.code().value())));
      }
    });
  };

  // Both commands answer with the raw bytes; neither decodes or checks text.
  for (const char* op_name : {"read_file", "read_text_file"}) {
    add(op_name, [this](const CommandRequest& req, const std::string& op) {
      std::string path = checked(op, req, path_of(req), FinalLink::Follow, PathReach::Entry);
      UniqueFd fd = open_or_fail(path, O_RDONLY, 0666, "failed to open file at path: " + path + " with error");
      return CommandReply::raw(read_all(fd.get()));
    });
  }
  for (const char* op_name : {"write_file", "write_text_file"}) {
    add(op_name, [this](const CommandRequest& req, const std::string& op) {
      write_whole_file(writer_, checked(op, req, path_of(req), FinalLink::Follow, PathReach::Entry), req.body,
                       options_of(req));
      return CommandReply::value();
    });
  }
  add("exists", [this](const CommandRequest& req, const std::string& op) {
    // FinalLink::Keep with a stat that does not follow links means that a dangling link exists. A
    // missing parent folder gives false, but a refused path is a failure and not false.
    auto entry = open_folder_entry(checked(op, req, path_of(req), FinalLink::Keep, PathReach::Entry));
    struct stat st {};
    return CommandReply::value(entry && ::fstatat(entry->folder.get(), entry->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0);
  });
  add("mkdir", [this](const CommandRequest& req, const std::string& op) {
    std::string path = checked(op, req, path_of(req), FinalLink::Keep, PathReach::Entry);
    if (!opt_bool(options_of(req), "recursive", false)) {
      // Without "recursive" the parent must be there already, and an existing target fails with
      // the system's error.
      FolderEntry entry = folder_entry_or_fail(path);
      if (::mkdirat(entry.folder.get(), entry.name.c_str(), 0755) != 0) fail_errno(errno);
      return CommandReply::value();
    }
    // The missing folders on the way are made as the target needs them (a
    // fresh home has no Documents folder yet); a link on the way is never followed.
    UniqueFd at(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    // Each step opens the next part relative to the folder just reached. For "/a/b/c" with only
    // "/a" present, it opens a, makes and opens b, then does the same for c. Folders made before a
    // failure stay.
    for (const auto& part : path_components(path)) {
      if (part == "/") continue;
      int next = ::openat(at.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (next < 0 && errno == ENOENT) {
        // EEXIST is fine here: someone else made the folder in between, and the open that follows
        // decides whether it really is one.
        if (::mkdirat(at.get(), part.c_str(), 0755) != 0 && errno != EEXIST) fail_errno(errno);
        next = ::openat(at.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      }
      if (next < 0) fail_errno(errno == ENOTDIR ? EEXIST : errno);
      at = UniqueFd(next);
    }
    return CommandReply::value();
  });
  add("read_dir", [this](const CommandRequest& req, const std::string& op) {
    std::string path = checked(op, req, path_of(req), FinalLink::Follow, PathReach::Listing);
    UniqueFd folder = open_link_free(path, O_RDONLY | O_DIRECTORY | O_NONBLOCK);
    if (!folder) fail_errno(errno);
    DIR* dir = ::fdopendir(folder.get());
    if (!dir) fail_errno(errno);
    // From here the DIR owns the descriptor. Releasing it only after fdopendir succeeded lets the
    // failure path above still close it.
    folder.release();
    Json out = Json::array();
    while (struct dirent* e = ::readdir(dir)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      struct stat st {};
      // An entry that cannot be examined, for instance because it has just vanished, is still
      // listed, with all three flags false.
      bool have = ::fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0;
      Json entry = Json::object();
      entry["name"] = to_text_lossy(name);
      entry["isDirectory"] = have && S_ISDIR(st.st_mode);
      entry["isFile"] = have && S_ISREG(st.st_mode);
      entry["isSymlink"] = have && S_ISLNK(st.st_mode);
      out.push_back(std::move(entry));
    }
    ::closedir(dir);
    return CommandReply::value(std::move(out));
  });
  add("remove", [this](const CommandRequest& req, const std::string& op) {
    std::string given = path_of(req);
    bool recursive = opt_bool(options_of(req), "recursive", false);
    FolderEntry entry = folder_entry_or_fail(checked(op, req, given, FinalLink::Keep, PathReach::Entry));
    if (!is_folder_entry(entry)) {
      if (::unlinkat(entry.folder.get(), entry.name.c_str(), 0) != 0) fail_errno(errno);
      return CommandReply::value();
    }
    if (recursive) {
      // Everything inside goes too, so all of it must be the page's to remove.
      checked(op, req, given, FinalLink::Keep, PathReach::Subtree);
      UniqueFd folder(::openat(entry.folder.get(), entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!folder) fail_errno(errno);
      remove_contents(folder.get(), 1);
    }
    // AT_REMOVEDIR removes only an empty folder, so without "recursive" a folder with contents
    // fails and stays untouched.
    if (::unlinkat(entry.folder.get(), entry.name.c_str(), AT_REMOVEDIR) != 0) fail_errno(errno);
    return CommandReply::value();
  });
  add("rename", [this](const CommandRequest& req, const std::string& op) {
    std::string old_path = arg_string(req, "oldPath"), new_path = arg_string(req, "newPath");
    FolderEntry from = folder_entry_or_fail(checked(op, req, old_path, FinalLink::Keep, PathReach::Entry));
    FolderEntry to = folder_entry_or_fail(checked(op, req, new_path, FinalLink::Keep, PathReach::Entry));
    if (is_folder_entry(from)) {
      // A folder moves with everything in it: both places need the whole subtree.
      checked(op, req, old_path, FinalLink::Keep, PathReach::Subtree);
      checked(op, req, new_path, FinalLink::Keep, PathReach::Subtree);
    }
    // An existing file at the new place is replaced, as renameat does by itself. Both parent
    // folders are held open, so the names are resolved in the folders found above.
    if (::renameat(from.folder.get(), from.name.c_str(), to.folder.get(), to.name.c_str()) != 0) fail_errno(errno);
    return CommandReply::value();
  });
  add("copy_file", [this](const CommandRequest& req, const std::string& op) {
    std::string from = checked(op, req, arg_string(req, "fromPath"), FinalLink::Follow, PathReach::Entry);
    std::string to = checked(op, req, arg_string(req, "toPath"), FinalLink::Follow, PathReach::Entry);
    UniqueFd in = open_or_fail(from, O_RDONLY);
    // The source is read completely before the target is written, so copying a file onto itself
    // keeps its contents. Empty options mean create if missing and replace if present.
    write_whole_file(writer_, to, read_all(in.get()), Json::object());
    return CommandReply::value();
  });
  // The two commands differ only in what they ask of the path check; the fstatat below does not
  // follow links for either.
  for (const char* op_name : {"stat", "lstat"}) {
    bool follow = std::string(op_name) == "stat";
    add(op_name, [this, follow](const CommandRequest& req, const std::string& op) {
      std::string path = checked(op, req, path_of(req), follow ? FinalLink::Follow : FinalLink::Keep, PathReach::Entry);
      FolderEntry entry = folder_entry_or_fail(path);
      struct stat st {};
      if (::fstatat(entry.folder.get(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) fail_errno(errno);
      return CommandReply::value(stat_json(st));
    });
  }
  add("truncate", [this](const CommandRequest& req, const std::string& op) {
    std::string path = checked(op, req, path_of(req), FinalLink::Follow, PathReach::Entry);
    // Without "len" the file is emptied; a length beyond the current end extends it with zero
    // bytes.
    std::uint64_t len = req.args.contains("len") ? arg_u64(req, "len") : 0;
    UniqueFd fd = open_or_fail(path, O_WRONLY);
    if (::ftruncate(fd.get(), static_cast<off_t>(len)) != 0) fail_errno(errno);
    return CommandReply::value();
  });
  // Registers the opened file and answers with its number, which the commands taking "rid" use
  // from then on.
  auto open_file = [this](const std::string& path, int flags) {
    auto file = std::make_shared<OpenFile>();
    file->fd = open_or_fail(path, flags);
    return CommandReply::value(resources_->add(std::move(file)));
  };
  add("create", [this, open_file](const CommandRequest& req, const std::string& op) {
    return open_file(checked(op, req, path_of(req), FinalLink::Follow, PathReach::Entry), O_RDWR | O_CREAT | O_TRUNC);
  });
  add("open", [this, open_file](const CommandRequest& req, const std::string& op) {
    return open_file(checked(op, req, path_of(req), FinalLink::Follow, PathReach::Entry), open_flags(options_of(req)));
  });
  add("read", [this](const CommandRequest& req, const std::string&) {
    auto file = file_of(arg_u32(req, "rid"));
    int fd = file->fd.get();
    // At most 64 MiB per call, which bounds the buffer. The answer may be shorter than asked, and
    // an empty one for a non-zero length means the end of the file.
    std::uint64_t len = std::min<std::uint64_t>(arg_u64(req, "len"), 64u << 20);
    Bytes out(len);
    ssize_t n;
    do n = ::read(fd, out.data(), out.size());
    while (n < 0 && errno == EINTR);
    if (n < 0) fail_errno(errno);
    out.resize(static_cast<std::size_t>(n));
    return CommandReply::raw(std::move(out));
  });
  add("write", [this](const CommandRequest& req, const std::string&) {
    // The body holds the bytes to write, so the resource number comes in a header. write_all
    // either writes everything or throws, hence the full size as the answer.
    write_all(file_of(header_u32(req, "rid"))->fd.get(), req.body);
    return CommandReply::value(req.body.size());
  });
  add("seek", [this](const CommandRequest& req, const std::string&) {
    auto file = file_of(arg_u32(req, "rid"));
    int fd = file->fd.get();
    double offset = arg_number(req, "offset");
    std::uint32_t whence = arg_u32(req, "whence");
    if (whence > 2) throw FsFailure("whence must be 0, 1 or 2");
    // Moves the position that later reads and writes of this resource share, and answers with it
    // counted from the start: on a 100-byte file, whence 2 with offset -10 gives 90.
    off_t pos = ::lseek(fd, static_cast<off_t>(offset), whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : SEEK_END);
    if (pos < 0) fail_errno(errno);
    return CommandReply::value(static_cast<std::uint64_t>(pos));
  });
  add("fstat", [this](const CommandRequest& req, const std::string&) {
    struct stat st {};
    if (::fstat(file_of(arg_u32(req, "rid"))->fd.get(), &st) != 0) fail_errno(errno);
    return CommandReply::value(stat_json(st));
  });
  add("ftruncate", [this](const CommandRequest& req, const std::string&) {
    std::uint64_t len = req.args.contains("len") ? arg_u64(req, "len") : 0;
    if (::ftruncate(file_of(arg_u32(req, "rid"))->fd.get(), static_cast<off_t>(len)) != 0) fail_errno(errno);
    return CommandReply::value();
  });
  add("read_text_file_lines", [this](const CommandRequest& req, const std::string& op) {
    auto reader = std::make_shared<LineReader>();
    // The reader takes over the descriptor and closes it in its destructor, also when the first
    // batch throws.
    reader->fd = open_or_fail(checked(op, req, path_of(req), FinalLink::Follow, PathReach::Entry), O_RDONLY).release();
    Json first = reader->batch();
    std::uint32_t rid = 0;
    // A file that fits into the first batch is never registered; it answers with rid 0 and done
    // true, and its reader closes on return.
    if (!first["done"].get<bool>()) rid = resources_->add(reader);
    first["rid"] = rid;
    return CommandReply::value(std::move(first));
  });
  add("read_text_file_lines_next", [this](const CommandRequest& req, const std::string&) {
    std::uint32_t rid = arg_u32(req, "rid");
    std::shared_ptr<LineReader> reader = resources_->get<LineReader>(rid);
    if (!reader) throw FsFailure("resource id " + std::to_string(rid) + " is invalid");
    Json next = reader->batch();
    // The last batch removes the reader, so another call with the same number reports it as
    // invalid.
    if (next["done"].get<bool>()) resources_->take<LineReader>(rid);
    next["rid"] = rid;
    return CommandReply::value(std::move(next));
  });
  add("watch", [this](const CommandRequest& req, const std::string& op) {
    // Owns its descriptors from the start: if a step below throws, the destructor closes whatever
    // was opened.
    auto watch = std::make_shared<Watch>();
    Json options = options_of(req);
    watch->recursive = opt_bool(options, "recursive", false);
    // Negative, fractional or non-numeric delays leave it at 0; larger ones are cut to 60000 ms.
    if (options.contains("delayMs") && options["delayMs"].is_number_unsigned())
      watch->delay = std::chrono::milliseconds(std::min<std::uint64_t>(options["delayMs"].get<std::uint64_t>(), 60000));
    watch->events = events_;
    watch->inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch->inotify < 0 || ::pipe2(watch->stop_pipe, O_CLOEXEC) != 0) fail_errno(errno);
    for (const auto& given : arg_string_list(req, "paths")) {
      std::string path = checked(op, req, given, FinalLink::Follow, PathReach::Entry);
      struct stat st {};
      bool folder = ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      // A folder's watch reports the names inside it; a recursive one, all below.
      if (folder) checked(op, req, given, FinalLink::Follow, watch->recursive ? PathReach::Subtree : PathReach::Listing);
      watch->add(path, 0);
    }
    // The id has to be set before start, because the thread puts it into every event.
    watch->id = resources_->add(watch);
    watch->start();
    return CommandReply::value(watch->id);
  });
  add("unwatch", [this](const CommandRequest& req, const std::string&) {
    // The watch stops here, once this call lets go of it.
    auto watch = resources_->take<Watch>(arg_u32(req, "rid"));
    return CommandReply::value();
  });
}

}  // namespace quillora_lib::plugins
