#pragma once
// Registers `system_fonts_list` {refresh} → the installed families, and
// `system_font_bytes` {key} → a face's bytes (raw). Their failures are plain
// texts.
#include <memory>

#include "lib/dispatcher.hpp"
#include "platform/platform.hpp"
#include "system_fonts/scan.hpp"

namespace quillora_lib::system_fonts {

inline constexpr const char* kListCommand = "system_fonts_list";
inline constexpr const char* kBytesCommand = "system_font_bytes";

inline constexpr const char* kScanStopped = "the font scan stopped";
inline constexpr const char* kReadStopped = "reading the font stopped";

// Scans over the platform's font folders, in its order.
std::shared_ptr<FontScans> font_scans_of(std::shared_ptr<const platform::Platform> platform);

void register_system_fonts_commands(Dispatcher& dispatcher, std::shared_ptr<FontScans> scans);

}  // namespace quillora_lib::system_fonts
