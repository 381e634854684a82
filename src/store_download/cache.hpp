#pragma once
// The store asset cache: flat files named by their cache key in
// "store-assets-v2" under the local-data folder, at most one ".partial"
// download file beside them, swept before each download to 512 MiB and
// 4,096 files, and read back only after their length and SHA-256 check out.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lib/command.hpp"
#include "store_download/descriptor.hpp"

namespace quillora_lib::store_download {

inline constexpr std::uint64_t kCacheBytes = 536'870'912;  // 512 MiB
inline constexpr std::size_t kKeptFiles = 4095;
inline constexpr std::string_view kCacheFolder = "store-assets-v2";
inline constexpr std::string_view kPartialSuffix = ".partial";

// "store_download:" and a reason word.
std::string failure(std::string_view reason);

// One cached file as the sweep sees it.
struct CacheEntry {
  std::string path;
  std::uint64_t size = 0;
  std::optional<std::int64_t> mtime;  // seconds; none when the system gives none
};

// Which entries go, in order: undated then oldest first, while the cache and
// the incoming file would pass 512 MiB or more than 4,095 files remain.
// `fits` is false when the cache stays too large after them all.
struct Eviction {
  std::vector<std::string> paths;
  bool fits = true;
};
Eviction plan_eviction(std::vector<CacheEntry> entries, std::uint64_t incoming);

// Deletes leftover download files and evicts; nothing or the error text.
std::optional<std::string> prepare_cache(const std::string& cache_dir, std::uint64_t incoming);

// The file's bytes when its size, length and SHA-256 are the descriptor's.
std::variant<Bytes, std::string> read_checked(const std::string& path, const DownloadDescriptor& d);

// The cached bytes; null (nothing) when there is no cached file.
std::variant<std::optional<Bytes>, std::string> read_cached(const std::string& cache_dir, const DownloadDescriptor& d);

// Checks the download file and renames it over the cached one in one step,
// keeping its modification time; the folder is synced so a promotion
// reported done survives a power loss. A failure deletes the download file.
std::optional<std::string> promote(const std::string& cache_dir, const DownloadDescriptor& d);

// Deletes the download file, if any.
void discard(const std::string& cache_dir, const DownloadDescriptor& d);

// Flushes a folder's entries (a rename in it) to the storage device.
bool sync_folder(const std::string& dir);

}  // namespace quillora_lib::store_download
