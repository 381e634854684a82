/*
 * Gives each command test its own temporary tree and a full set of commands, so that a request
 * built by json_call or raw_call passes through the dispatcher and its worker pool and comes back
 * as a reply. What the commands need from outside is replaced by members of the fixture: queued
 * dialog answers, a scope that lists and records paths, and file operations that can fail on
 * demand. A test sets these up, runs a command, and then inspects the reply, the recorded calls
 * and the disk.
 */
#pragma once
// Shared pieces of the chart-file tests: a temporary folder, fakes of the
// shell's dialogs and scope, and calls through the real dispatcher.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "files/export_folder_grant.hpp"
#include "files/export_grant.hpp"
#include "files/file_commands.hpp"
#include "files/files_context.hpp"
#include "lib/dispatcher.hpp"
#include "lib/managed_states.hpp"

namespace files_test {

namespace fs = std::filesystem;
using namespace quillora_lib;
using namespace quillora_lib::files;

// Owns a fresh folder and deletes it with all its contents at the end of the object's life.
class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the X's in place, so the pattern must be a writable string.
    std::string pattern = (fs::temp_directory_path() / "quillora-files-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    // With an error code remove_all reports failures without throwing, which a destructor must not
    // do.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  // Joins plain text without tidying it, so a test can pass spellings such as "out//Bunny.jpg"
  // unchanged.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& str() const { return path_; }

 private:
  std::string path_;
};

// Creates missing parent folders and replaces earlier content.
inline void put(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A file that can't be opened reads as empty text, so an empty result alone does not prove that
// the file exists.
inline std::string get(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::string text(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

// Looks at the name itself, so a dangling link counts as present.
inline bool exists_nofollow(const std::string& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0;
}

// Names in a folder that look like our temporary files.
inline std::vector<std::string> temp_files_in(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    if (name.find(".ql-tmp-") != std::string::npos) out.push_back(name);
  }
  return out;
}

// Answers dialogs from a queue of scripted answers; records what was asked.
class FakeDialogs : public DialogService {
 public:
  // Queues the answer for one dialog; answers are used in the order given, and an empty list means
  // cancelled.
  void answer(std::vector<std::string> paths) {
    std::lock_guard hold(mutex_);
    answers_.push_back(std::move(paths));
  }
  void show(const DialogRequest& request, std::function<void(std::vector<std::string>)> done) override {
    std::vector<std::string> paths;
    {
      std::lock_guard hold(mutex_);
      asked.push_back(request);
      // With nothing queued the dialog answers an empty list, just as if it had been cancelled.
      if (!answers_.empty()) {
        paths = std::move(answers_.front());
        answers_.pop_front();
      }
    }
    // Called after the lock is released, so that the callback may use this object again without a
    // deadlock.
    done(std::move(paths));
  }
  std::vector<DialogRequest> asked;

 private:
  std::mutex mutex_;
  std::deque<std::vector<std::string>> answers_;
};

// The page's scope: paths listed as allowed or forbidden; records additions.
class FakeScope : public FileScope, public ScopeCheck {
 public:
  void allow_file(const std::string& path) override {
    std::lock_guard hold(mutex_);
    if (refuse_additions) throw std::runtime_error("scope refused " + path);
    files.push_back(path);
  }
  void allow_directory(const std::string& path, bool recursive) override {
    std::lock_guard hold(mutex_);
    if (refuse_additions) throw std::runtime_error("scope refused " + path);
    folders.push_back(path + (recursive ? " (recursive)" : ""));
  }
  // Keyed by resolved paths, as the capability judges them.
  Verdict check(const std::string& path) const override {
    // A path in both sets is forbidden.
    if (forbidden.count(path)) return Verdict::Forbidden;
    if (allowed.count(path)) return Verdict::Allowed;
    return Verdict::Unlisted;
  }
  std::set<std::string> allowed, forbidden;
  std::vector<std::string> files, folders;
  bool refuse_additions = false;

 private:
  mutable std::mutex mutex_;
};

// Waits for the reply, so the promise on this stack frame is still there when the callback sets it
// from another thread. The callback must come only once, since a promise can't be set twice.
inline CommandReply call(Dispatcher& d, CommandRequest req) {
  std::promise<CommandReply> done;
  bool handled = d.dispatch(std::move(req), [&](CommandReply r) { done.set_value(std::move(r)); });
  EXPECT_TRUE(handled);
  return done.get_future().get();
}

inline CommandRequest json_call(const std::string& name, Json args = Json::object()) {
  CommandRequest r;
  r.name = name;
  r.args = std::move(args);
  return r;
}

inline CommandRequest raw_call(const std::string& name, const std::string& body,
                               std::map<std::string, std::string> headers) {
  CommandRequest r;
  r.name = name;
  r.raw = true;
  r.body.assign(body.begin(), body.end());
  r.headers = std::move(headers);
  return r;
}

// Percent-encodes as the page's encodeURIComponent does.
inline std::string uri_encode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so that bytes from 128 up give a valid table index and a valid argument to isalnum.
  // A slash, 0x2F, becomes "%2F".
  for (unsigned char c : text) {
    if (std::isalnum(c) || std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

inline Json failure(const std::string& kind, const std::string& message) {
  Json j = Json::object();
  j["kind"] = kind;
  j["message"] = message;
  return j;
}

// Faults a command test can switch on: writes failing with an error number,
// renames onto names ending in a given text failing.
struct FaultSwitch {
  // Zero means no fault. The numbers are atomic because commands run on pool threads; rename_onto
  // is a plain string and must only be changed while no command runs.
  std::atomic<int> write_error{0};
  std::string rename_onto;
  std::atomic<int> rename_error{0};

  // The functions keep a pointer to this switch, so it must outlive whatever uses the seam.
  WriteSeam seam() {
    WriteSeam s = WriteSeam::real();
    s.write = [this](int fd, const void* data, std::size_t size) -> ssize_t {
      // Fails as the system call does: errno is set first, then -1 is returned.
      if (int e = write_error.load()) return errno = e, -1;
      return ::write(fd, data, size);
    };
    s.rename = [this](int folder, const char* from, const char* to) {
      std::string target = to;
      int e = rename_error.load();
      // Compares the end of the target name, so a rename is hit only when it lands on the chosen
      // name, and others go through.
      if (e && target.size() >= rename_onto.size() &&
          target.compare(target.size() - rename_onto.size(), rename_onto.size(), rename_onto) == 0)
        return errno = e, -1;
      return ::renameat(folder, from, folder, to);
    };
    // Waiting is left out so that tests don't spend real time on it.
    s.pause = [](std::chrono::milliseconds) {};
    return s;
  }
};

// The commands wired as start-up wires them, over temporary roots:
// local data in <tmp>/data, Documents in <tmp>/home/Documents, records in <tmp>/state.
class FilesCommandsTest : public ::testing::Test {
 protected:
  FilesCommandsTest()
      : ctx(FilesRoots{tmp / "data", tmp / "home/Documents", tmp / "state", {}}, dialogs, &scope, &scope, faults.seam()),
        dispatcher(pool) {
    states.manage(std::make_shared<ExportGrant>());
    states.manage(std::make_shared<ExportFolderGrant>());
    register_file_commands(dispatcher, ctx, states);
  }

  std::string charts() const { return tmp / "home/Documents/Quillora"; }
  CommandReply run(CommandRequest req) { return call(dispatcher, std::move(req)); }
  // Sends the path percent-encoded in a header and the body as raw bytes; a "path" already in the
  // extra headers is overwritten.
  CommandReply save(const std::string& path, const std::string& body,
                    std::map<std::string, std::string> extra = {}) {
    extra["path"] = uri_encode(path);
    return run(raw_call("save_file_atomic", body, std::move(extra)));
  }

  // The order of these members matters: ctx is built from the four above it and the dispatcher
  // from the pool, and destruction runs in reverse, so ctx goes before the fakes it was given.
  TempDir tmp;
  FakeDialogs dialogs;
  FakeScope scope;
  FaultSwitch faults;
  FilesContext ctx;
  WorkerPool pool{4};
  Dispatcher dispatcher;
  ManagedStates states;
};

}  // namespace files_test
