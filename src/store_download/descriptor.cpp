/*
 * Turns a download document into a descriptor, checks it and derives the name its file has in the
 * cache. Reading only proves that the fields exist with the right types; limits, id shapes and the
 * pairing of role and media type are a second step, which the caller must run before using the
 * result.
 */
#include "store_download/descriptor.hpp"

#include <sodium.h>

#include <vector>

#include "lib/json.hpp"

namespace quillora_lib::store_download {

namespace {

bool is_lower_hex(std::string_view s) {
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::optional<std::string> base64url(std::string_view part) {
  // Four characters carry three bytes: a part of 8 needs 6 and gets 9 here. The extra three cover
  // the rounding down and keep the buffer from being empty.
  std::vector<unsigned char> out(part.size() * 3 / 4 + 3);
  std::size_t length = 0;
  // With no end pointer given, libsodium fails on a character it cannot decode instead of stopping
  // there and returning the bytes before it.
  if (sodium_base642bin(out.data(), out.size(), part.data(), part.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0)
    return std::nullopt;
  return std::string(reinterpret_cast<const char*>(out.data()), length);
}

bool text(const Json& o, const char* key, std::string& out) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

// Takes only what the parser stored as an unsigned integer, so -1, 1.5 and a quoted "3" all make
// the descriptor unreadable. On failure the output keeps its old value.
bool number(const Json& o, const char* key, std::uint64_t& out) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_number_unsigned()) return false;
  out = it->get<std::uint64_t>();
  return true;
}

}  // namespace

std::optional<DownloadDescriptor> read_descriptor(std::string_view document) {
  const auto first = document.find('.');
  if (first == std::string_view::npos) return std::nullopt;
  const auto second = document.find('.', first + 1);
  // Exactly two dots are required: "a.b.c" goes on, while "a.b" and "a.b.c.d" are unreadable.
  if (second == std::string_view::npos || document.find('.', second + 1) != std::string_view::npos)
    return std::nullopt;
  auto payload = base64url(document.substr(first + 1, second - first - 1));
  if (!payload) return std::nullopt;
  // Parsed without exceptions and to a bounded depth by nlohmann's own
  // limits on malformed input; anything but an object is unreadable.
  Json o = Json::parse(*payload, nullptr, false);
  if (o.is_discarded() || !o.is_object()) return std::nullopt;
  DownloadDescriptor d;
  if (!text(o, "listingId", d.listing_id) || !number(o, "version", d.version) || !text(o, "shapeId", d.shape_id) ||
      !text(o, "sizeId", d.size_id) || !text(o, "role", d.role) || !text(o, "url", d.url) ||
      !number(o, "byteCount", d.byte_count) || !text(o, "sha256", d.sha256) ||
      !text(o, "mediaType", d.media_type) || !number(o, "fileSchema", d.file_schema))
    return std::nullopt;
  return d;
}

bool valid_id(std::string_view id) {
  if (id.empty() || id.size() > 64 || id.front() == '-' || id.back() == '-') return false;
  char previous = 0;
  for (char c : id) {
    const bool piece = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    // A hyphen must follow a letter or digit, so "a-b" passes and "a--b" fails at the second
    // hyphen. Hyphens at either end were refused above.
    if (!piece && !(c == '-' && previous != '-')) return false;
    previous = c;
  }
  return true;
}

bool valid(const DownloadDescriptor& d, std::string_view stream_endpoint) {
  if (!valid_id(d.listing_id) || !valid_id(d.shape_id) || !valid_id(d.size_id)) return false;
  if (d.version == 0 || d.file_schema == 0 || d.url != stream_endpoint) return false;
  if (d.byte_count < 1 || d.byte_count > kMaxFileBytes) return false;
  if (d.sha256.size() != 64 || !is_lower_hex(d.sha256)) return false;
  // The role decides the one media type allowed, and an unknown role falls through to the refusal
  // at the end.
  if (d.role == "native_pattern") return d.media_type == "application/zip";
  if (d.role == "pdf") return d.media_type == "application/pdf";
  // A pack has the fixed word "pack" for both shape and size, and a limit of 8 MiB in place of the
  // general 128 MiB.
  if (d.role == "graphic_pack")
    return d.media_type == "application/json" && d.shape_id == "pack" && d.size_id == "pack" &&
           d.byte_count <= kMaxPackBytes && d.file_schema == 1;
  return false;
}

std::string lower_hex(const unsigned char* bytes, std::size_t n) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    // High half first, so the byte 0x2f becomes "2f".
    out.push_back(kHex[bytes[i] >> 4]);
    out.push_back(kHex[bytes[i] & 0xf]);
  }
  return out;
}

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return lower_hex(digest, sizeof digest);
}

// In a valid descriptor none of the joined parts contains a slash, so two different descriptors
// cannot give the same joined text. The hex result also fits as a plain file name.
std::string cache_key(const DownloadDescriptor& d) {
  return sha256_hex(d.listing_id + "/" + std::to_string(d.version) + "/" + d.shape_id + "/" + d.size_id + "/" +
                    d.role + "/" + d.sha256);
}

}  // namespace quillora_lib::store_download
