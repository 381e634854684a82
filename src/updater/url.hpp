#pragma once
// Addresses of the update service: absolute URLs checked by libcurl's URL
// parser, kept as their normalised text.
#include <string>

#include "updater/error.hpp"

namespace quillora_lib::updater {

struct Url {
  std::string text;    // the whole URL, normalised
  std::string scheme;  // lower case
  std::string host;    // lower case

  bool operator==(const Url&) const = default;
};

// `text` as an absolute URL; BadUrl with the parser's reason otherwise.
Result<Url> parse_url(const std::string& text);

// `location` (absolute or relative) against `base`.
Result<Url> resolve_url(const Url& base, const std::string& location);

// Percent-encodes "+", controls, blanks and bytes beyond ASCII, so a version
// such as 1.0.2+7 stays one path segment meaning the same thing.
std::string encode_version_text(const std::string& version);

}  // namespace quillora_lib::updater
