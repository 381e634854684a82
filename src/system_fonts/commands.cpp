/*
 * Connects two font commands to one shared FontScans. Listing answers the families of the current
 * scan, while reading looks a key up in that scan and hands the face's location to read_face.
 * Whatever is thrown while scanning or reading becomes a fixed failure text for the caller.
 */
#include "system_fonts/commands.hpp"

#include "system_fonts/font_bytes.hpp"

namespace quillora_lib::system_fonts {

// The lambda holds its own reference to the platform, so the platform lives at least as long as
// the scans that ask it for folders.
std::shared_ptr<FontScans> font_scans_of(std::shared_ptr<const platform::Platform> platform) {
  return std::make_shared<FontScans>([platform] { return platform->system_font_dirs(); });
}

void register_system_fonts_commands(Dispatcher& dispatcher, std::shared_ptr<FontScans> scans) {
  dispatcher.add(kListCommand, CommandMode::Async, [scans](const CommandRequest& req) {
    const bool refresh = arg_bool(req, "refresh");
    try {
      return CommandReply::value(families_json(scans->current_scan(refresh)->families));
    } catch (...) {
      return CommandReply::failure(Json(kScanStopped));
    }
  });
  dispatcher.add(kBytesCommand, CommandMode::Async, [scans](const CommandRequest& req) {
    const std::string key = arg_string(req, "key");
    // A malformed key never starts a scan.
    if (!is_face_key(key)) return CommandReply::failure(Json(std::string(kNotAKey)));
    try {
      // Our own reference: a refresh meanwhile does not disturb this read.
      std::shared_ptr<const Scan> scan = scans->current_scan(false);
      auto found = scan->faces.find(key);
      if (found == scan->faces.end()) return CommandReply::failure(Json(std::string(kNoLongerHere)));
      auto bytes = read_face(found->second);
      // read_face answers either bytes or a text that already explains the refusal, so the text
      // goes out unchanged.
      if (auto* text = std::get_if<std::string>(&bytes)) return CommandReply::failure(Json(*text));
      return CommandReply::raw(std::move(std::get<Bytes>(bytes)));
    } catch (...) {
      return CommandReply::failure(Json(kReadStopped));
    }
  });
}

}  // namespace quillora_lib::system_fonts
