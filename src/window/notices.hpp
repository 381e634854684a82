#pragma once
// The open-source notices shipped among the application's resources.
#include <functional>
#include <optional>
#include <string>

namespace quillora_lib::window {

inline constexpr const char* kNoticesFile = "legal/open-source-notices.txt";

// Opens a path with the desktop's default application; true when the
// request was handed over.
using PathOpener = std::function<bool(const std::string& path)>;

// True when the notices file exists and was handed to the opener; every
// problem answers false, so the page can show the notices its own way.
bool open_source_notices(const std::optional<std::string>& resource_dir, const PathOpener& open);

}  // namespace quillora_lib::window
