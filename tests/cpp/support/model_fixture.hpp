/*
 * Gives a model test a temporary resource folder, a manifest for a file placed in it, and an
 * environment that ties the folder to recorders of events and log lines. A test puts its files
 * first, since the SHA-256 that comes back is what the manifest takes. The environment points at
 * the Events and Log objects, so both must outlive it; the folder's path is copied, but the files
 * vanish with the ResourceFolder.
 */
#pragma once
// Fixtures of the model tests: a resource folder of their own, manifests
// naming its files, an event recorder and a log recorder.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>
#include <mutex>
#include <string>
#include <vector>

#include "lib/events.hpp"
#include "model_files/model_files.hpp"
#include "subject/environment.hpp"
#include "subject/model.hpp"

namespace model_fixture {

namespace fs = std::filesystem;
using quillora_lib::Json;

class ResourceFolder {
 public:
  ResourceFolder() {
    std::string pattern = (fs::temp_directory_path() / "quillora-models-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs a writable buffer; the unique name
    // keeps tests running at once apart.
    root_ = ::mkdtemp(pattern.data());
    fs::create_directories(root_ / "subject");
    fs::create_directories(root_ / "ai");
  }
  ~ResourceFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  std::string root() const { return root_.string(); }
  std::string subject() const { return (root_ / "subject").string(); }
  std::string ai() const { return (root_ / "ai").string(); }

  // Writes `bytes` as `folder`/`name` and answers their SHA-256.
  std::string put(const std::string& folder, const std::string& name, const std::string& bytes) const {
    // The temporary stream closes at the end of this statement, so the file is written out before
    // the caller gets the hash.
    std::ofstream(root_ / folder / name, std::ios::binary) << bytes;
    return quillora_lib::model_files::sha256_hex(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }

 private:
  fs::path root_;
};

inline quillora_lib::subject::model::Manifest subject_manifest(const std::string& file, const std::string& sha256,
                                                               std::uint32_t side, Json runtime = Json::object()) {
  quillora_lib::subject::model::Manifest m;
  m.model = {file, sha256, 0, side, "input_image", "output_image"};
  m.runtime = std::move(runtime);
  return m;
}

// Lines recorded from any thread.
class Lines {
 public:
  void add(std::string line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
  }
  std::vector<std::string> take() {
    std::lock_guard lock(mutex_);
    // Taking also empties the list under the same lock, so a second take answers just the lines
    // added since the first.
    return std::exchange(lines_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Events as "<name> <payload JSON>".
class Events : public quillora_lib::EventSink, public Lines {
 public:
  void emit(const std::string& name, const Json& payload) override { add(name + " " + payload.dump()); }
};

class Log : public Lines {
 public:
  std::function<void(const std::string&)> writer() {
    return [this](const std::string& line) { add(line); };
  }
};

inline quillora_lib::subject::ModelEnvironment environment(const ResourceFolder& folder, Events& events, Log& log) {
  quillora_lib::subject::ModelEnvironment env;
  std::string root = folder.root();
  env.resource_folder = [root] { return std::optional<std::string>(root); };
  env.events = &events;
  env.log = log.writer();
  env.threads = [] { return 3; };
  return env;
}

}  // namespace model_fixture
