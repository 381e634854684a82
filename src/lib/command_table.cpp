#include "command_table.hpp"

#include "test_commands.hpp"

namespace quillora_lib {

const std::vector<std::string>& application_commands() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n = {
        // application shell
        "platform_info",
        // opened files, quit guard, notices
        "take_pending_open_files", "quit_ack", "quit_reply", "open_source_notices",
        // chart files
        "canonical_chart_path", "pick_charts_folder", "charts_folder_info", "rename_chart",
        "remember_file_access", "forget_file_access", "save_file_atomic", "save_recovery_atomic",
        "pick_export_path", "save_export_atomic", "pick_export_folder", "save_export_in_folder",
        "export_folder_existing", "release_export_folder",
        // which running instances are alive
        "hold_instance_alive", "instance_alive",
        // the maker's web API
        "api_request",
        // on-device image models
        "subject_find", "subject_cancel", "subject_release", "face_run", "face_release", "ai_select_prepare", "ai_select_mask", "ai_outline", "ai_upscale", "ai_remove_object",
        "ai_cancel", "ai_release",
        // on-device text recognition
        "ocr_read_text_crop", "ocr_release",
        // installed fonts and the web fonts relay
        "system_fonts_list", "system_font_bytes", "fonts_api_get",
        // voice: the in-page recognizer's model
        "voice_model_read",
        // speech synthesis
        "speech_voices", "speech_speak", "speech_stop",
        // listen sessions
        "listen_available", "listen_start", "listen_stop", "listen_open_settings",
        // store downloads
        "store_asset_download", "store_asset_cached", "store_asset_promote", "store_asset_discard",
        "store_asset_cancel",
    };
    // Builds with test hooks add the test-only commands; release builds have none.
    for (const auto& t : test_command_names()) n.push_back(t);
    return n;
  }();
  return names;
}

const std::vector<std::string>& granted_plugin_operations() {
  static const std::vector<std::string> ops = {
      // application information
      "plugin:app|name", "plugin:app|version", "plugin:app|identifier", "plugin:app|shell_version",
      "plugin:app|bundle_type", "plugin:app|supports_multiple_windows", "plugin:app|register_listener",
      "plugin:app|remove_listener",
      // events
      "plugin:event|emit", "plugin:event|emit_to", "plugin:event|listen", "plugin:event|unlisten",
      // windows
      "plugin:window|set_title", "plugin:window|set_fullscreen", "plugin:window|is_fullscreen",
      "plugin:window|set_background_color", "plugin:window|destroy",
      // web view
      "plugin:webview|print",
      // No native menus: on Linux the interface draws its own menu bar.
      // paths
      "plugin:path|resolve_directory", "plugin:path|resolve", "plugin:path|normalize", "plugin:path|join",
      "plugin:path|dirname", "plugin:path|extname", "plugin:path|basename", "plugin:path|is_absolute",
      // file system
      "plugin:fs|copy_file", "plugin:fs|create", "plugin:fs|exists", "plugin:fs|open", "plugin:fs|read",
      "plugin:fs|write", "plugin:fs|seek", "plugin:fs|fstat", "plugin:fs|ftruncate", "plugin:fs|mkdir",
      "plugin:fs|read_dir", "plugin:fs|read_file", "plugin:fs|read_text_file", "plugin:fs|read_text_file_lines",
      "plugin:fs|read_text_file_lines_next", "plugin:fs|remove", "plugin:fs|rename", "plugin:fs|stat",
      "plugin:fs|lstat", "plugin:fs|truncate", "plugin:fs|watch", "plugin:fs|unwatch", "plugin:fs|write_file",
      "plugin:fs|write_text_file",
      // dialogs: open and save only
      "plugin:dialog|open", "plugin:dialog|save",
      // opener
      "plugin:opener|open_url", "plugin:opener|reveal_item_in_dir",
      // deep links
      "plugin:deep-link|get_current",
      // process: restart only (quitting goes through the quit guard)
      "plugin:process|restart",
      // updates
      "plugin:updater|check", "plugin:updater|download", "plugin:updater|install",
      "plugin:updater|download_and_install",
      // resources handed to the page
      "plugin:resources|close",
  };
  return ops;
}

bool is_file_system_operation(const std::string& name) { return name.rfind("plugin:fs|", 0) == 0; }

}  // namespace quillora_lib
