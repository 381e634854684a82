/*
 * Builds the state the chart-file commands share from the application's folders. FilesRoots says
 * where things lie; FilesContext creates the writer, the charts folder and the remembered access
 * from it, and passes the scope check and charts folder on to the path checks.
 */
#include "files/files_context.hpp"

#include "files/chart_paths.hpp"
#include "files/record_file.hpp"
#include "lib/path_text.hpp"

namespace quillora_lib::files {

FilesRoots FilesRoots::from_paths(const AppPaths& paths) {
  FilesRoots roots;
  roots.local_data = paths.local_data_dir;
  roots.documents = paths.documents_dir;
  // An empty path is left as no value, which is what the later checks for a missing folder test.
  if (!paths.records_dir.empty()) roots.records = paths.records_dir;
  if (!paths.home_dir.empty()) roots.own.home = paths.home_dir;
  roots.own.program = {paths.config_dir, paths.local_data_dir, paths.records_dir};
  return roots;
}

FilesRoots FilesRoots::from_environment() { return from_paths(resolve_app_paths("com.fenwarder.quillora")); }

// Members are initialized in declaration order: roots and writer must stay declared before charts
// and access, which are built from them.
FilesContext::FilesContext(FilesRoots roots_in, DialogService& dialogs_in, FileScope* scope_in,
                           const ScopeCheck* scope_check_in, WriteSeam seam)
    : roots(std::move(roots_in)),
      writer(std::move(seam)),
      charts(roots.records, roots.documents, writer, roots.own),
      access(roots.records, writer),
      dialogs(dialogs_in),
      scope(scope_in),
      scope_check(scope_check_in) {}

bool FilesContext::chart_path_allowed(const std::string& path) const {
  return files::chart_path_allowed(path, scope_check, charts);
}

std::optional<std::string> FilesContext::chart_target(const std::string& path) const {
  return files::allowed_chart_target(path, scope_check, charts);
}

void FilesContext::move_records_from_local_data() {
  // Both folders must be known, as each record needs a source and a destination.
  if (!roots.local_data || !roots.records) return;
  for (const char* name : {kChartsFolderRecord, kFileAccessRecord})
    move_record_once(writer, join_path(*roots.local_data, name), join_path(*roots.records, name));
}

std::optional<std::string> FilesContext::recovery_folder() const {
  if (!roots.local_data) return std::nullopt;
  return join_path(*roots.local_data, "recovery");
}

}  // namespace quillora_lib::files
