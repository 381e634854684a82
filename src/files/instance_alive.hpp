#pragma once
// Which running instances are alive. Each page holds an advisory lock (flock)
// on "alive/<instance id>" in the local-data folder for as long as its process
// runs; the kernel drops the lock when the process dies, so a recovery session
// or chart lease whose instance holds no lock is known to be dead at once.
// Commands: "hold_instance_alive" {instanceId} → true, and "instance_alive"
// {instanceId} → "alive", "dead" or "unknown" (no such file: an older program,
// or an instance that could not take its lock).
#include <mutex>
#include <optional>
#include <string>

#include "files/file_error.hpp"
#include "lib/dispatcher.hpp"
#include "lib/managed_states.hpp"
#include "lib/unique_fd.hpp"

namespace quillora_lib::files {

inline constexpr const char* kAliveFolder = "alive";

// An instance id as the page makes it: a letter or digit, then up to 99
// letters, digits, "_" and "-" (so never "/", "." or NUL).
bool valid_instance_id(const std::string& id);

enum class Liveness { Alive, Dead, Unknown };
const char* liveness_word(Liveness liveness);

// Whether the instance holding "alive/<id>" under `local_data` still runs.
// Never creates, changes or removes a file.
Liveness instance_liveness(const std::string& local_data, const std::string& id);

// The lock this process holds (managed state). One page per process: holding
// a new id gives up the former one, so the work of a page that went away
// (a crashed web process, a reload) counts as stopped at once.
class InstanceAlive {
 public:
  InstanceAlive() = default;
  InstanceAlive(const InstanceAlive&) = delete;
  InstanceAlive& operator=(const InstanceAlive&) = delete;
  // Gives up the lock and removes the file: nothing of this run names it any more.
  ~InstanceAlive();

  // Takes the lock on "alive/<id>" under `local_data` (made if missing). The
  // file appears already locked, so no one ever sees it unlocked while we live.
  IoResult hold(const std::string& local_data, const std::string& id);
  std::optional<std::string> held_id() const;

 private:
  void give_up_locked();

  mutable std::mutex mutex_;
  UniqueFd fd_;
  std::string path_;
  std::string id_;
};

// Removes files of "alive/" that no process holds and that are older than
// `max_age_seconds` (their instances' sessions and leases have long gone).
void sweep_dead_instances(const std::string& local_data, long long max_age_seconds);

// Adds the two commands. `local_data` is the local-data folder (empty: none);
// `states` must hold InstanceAlive by the time a command runs.
void register_instance_alive_commands(Dispatcher& dispatcher, std::string local_data, const ManagedStates& states);

}  // namespace quillora_lib::files
