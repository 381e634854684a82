#pragma once
// Small pieces the chart-file command bodies share.
#include <string>
#include <string_view>
#include <vector>

#include "files/atomic_write.hpp"
#include "files/file_error.hpp"
#include "lib/command.hpp"
#include "lib/dialogs.hpp"

namespace quillora_lib::files {

inline CommandReply fail(const FileError& error) { return CommandReply::failure(error.to_json()); }
inline CommandReply refuse(FileErrorKindOrPolicy kind, std::string_view text) {
  return fail(FileError::policy(kind, text));
}
inline ByteSpan body_of(const CommandRequest& req) { return {req.body.data(), req.body.size()}; }

// Shows a dialog and waits for it on this (worker) thread; empty when cancelled.
std::vector<std::string> ask_dialog(DialogService& dialogs, const DialogRequest& request);

// The dialog service answers local paths; an answer with a URI scheme
// ("smb://…", "file:…") names a location that is not a local path.
bool is_local_path_answer(const std::string& answer);

// A folder the dialog may start in: absolute and without "..".
std::optional<std::string> usable_start_folder(const std::optional<std::string>& folder);

// A folder, links followed.
bool is_directory(const std::string& path);

// A header that is present, visible ASCII and exactly "1".
bool header_is_one(const CommandRequest& req, const char* name);

}  // namespace quillora_lib::files
