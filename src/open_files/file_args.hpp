#pragma once
// Turning what a launch, a second launch or the desktop hands over into a
// list of existing files. Pure apart from looking at the file system.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillora_lib::open_files {

// A scheme of two or more characters before the first colon; a single letter
// (a drive letter) does not count.
bool looks_like_url(std::string_view text);

// "file://" URLs (any letter case) with an empty or "localhost" host, turned
// into a local path with percent-escapes decoded. Nothing for anything else.
std::optional<std::string> file_url_to_path(std::string_view text);

// Arguments of a launch (program first) to the existing regular files they
// name, in order, without duplicates. Options and links are skipped. Relative
// names are joined to `working_folder` when one is given (a second launch's;
// when it is empty or no longer a folder, relative names are dropped), and
// without one to the process's own current folder, so the page always gets
// absolute paths.
std::vector<std::string> arguments_to_files(const std::vector<std::string>& argv,
                                            const std::optional<std::string>& working_folder);

// URLs of an open request of the desktop: only file URLs of existing regular
// files are kept. No duplicate check.
std::vector<std::string> urls_to_files(const std::vector<std::string>& urls);

// Trims white space (ASCII and the Unicode spaces) from both ends.
std::string_view trim_space(std::string_view text);

}  // namespace quillora_lib::open_files
