#pragma once
// Store download descriptors as the store hands them out (header, payload and
// signature, each base64url), for the tests that send them.
#include <sodium.h>

#include <cstring>
#include <string>

#include "lib/json.hpp"
#include "store_download/descriptor.hpp"

namespace quillora_test {

inline std::string b64url(const std::string& text) {
  std::string out(sodium_base64_ENCODED_LEN(text.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                    sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  out.resize(std::strlen(out.c_str()));
  return out;
}

inline std::string document_of(const quillora_lib::Json& payload) {
  return b64url(R"({"alg":"EdDSA"})") + "." + b64url(payload.dump()) + "." + b64url("signature");
}

// The payload of one item of `content` streamed from `endpoint`.
inline quillora_lib::Json payload(const std::string& endpoint, const std::string& content,
                                  const char* role = "native_pattern") {
  return quillora_lib::Json{{"listingId", "spring-tulips"}, {"version", 3}, {"shapeId", "square"}, {"sizeId", "large"},
                            {"role", role}, {"url", endpoint}, {"byteCount", content.size()},
                            {"sha256", quillora_lib::store_download::sha256_hex(content)},
                            {"mediaType", "application/zip"}, {"fileSchema", 1}};
}

}  // namespace quillora_test
