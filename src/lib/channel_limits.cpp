/*
 * Answers two questions about a call: which command the path names, and how many bytes its body
 * may have. The content type picks between one JSON limit shared by all commands and a per-command
 * table for raw bodies.
 */
#include "lib/channel_limits.hpp"

#include "lib/percent_text.hpp"

namespace quillora_lib {

// A prefix test, so "application/json; charset=utf-8" counts as JSON; it is case-sensitive.
bool is_json_body(std::string_view content_type) { return content_type.rfind("application/json", 0) == 0; }

std::size_t raw_body_limit(std::string_view command) {
  struct Cap {
    std::string_view command;
    std::size_t limit;
  };
  // A command left out of this table gets 0, so a new one that takes a raw body must be added
  // here.
  static constexpr Cap caps[] = {
      // whole files
      {"save_file_atomic", kMaxRawBody},
      {"save_recovery_atomic", kMaxRawBody},
      {"save_export_atomic", kMaxRawBody},
      {"save_export_in_folder", kMaxRawBody},
      {"plugin:fs|write_file", kMaxRawBody},
      {"plugin:fs|write_text_file", kMaxRawBody},
      {"plugin:fs|write", kMaxRawBody},
      // pictures and model inputs
      {"subject_find", kMaxPictureBody},
      {"ai_select_prepare", kMaxPictureBody},
      {"ai_outline", kMaxPictureBody},
      {"ai_upscale", kMaxPictureBody},
      {"ai_remove_object", kMaxPictureBody},
      {"face_run", kMaxPictureBody},
      {"ocr_read_text_crop", kMaxPictureBody},
      // builds with test hooks: the raw echo of the channel tests
      {"test_echo_raw", kMaxPictureBody},
  };
  for (const auto& cap : caps)
    if (cap.command == command) return cap.limit;
  return 0;
}

std::size_t body_limit(std::string_view command, std::string_view content_type) {
  return is_json_body(content_type) ? kMaxJsonBody : raw_body_limit(command);
}

std::optional<std::string> command_name_of(std::string_view raw_path) {
  constexpr std::string_view prefix = "/ipc/";
  if (raw_path.substr(0, prefix.size()) != prefix) return std::nullopt;
  auto name = percent_decode(raw_path.substr(prefix.size()));
  if (!name || name->empty()) return std::nullopt;
  // Checked after decoding, so an encoded slash counts: "/ipc/a%2Fb" gives nothing, while
  // "/ipc/plugin%3Afs%7Cstat" gives "plugin:fs|stat".
  for (char c : *name)
    if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
  return name;
}

}  // namespace quillora_lib
