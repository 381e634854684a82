#include "files/launch_sweep.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "lib/path_text.hpp"
#include "lib/utf8_text.hpp"

namespace quillora_lib::files {

namespace {
constexpr std::chrono::seconds kMinimumAge{60};
}

std::size_t sweep_empty_charts(const std::string& folder, const std::string& extension,
                               std::chrono::system_clock::time_point now,
                               std::chrono::nanoseconds min_age) {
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
    if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_size != 0) continue;
    auto modified = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    if (modified > now || now - modified < min_age) continue;
    if (::unlinkat(dir_fd, name.c_str(), 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

std::optional<std::thread> start_empty_chart_sweep(const ChartsFolder& charts, WallClock clock) {
  auto folder = charts.current();
  if (!folder) return std::nullopt;
  try {
    return std::thread([folder = *folder, clock = std::move(clock)] {
      sweep_empty_charts(folder, kChartExtension, clock(), kMinimumAge);
    });
  } catch (const std::system_error&) {
    return std::nullopt;  // no thread: this launch goes without a sweep
  }
}

void sweep_empty_charts_at_launch(const ChartsFolder& charts, WallClock clock) {
  if (auto sweep = start_empty_chart_sweep(charts, std::move(clock))) sweep->detach();
}

}  // namespace quillora_lib::files
