/*
 * Deletes zero-length charts and the temporary files of writers that no longer run, judging each
 * file by its name, type, size or age. start_empty_chart_sweep copies the folders and the clock
 * into a thread, which reads the clock once and measures every file against that one moment. Both
 * temporaries functions go through sweep_folder into the recursive sweep_open_folder and differ
 * only in depth. A file that cannot be examined or removed is passed over, so a failure shows only
 * as a lower count.
 */
#include "files/launch_sweep.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <system_error>
#include <vector>

#include "files/atomic_write.hpp"
#include "lib/path_text.hpp"
#include "lib/utf8_text.hpp"

namespace quillora_lib::files {

std::size_t sweep_empty_charts(const std::string& folder, const std::string& extension,
                               std::chrono::system_clock::time_point now,
                               std::chrono::nanoseconds min_age) {
  // A name ending in "." has an empty extension, so without this return an empty argument would
  // match files such as "notes.".
  if (extension.empty()) return 0;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  const int dir_fd = ::dirfd(dir);
  std::size_t removed = 0;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    auto ext = extension_of(name);
    if (!ext || !is_valid_utf8(*ext) || !ascii_iequals(*ext, extension)) continue;
    struct stat st{};
    // Looking up and unlinking relative to the open descriptor keeps both in the folder being
    // listed, even if its path is renamed meanwhile.
    if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_size != 0) continue;
    auto modified = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    // A time in the future says nothing about age, so such a file stays. With a minimum of 60 s, a
    // file changed 59 s ago stays and one changed 60 s ago goes.
    if (modified > now || now - modified < min_age) continue;
    if (::unlinkat(dir_fd, name.c_str(), 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

namespace {
bool old_enough(const struct stat& st, std::chrono::system_clock::time_point now, std::chrono::nanoseconds min_age) {
  auto modified = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
  return modified <= now && now - modified >= min_age;
}

bool process_running(long pid) {
  if (pid == static_cast<long>(::getpid())) return true;
  // Signal 0 delivers nothing and only tests whether the process exists; EPERM means it does but
  // belongs to another user, so it counts as running.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}
}  // namespace

namespace {

// Sweeps the open folder `dir` (taken over) and, while `depth` allows, the
// folders inside it, opened relative to it without following links.
std::size_t sweep_open_folder(int dir_fd, std::chrono::system_clock::time_point now, std::chrono::nanoseconds min_age,
                              int depth) {
  // On success the stream owns dir_fd and closedir closes it; on failure the descriptor is still
  // ours to close. The folders below are opened relative to dir_fd, so closedir must come after
  // that loop.
  DIR* dir = ::fdopendir(dir_fd);
  if (!dir) {
    ::close(dir_fd);
    return 0;
  }
  std::size_t removed = 0;
  std::vector<std::string> below;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      // At depth 0 nothing is gathered, which ends the recursion; a depth of 4 covers the folder
      // itself and four levels under it.
      if (depth > 0) below.push_back(std::move(name));
      continue;
    }
    auto pid = temp_name_pid(name);
    if (!pid || !S_ISREG(st.st_mode)) continue;
    // If the writer's process id has since been given to another process, the file is kept until a
    // later sweep finds that id free.
    if (!old_enough(st, now, min_age) || process_running(*pid)) continue;
    if (::unlinkat(dir_fd, entry->d_name, 0) == 0) ++removed;
  }
  for (const auto& name : below) {
    int sub = ::openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub >= 0) removed += sweep_open_folder(sub, now, min_age, depth - 1);
  }
  ::closedir(dir);
  return removed;
}

std::size_t sweep_folder(const std::string& folder, std::chrono::system_clock::time_point now,
                         std::chrono::nanoseconds min_age, int depth) {
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return dir < 0 ? 0 : sweep_open_folder(dir, now, min_age, depth);
}

}  // namespace

std::size_t sweep_leftover_temporaries(const std::string& folder, std::chrono::system_clock::time_point now,
                                       std::chrono::nanoseconds min_age) {
  return sweep_folder(folder, now, min_age, 0);
}

std::size_t sweep_leftover_temporaries_below(const std::string& folder, std::chrono::system_clock::time_point now,
                                             std::chrono::nanoseconds min_age, int depth) {
  return sweep_folder(folder, now, min_age, depth);
}

std::optional<std::thread> start_empty_chart_sweep(const ChartsFolder& charts, WallClock clock,
                                                   std::vector<std::string> other_folders) {
  auto folder = charts.current();
  for (const auto& own : charts.own().program)
    if (!own.empty()) other_folders.push_back(own);
  if (!folder && other_folders.empty()) return std::nullopt;
  try {
    // Everything is captured by value, so the thread never touches `charts` and may outlive it.
    return std::thread([folder, other_folders = std::move(other_folders), clock = std::move(clock)] {
      auto now = clock();
      if (folder) {
        sweep_empty_charts(*folder, kChartExtension, now, kLeftoverAge);
        sweep_leftover_temporaries(*folder, now, kLeftoverAge);
      }
      for (const auto& other : other_folders) sweep_leftover_temporaries_below(other, now, kLeftoverAge);
    });
  } catch (const std::system_error&) {
    return std::nullopt;  // no thread: this launch goes without a sweep
  }
}

void sweep_empty_charts_at_launch(const ChartsFolder& charts, std::vector<std::string> other_folders,
                                  WallClock clock) {
  // Destroying a joinable std::thread ends the program, so the handle must be detached before it
  // goes out of scope.
  if (auto sweep = start_empty_chart_sweep(charts, std::move(clock), std::move(other_folders))) sweep->detach();
}

}  // namespace quillora_lib::files
