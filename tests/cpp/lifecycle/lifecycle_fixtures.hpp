/*
 * Supplies recording versions of the event sink and the file scope, plus a temporary folder, so
 * that lifecycle tests can look at what the code sent or allowed. Both recorders can be told to
 * throw, which lets tests follow the error paths.
 */
#pragma once
// Small stand-ins shared by the lifecycle tests.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "lib/events.hpp"
#include "lib/file_scope.hpp"

namespace lifecycle_test {

class RecordingSink : public quillora_lib::EventSink {
 public:
  void emit(const std::string& name, const quillora_lib::Json& payload) override {
    std::lock_guard lock(mutex_);
    // Throws before recording, so a failed event does not show up in events().
    if (fail_) throw std::runtime_error("page is gone");
    events_.emplace_back(name, payload);
  }
  // Returns a copy made under the lock, so a caller can loop over it while other threads emit.
  std::vector<std::pair<std::string, quillora_lib::Json>> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  void fail(bool on) {
    std::lock_guard lock(mutex_);
    fail_ = on;
  }

 private:
  mutable std::mutex mutex_;
  bool fail_ = false;
  std::vector<std::pair<std::string, quillora_lib::Json>> events_;
};

class RecordingScope : public quillora_lib::FileScope {
 public:
  // Not guarded by a lock, unlike the events above, so it suits calls from one thread at a time.
  std::vector<std::string> files;
  bool fail = false;
  void allow_file(const std::string& path) override {
    if (fail) throw std::runtime_error("scope refused");
    files.push_back(path);
  }
  void allow_directory(const std::string&, bool) override {}
};

// A fresh folder under the test's temporary root, removed afterwards.
class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the six X characters in place and therefore needs a writable buffer.
    std::string base = (std::filesystem::temp_directory_path() / "ql-lifecycle-XXXXXX").string();
    path_ = mkdtemp(base.data());
  }
  ~TempDir() {
    // Taking the error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name, const std::string& content = "x") const {
    std::string p = path_ + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    // The unnamed stream closes at the end of this statement, so the content is written before the
    // path is returned.
    std::ofstream(p) << content;
    return p;
  }

 private:
  std::string path_;
};

}  // namespace lifecycle_test
