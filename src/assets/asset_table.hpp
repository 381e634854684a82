#pragma once
// The web interface compiled into the program: each built file as one brotli
// stream, looked up by the path the page asks for and decompressed on every
// request. Nothing is unpacked to disk and no decompressed copy is kept.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillora_lib::assets {

using Bytes = std::vector<std::uint8_t>;

struct AssetEntry {
  std::string_view key;  // absolute path, e.g. "/index.html"
  const std::uint8_t* data;
  std::size_t size;  // compressed size
};

struct PageHashes {
  std::string_view page;
  std::span<const std::string_view> hashes;
};

// Decompresses one brotli stream in 4,096-byte steps into a buffer whose first
// capacity is the compressed size; nothing when the stream is damaged.
std::optional<Bytes> brotli_decompress(const std::uint8_t* data, std::size_t size);

class AssetTable {
 public:
  // `entries` must be sorted by key (the packer writes them so).
  AssetTable(std::span<const AssetEntry> entries, std::span<const std::string_view> global_hashes,
             std::span<const PageHashes> pages);

  // The decompressed bytes of one key, or nothing when absent or damaged.
  std::optional<Bytes> get(std::string_view key) const;

  struct Served {
    std::string key;
    Bytes bytes;
  };
  // Serves a request path: the path, then path + ".html", then
  // path + "/index.html", finally "/index.html"; a damaged entry counts as absent.
  std::optional<Served> serve(std::string_view request_path) const;

  // Every entry with its stored (compressed) bytes, in table order.
  std::span<const AssetEntry> entries() const { return entries_; }

  // The shell's global script hashes plus the page's own inline-script hashes.
  std::vector<std::string> hashes_for(std::string_view page) const;

 private:
  const AssetEntry* find(std::string_view key) const;
  std::span<const AssetEntry> entries_;
  std::span<const std::string_view> global_hashes_;
  std::span<const PageHashes> pages_;
};

// Content type by the file's extension; module workers and WebAssembly get the
// types the web view requires ("text/javascript", "application/wasm").
std::string_view content_type(std::string_view path);

bool is_html(std::string_view path);

}  // namespace quillora_lib::assets
