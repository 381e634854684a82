#pragma once
// The bytes of one installed face as a standalone font file: the whole file
// for a single font, or the face cut out of a TrueType collection.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "lib/command.hpp"
#include "system_fonts/scan.hpp"

namespace quillora_lib::system_fonts {

inline constexpr std::uint64_t kMaxReadFile = 48ull * 1024 * 1024;

inline constexpr std::string_view kNotAKey = "not a font key";
inline constexpr std::string_view kNoLongerHere = "that font is no longer on this computer";
inline constexpr std::string_view kCannotRead = "the font file can't be read";
inline constexpr std::string_view kTooLarge = "the font file is too large";
inline constexpr std::string_view kBadCollection = "the font collection can't be read";

// Exactly 24 characters of "0"–"9" and "a"–"f".
bool is_face_key(std::string_view key);

// The face's bytes, or one of the texts above. A file that is no longer the
// one the key was made from (other size or modification time) is no longer
// on this computer.
std::variant<Bytes, std::string> read_face(const FaceLocation& face);

// Face `index` of a collection as a file of its own, with every table
// 4-byte aligned; nothing when the collection is damaged.
std::optional<Bytes> extract_collection_face(std::span<const std::uint8_t> data, std::uint32_t index);

}  // namespace quillora_lib::system_fonts
