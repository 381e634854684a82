#pragma once
// Model files and their manifests: the compiled-in manifest texts, the one
// verified read every model file and the runtime library go through, and
// SHA-256 in the manifests' form. Used by every on-device model area.
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lib/command_error.hpp"

namespace quillora_lib::model_files {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint64_t kMiB = 1024ull * 1024ull;

// 64 lower-case hexadecimal characters.
std::string sha256_hex(const std::uint8_t* data, std::size_t size);
inline std::string sha256_hex(const Bytes& bytes) { return sha256_hex(bytes.data(), bytes.size()); }

// The whole file, or kind "unavailable": "{} is missing" when its metadata
// can't be read, "{} is larger than expected" above `cap` bytes (checked
// from the metadata before any byte is read, and again while reading, so a
// file that grows meanwhile is refused too), "{} could not be read: {}",
// "{} failed its checksum" (digest compared ignoring letter case). Messages
// name the file, never its folder. Keeps no state.
std::variant<Bytes, CommandError> read_verified(const std::string& path, std::string_view expected_sha256,
                                                std::uint64_t cap);

// The manifest of a resource folder ("subject", "ai", "face"), as compiled
// in; empty when the build has none. Builds with test hooks read
// <test folder>/<folder>/MANIFEST.json instead while a test resource folder
// is set (see test_resource_folder).
std::string manifest_text(std::string_view folder);
std::string_view compiled_manifest(std::string_view folder);

// Builds with test hooks: the folder named by QUILLORA_TEST_RESOURCES, which
// then stands in for the application's resource folder for every model and
// carries its own manifests. Release builds: always nothing.
std::optional<std::string> test_resource_folder();

// A shipped manifest that does not parse is a build defect: the process
// stops with "[quillora] resources/<folder>/MANIFEST.json is valid: <why>".
[[noreturn]] void manifest_defect(std::string_view folder, const std::string& why);

// The manifest of `folder` read by `parse`; a defect stops the process.
template <typename Manifest>
Manifest parse_shipped_manifest(std::string_view folder, Manifest (*parse)(const std::string&)) {
  try {
    return parse(manifest_text(folder));
  } catch (const std::exception& e) {
    manifest_defect(folder, e.what());
  }
}

}  // namespace quillora_lib::model_files
