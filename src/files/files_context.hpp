#pragma once
// Everything the chart-file commands share: the folders they work in, the one
// atomic writer of the process, the records, and the shell's services.
#include <optional>
#include <string>

#include "files/atomic_write.hpp"
#include "files/charts_folder.hpp"
#include "files/file_access.hpp"
#include "lib/scope_check.hpp"
#include "lib/app_paths.hpp"
#include "lib/dialogs.hpp"
#include "lib/file_scope.hpp"

namespace quillora_lib::files {

struct FilesRoots {
  // $XDG_DATA_HOME/com.fenwarder.quillora: recovery/ (and, formerly, the records).
  std::optional<std::string> local_data;
  // The user's Documents folder, which holds the default charts folder.
  std::optional<std::string> documents;
  // $XDG_STATE_HOME/com.fenwarder.quillora: charts-folder.json and
  // file-access.json, out of every page scope.
  std::optional<std::string> records;
  // The folders a charts folder must keep clear of.
  OwnFolders own;

  // The application's folders, as the capability's scopes also see them.
  static FilesRoots from_paths(const AppPaths& paths);
  // The same, read from XDG_DATA_HOME, XDG_CONFIG_HOME/user-dirs.dirs and HOME.
  static FilesRoots from_environment();
};

class FilesContext {
 public:
  // `scope` and `scope_check` may be null when the page has no file-system scope.
  FilesContext(FilesRoots roots, DialogService& dialogs, FileScope* scope, const ScopeCheck* scope_check,
               WriteSeam seam = WriteSeam::real());

  bool chart_path_allowed(const std::string& path) const;
  // The resolved place of an admitted chart path (see allowed_chart_target).
  std::optional<std::string> chart_target(const std::string& path) const;
  // Start-up, once: records still in the local-data folder move to the
  // records folder (a record already there wins; nothing is overwritten).
  void move_records_from_local_data();
  std::optional<std::string> recovery_folder() const;

  const FilesRoots roots;
  AtomicWriter writer;
  ChartsFolder charts;
  RememberedAccess access;
  DialogService& dialogs;
  FileScope* const scope;
  const ScopeCheck* const scope_check;
};

}  // namespace quillora_lib::files
