#pragma once
// The chart-file commands of the page: saves and recovery copies, the charts
// folder, remembered access, chart paths and renaming, and the two export
// doors. Failures are FileError {kind, message}. Every body that touches the
// disk runs on the worker pool, never on the thread that delivers the calls.
#include "files/files_context.hpp"
#include "lib/dispatcher.hpp"
#include "lib/managed_states.hpp"

namespace quillora_lib::files {

// Adds the 14 commands. `states` must hold ExportGrant and ExportFolderGrant
// by the time a command runs; both `context` and `states` outlive `dispatcher`.
void register_file_commands(Dispatcher& dispatcher, FilesContext& context, const ManagedStates& states);

// The two halves, registered by the function above.
void register_chart_file_commands(Dispatcher& dispatcher, FilesContext& context);
void register_export_commands(Dispatcher& dispatcher, FilesContext& context, const ManagedStates& states);

}  // namespace quillora_lib::files
