/*
 * Finds web files in a sorted table of brotli streams, unpacks them on request and names their
 * content type. serve turns a request path into candidate keys and tries them in order through
 * get, which searches the table and passes the stored bytes to brotli_decompress. A missing key
 * and a damaged stream both come back as nothing, so serve simply moves on. The table only views
 * the arrays it is given, which must outlive it.
 */
#include "assets/asset_table.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

namespace quillora_lib::assets {

namespace {
constexpr std::size_t kChunk = 4096;

// The last dot counts only when it belongs to the file name: "/a/B.PNG" gives "png", while
// "/v1.2/readme" gives an empty string because its dot comes before the last slash.
std::string lower_extension(std::string_view path) {
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  std::string ext(path.substr(dot + 1));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}
}  // namespace

std::optional<Bytes> brotli_decompress(const std::uint8_t* data, std::size_t size) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return std::nullopt;
  Bytes out;
  out.reserve(size);
  std::array<std::uint8_t, kChunk> window;
  std::size_t offset = 0;
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT;
  while (true) {
    // A stream of 10,000 bytes is fed in as 4,096, 4,096 and 1,808 bytes.
    std::size_t chunk = std::min(kChunk, size - offset);
    const std::uint8_t* next_in = data + offset;
    std::size_t avail_in = chunk;
    // One input chunk can unpack to more than a window holds, so the decoder is called again with
    // an emptied window while it asks for room; next_in and avail_in carry over between these
    // calls.
    do {
      std::uint8_t* next_out = window.data();
      std::size_t avail_out = window.size();
      result = BrotliDecoderDecompressStream(state, &avail_in, &next_in, &avail_out, &next_out, nullptr);
      out.insert(out.end(), window.data(), next_out);
    } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
    // Counts only the bytes the decoder consumed. If the stream ends before the data does, offset
    // stays below size and the check after the loop rejects the entry.
    offset += chunk - avail_in;
    if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) break;
    if (offset >= size) break;  // the stream wants more than there is
  }
  BrotliDecoderDestroyInstance(state);
  // Trailing bytes after the end of the stream also mean a damaged entry.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || offset != size) return std::nullopt;
  return out;
}

AssetTable::AssetTable(std::span<const AssetEntry> entries,
                       std::span<const std::string_view> global_hashes,
                       std::span<const PageHashes> pages)
    : entries_(entries), global_hashes_(global_hashes), pages_(pages) {}

const AssetEntry* AssetTable::find(std::string_view key) const {
  // lower_bound gives the first key not less than the wanted one, so equality is still checked
  // below. In an unsorted table this search could miss keys that are present.
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const AssetEntry& e, std::string_view k) { return e.key < k; });
  if (it == entries_.end() || it->key != key) return nullptr;
  return &*it;
}

std::optional<Bytes> AssetTable::get(std::string_view key) const {
  const AssetEntry* e = find(key);
  if (!e) return std::nullopt;
  return brotli_decompress(e->data, e->size);
}

std::optional<AssetTable::Served> AssetTable::serve(std::string_view request_path) const {
  std::string path(request_path);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path == "/") path.clear();
  if (path.empty() || path[0] != '/') path.insert(path.begin(), '/');
  // "/editor/" arrives here as "/editor" and tries "/editor", "/editor.html", "/editor/index.html"
  // and "/index.html". For the root, the slash is dropped first so that the third key does not
  // become "//index.html".
  const std::string candidates[] = {path, path + ".html",
                                    (path == "/" ? std::string() : path) + "/index.html",
                                    "/index.html"};
  for (const auto& key : candidates) {
    // The key returned is the one that matched, which can differ from the requested path, as when
    // "/index.html" answers an unknown route.
    if (auto bytes = get(key)) return Served{key, std::move(*bytes)};
  }
  return std::nullopt;
}

std::vector<std::string> AssetTable::hashes_for(std::string_view page) const {
  std::vector<std::string> out(global_hashes_.begin(), global_hashes_.end());
  for (const auto& p : pages_)
    if (p.page == page) out.insert(out.end(), p.hashes.begin(), p.hashes.end());
  return out;
}

std::string_view content_type(std::string_view path) {
  static const std::pair<std::string_view, std::string_view> kTypes[] = {
      {"html", "text/html"},
      {"htm", "text/html"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"cjs", "text/javascript"},
      {"css", "text/css"},
      {"json", "application/json"},
      {"map", "application/json"},
      {"wasm", "application/wasm"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"avif", "image/avif"},
      {"ico", "image/x-icon"},
      {"bmp", "image/bmp"},
      {"ttf", "font/ttf"},
      {"otf", "font/otf"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"txt", "text/plain"},
      {"pdf", "application/pdf"},
      {"icc", "application/vnd.iccprofile"},
      {"xml", "application/xml"},
      {"mp3", "audio/mpeg"},
      {"wav", "audio/wav"},
  };
  // The extension comes back in lower case and without its dot, so new entries in kTypes must be
  // written that way to match.
  std::string ext = lower_extension(path);
  for (const auto& [e, type] : kTypes)
    if (ext == e) return type;
  return "application/octet-stream";
}

bool is_html(std::string_view path) { return content_type(path) == "text/html"; }

}  // namespace quillora_lib::assets
