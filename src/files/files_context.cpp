#include "files/files_context.hpp"

#include "files/chart_paths.hpp"
#include "lib/path_text.hpp"

namespace quillora_lib::files {

FilesRoots FilesRoots::from_paths(const AppPaths& paths) {
  FilesRoots roots;
  roots.local_data = paths.local_data_dir;
  roots.documents = paths.documents_dir;
  return roots;
}

FilesRoots FilesRoots::from_environment() { return from_paths(resolve_app_paths("com.fenwarder.quillora")); }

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
