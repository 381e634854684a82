#pragma once
// The relay's answer frame: a little-endian length, a small JSON head
// {status, etag, retryAfter}, then the body unchanged. Caching headers are
// cleaned before they reach the head.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/command.hpp"

namespace quillora_lib::fonts {

inline constexpr std::size_t kMaxHeaderText = 200;

// The value when it is visible ASCII and tabs only, cut to 200 characters.
std::optional<std::string> clean_header_text(std::string_view value);

// True when an entity tag from the page may go into the "if-none-match"
// header as it is: the form the relay hands tags out in.
bool entity_tag_acceptable(std::string_view value);

// "retry-after" as whole seconds (an optional "+", then digits); an HTTP date
// or a number past 64 bits is nothing.
std::optional<std::uint64_t> retry_after_seconds(std::string_view value);

Bytes frame(long status, const std::optional<std::string>& etag, std::optional<std::uint64_t> retry_after,
            std::string_view body);

}  // namespace quillora_lib::fonts
