#pragma once
// The native side's own small JSON records in the records folder
// (charts-folder.json, file-access.json): read whole, written atomically.
#include <optional>
#include <string>

#include "files/atomic_write.hpp"

namespace quillora_lib::files {

// 400 paths of the longest length fit with room to spare.
inline constexpr std::size_t kMaxRecordBytes = std::size_t(4) << 20;

// The whole file, or none when it cannot be read, is not a regular file
// (links are not followed) or is larger than kMaxRecordBytes.
std::optional<std::string> read_record(const std::string& path);
// Creates the record's folder (a failure there shows in the write), then
// writes the text atomically with 3 retries.
IoResult write_record(AtomicWriter& writer, const std::string& path, const std::string& text);

// Moves the record at `from` to `to` when `to` does not exist yet: a rename,
// or across file systems a copy written exclusively and then the old one
// removed. A `from` that is not a regular file (a link, say) is left alone,
// and so is everything when `to` exists. Failures are logged.
void move_record_once(AtomicWriter& writer, const std::string& from, const std::string& to);

}  // namespace quillora_lib::files
