#pragma once
// Semantic versions as releases are compared: SemVer 2.0.0 precedence, and,
// where precedence ties, build metadata so that 1.0.2+1 follows 1.0.2.
#include <optional>
#include <string>

#include "config/app_config.hpp"

namespace quillora_lib::updater {

using Version = config::SemVer;

// The version in `text`, or the reason it is not one (in `why`).
std::optional<Version> parse_version(const std::string& text, std::string* why);

// MAJOR.MINOR.PATCH[-PRE][+BUILD].
std::string version_text(const Version& v);

// Below zero when a < b, zero when equal, above zero when a > b; build
// metadata decides only where precedence is equal.
int compare_versions(const Version& a, const Version& b);

}  // namespace quillora_lib::updater
