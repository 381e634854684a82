#include "files/files_context.hpp"

#include <cstdlib>
#include <fstream>

#include "files/chart_paths.hpp"
#include "files/path_text.hpp"

namespace quillora_lib::files {

namespace {

std::optional<std::string> env_path(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !is_absolute(value)) return std::nullopt;
  return std::string(value);
}

// XDG_DOCUMENTS_DIR from user-dirs.dirs, read the way xdg-user-dir reads it
// ("$HOME/…" or an absolute path), without running anything.
std::optional<std::string> documents_from_user_dirs(const std::string& home) {
  auto config = env_path("XDG_CONFIG_HOME");
  std::ifstream in(join_path(config ? *config : join_path(home, ".config"), "user-dirs.dirs"));
  std::string line;
  const std::string key = "XDG_DOCUMENTS_DIR=\"";
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) != 0) continue;
    std::size_t end = line.find('"', key.size());
    if (end == std::string::npos) return std::nullopt;
    std::string value = line.substr(key.size(), end - key.size());
    if (value == "$HOME") return home;
    if (value.rfind("$HOME/", 0) == 0) return join_path(home, value.substr(6));
    if (is_absolute(value)) return value;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

FilesRoots FilesRoots::from_environment() {
  FilesRoots roots;
  auto home = env_path("HOME");
  auto data = env_path("XDG_DATA_HOME");
  if (!data && home) data = join_path(*home, ".local/share");
  if (data) roots.local_data = join_path(*data, "com.fenwarder.quillora");
  if (home) {
    roots.documents = documents_from_user_dirs(*home);
    if (!roots.documents) roots.documents = join_path(*home, "Documents");
  }
  return roots;
}

FilesContext::FilesContext(FilesRoots roots_in, DialogService& dialogs_in, FileScope* scope_in,
                           const ScopeCheck* scope_check_in, WriteSeam seam)
    : roots(std::move(roots_in)),
      writer(std::move(seam)),
      charts(roots.local_data, roots.documents, writer),
      access(roots.local_data, writer),
      dialogs(dialogs_in),
      scope(scope_in),
      scope_check(scope_check_in) {}

bool FilesContext::chart_path_allowed(const std::string& path) const {
  return files::chart_path_allowed(path, scope_check, charts);
}

std::optional<std::string> FilesContext::recovery_folder() const {
  if (!roots.local_data) return std::nullopt;
  return join_path(*roots.local_data, "recovery");
}

}  // namespace quillora_lib::files
