#pragma once
// Putting a verified release in place of the running one: the archive (gzip
// tar, one top folder) is unpacked beside the install folder, checked, and
// swapped in by renames; the previous folder is parked beside it and put
// back when the swap fails half-way. The install never restarts the program.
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

// The file operations the swap makes, replaceable so tests can make any of
// them fail.
struct InstallSteps {
  std::function<std::error_code(const std::filesystem::path& from, const std::filesystem::path& to)> rename;
  std::function<std::error_code(const std::filesystem::path& folder)> make_folder;
  std::function<std::error_code(const std::filesystem::path& folder)> remove_all;
};
InstallSteps system_install_steps();

// ".{name}.update-new" and ".{name}.update-old" beside `target`.
std::filesystem::path sibling_path(const std::filesystem::path& target, const char* suffix);
// "{path}-{n}".
std::filesystem::path numbered_path(const std::filesystem::path& path, int n);

// The system's text of an error, with its number: "Permission denied (os error 13)".
std::string io_text(const std::error_code& ec);

// The swap with rollback: park the target, move the staged folder in; on a
// failure of the second move the parked folder goes back. The parked copy is
// kept (the running program's files are in it) until the new version starts.
std::optional<Error> swap_in_new_app(const std::filesystem::path& target, const std::filesystem::path& staged,
                                     const std::filesystem::path& parked, const InstallSteps& steps);

struct InstallRequest {
  std::filesystem::path target;   // the install folder
  std::filesystem::path program;  // the program inside it, which the new folder must hold too
  std::string_view archive;       // verified bytes
};

// The whole install; one at a time per `lock` (a second fails at once).
std::optional<Error> install_archive(const InstallRequest& request, const InstallSteps& steps, std::mutex& lock);

// At start-up, once the window is up: removes the parked copies beside
// `target` that carry the marker (an update is done once its version ran).
void remove_parked_copies(const std::filesystem::path& target);

}  // namespace quillora_lib::updater
