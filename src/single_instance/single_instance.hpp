#pragma once
// One running Quillora per user: the first launch holds an advisory lock and
// listens on a Unix-domain socket in a private folder; a later launch sends
// its working folder and arguments there, waits for the acknowledgement and
// ends. Plain POSIX, no GTK.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quillora_lib::single_instance {

struct Launch {
  std::string working_folder;
  std::vector<std::string> argv;  // program first
};

// Called on the listener's thread for every accepted second launch.
using LaunchHandler = std::function<void(Launch)>;

using EnvLookup = std::function<std::optional<std::string>(const char* name)>;
EnvLookup process_env();

// Candidate folders, best first: $XDG_RUNTIME_DIR/<identifier>, then
// <user cache>/<identifier> ($XDG_CACHE_HOME, else ~/.cache).
std::vector<std::string> candidate_folders(const std::string& identifier, const EnvLookup& env);

// Makes the folder (mode 0700) when missing and checks that it is a real
// folder owned by this user that nobody else may enter. The error text
// otherwise.
std::optional<std::string> prepare_private_folder(const std::string& folder);

// The running instance's listener. Stopping (or destroying) it closes the
// socket, removes it and releases the lock.
class Primary {
 public:
  ~Primary();
  void stop();
  const std::string& folder() const { return folder_; }

  // Starts listening in `folder`; takes over `lock_fd`, which holds the lock.
  static std::unique_ptr<Primary> listen(const std::string& folder, int lock_fd, LaunchHandler handler,
                                         std::string& error);

 private:
  Primary() = default;
  std::string folder_;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  int wake_pipe_[2] = {-1, -1};
  std::thread thread_;
  LaunchHandler handler_;
  void serve();
  void handle(int fd);
};

struct Claim {
  enum class Role {
    Primary,      // this process is the running instance
    Forwarded,    // another instance took the launch; end with status 0
    Unavailable,  // no usable folder or socket; run on its own
    NoAnswer,     // another instance holds the lock but never answered
    TooLarge,     // the launch is larger than a running instance takes
  };
  Role role = Role::Unavailable;
  std::unique_ptr<Primary> primary;
  std::string error;
};

// Becomes the running instance or hands `self` to it. `patience` bounds how
// long a launch waits for a running instance to accept and acknowledge.
Claim claim(const std::string& folder, const Launch& self, LaunchHandler on_second_launch,
            std::chrono::milliseconds patience = std::chrono::milliseconds(5000));

// Tries the candidate folders in turn; the first one that can be prepared is used.
Claim claim_first_usable(const std::vector<std::string>& folders, const Launch& self,
                         LaunchHandler on_second_launch);

// The wire form: working folder and arguments, each ended by a NUL byte.
std::string encode_launch(const Launch& launch);
std::optional<Launch> decode_launch(const std::string& bytes);

inline constexpr const char* kSocketName = "instance.sock";
inline constexpr const char* kLockName = "instance.lock";
inline constexpr size_t kMaxMessage = 1 << 20;

}  // namespace quillora_lib::single_instance
