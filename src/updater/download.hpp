#pragma once
// Fetching a release archive into memory with progress, accepted only once
// its signature verifies. Nothing is written to disk.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "updater/error.hpp"
#include "updater/updater.hpp"

namespace quillora_lib::updater {

// Called for each piece of the archive with its length and the declared
// length of the whole (when the answer gave a readable one).
using PieceCallback = std::function<void(std::size_t piece, std::optional<std::uint64_t> declared)>;

// The archive of `update`, its signature verified against the configured
// key; HttpClient, DownloadFailed ("Download request failed with status:
// 404 Not Found") or the signature check's error otherwise.
Result<std::string> fetch_archive(const Update& update, const PieceCallback& on_piece,
                                  const std::function<void()>& on_finish);

}  // namespace quillora_lib::updater
