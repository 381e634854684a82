#pragma once
// Putting a verified release in place of the running one: the archive (gzip
// tar, one top folder) is unpacked beside the install folder, checked, and
// exchanged with the install folder in one atomic step, so the install
// folder always holds a whole program, old or new. The previous folder is
// parked beside it until the new version has started. The install never
// restarts the program.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "updater/error.hpp"

namespace quillora_lib::updater {

// Every release archive carries this file at its top; only a folder holding
// it is ever swapped (never ~/.local/bin, /usr/bin or a build folder).
inline constexpr const char* kInstallMarker = ".quillora-install";

// What one archive may unpack to: this much, and never more than this many
// times its own size.
inline constexpr std::uint64_t kMaxUnpackedBytes = 1ull << 30;
inline constexpr std::uint64_t kMaxUnpackRatio = 100;

// The file operations the install makes, replaceable so tests can make any
// of them fail or stop the process between them.
struct InstallSteps {
  std::function<std::error_code(const std::filesystem::path& from, const std::filesystem::path& to)> rename;
  // Swaps two folders' names in one step (renameat2 with RENAME_EXCHANGE).
  std::function<std::error_code(const std::filesystem::path& a, const std::filesystem::path& b)> exchange;
  std::function<std::error_code(const std::filesystem::path& folder)> make_folder;
  std::function<std::error_code(const std::filesystem::path& folder)> remove_all;
  // Told each step as it is done ("staged", "file", "unpacked", "exchanged",
  // "parked"); does nothing unless a test sets it.
  std::function<void(std::string_view step)> reached;
};
InstallSteps system_install_steps();

// ".{name}.update-new" and ".{name}.update-old" beside `target`.
std::filesystem::path sibling_path(const std::filesystem::path& target, const char* suffix);
// "{path}-{n}".
std::filesystem::path numbered_path(const std::filesystem::path& path, int n);

// The system's text of an error, with its number: "Permission denied (os error 13)".
std::string io_text(const std::error_code& ec);

// The swap: the staged folder and the install folder exchange names in one
// step, then the previous folder (now at the staged name) moves to the
// parked name. A leftover parked folder that cannot be deleted is avoided.
std::optional<Error> swap_in_new_app(const std::filesystem::path& target, const std::filesystem::path& staged,
                                     const std::filesystem::path& parked, const InstallSteps& steps);

struct InstallRequest {
  std::filesystem::path target;   // the install folder
  std::filesystem::path program;  // the program inside it, which the new folder must hold too
  std::string_view archive;       // verified bytes
  // The running program, whose kind (ELF class, byte order, machine) the new program must share.
  std::filesystem::path running_program = "/proc/self/exe";
  std::uint64_t max_unpacked = kMaxUnpackedBytes;
};

// The whole install; one at a time per `lock` (a second fails at once).
std::optional<Error> install_archive(const InstallRequest& request, const InstallSteps& steps, std::mutex& lock);

// At start-up, once the window is up. While the install folder holds a
// whole program (its marker and `program`, a path inside it), the parked
// copies that carry the marker and a staged folder left by a cut install
// are removed; while it does not, a parked or staged copy that does is put
// back and nothing is removed.
void settle_install_folder(const std::filesystem::path& target, const std::filesystem::path& program,
                           const InstallSteps& steps = system_install_steps());

}  // namespace quillora_lib::updater
