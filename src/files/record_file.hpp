#pragma once
// The native side's own small JSON records in the local-data folder
// (charts-folder.json, file-access.json): read whole, written atomically.
#include <optional>
#include <string>

#include "files/atomic_write.hpp"

namespace quillora_lib::files {

// The whole file, or none when it cannot be read.
std::optional<std::string> read_record(const std::string& path);
// Creates the record's folder (a failure there shows in the write), then
// writes the text atomically with 3 retries.
IoResult write_record(AtomicWriter& writer, const std::string& path, const std::string& text);

}  // namespace quillora_lib::files
