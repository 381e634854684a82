#pragma once
// Error texts of the file-system operations: the operating system's message
// with "(os error N)" appended, as the page's error mapping expects.
#include <string>

namespace quillora_lib::plugins {

std::string os_error_text(int err);
std::string os_error_text(int err, const std::string& context);

// The refusal of a path outside the page's file scope.
std::string forbidden_path_text(const std::string& path);

}  // namespace quillora_lib::plugins
