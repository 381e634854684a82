#pragma once
// The download descriptor of a store file: which listing, version, shape and
// size it belongs to, what it is, where it streams from, its exact length,
// SHA-256, media type and format version. Read from the download document the
// store issued, and checked before any folder, file or request is touched.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillora_lib::store_download {

inline constexpr std::uint64_t kMaxFileBytes = 134'217'728;  // 128 MiB
inline constexpr std::uint64_t kMaxPackBytes = 8'388'608;    // 8 MiB
inline constexpr std::string_view kStreamPath = "/api/v2/store/stream";

struct DownloadDescriptor {
  std::string listing_id;
  std::uint64_t version = 0;
  std::string shape_id;
  std::string size_id;
  std::string role;  // "native_pattern", "graphic_pack" or "pdf"
  std::string url;
  std::uint64_t byte_count = 0;
  std::string sha256;
  std::string media_type;
  std::uint64_t file_schema = 0;
};

// The descriptor in a download document: three base64url parts joined by
// ".", the middle one the descriptor's JSON. Nothing when unreadable.
std::optional<DownloadDescriptor> read_descriptor(std::string_view document);

// 1 to 64 characters: pieces of a-z and 0-9 joined by single hyphens.
bool valid_id(std::string_view id);

// Every rule of the descriptor, `url` equal to `stream_endpoint` to the character.
bool valid(const DownloadDescriptor& d, std::string_view stream_endpoint);

// Lowercase hex SHA-256 of "listingId/version/shapeId/sizeId/role/sha256".
std::string cache_key(const DownloadDescriptor& d);

// Lowercase hex SHA-256 of bytes.
std::string sha256_hex(std::string_view bytes);

// Lowercase hex of a digest.
std::string lower_hex(const unsigned char* bytes, std::size_t n);

}  // namespace quillora_lib::store_download
