#pragma once
// How the operating system's error numbers map to the four classes the file
// commands report. Linux numbers; another platform supplies its own table.
#include <cstdint>

namespace quillora_lib::platform {

enum class IoErrorClass : std::uint8_t { DiskFull = 0, LocationGone = 1, NoPermission = 2, Other = 3 };

// `os_error` is an errno value; 0 means an error of our own without a number.
IoErrorClass classify_io_error(int os_error);

}  // namespace quillora_lib::platform
