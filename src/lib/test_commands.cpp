#include "test_commands.hpp"

namespace quillora_lib {

#ifdef QUILLORA_TEST_HOOKS

const std::vector<std::string>& test_command_names() {
  static const std::vector<std::string> names = {"test_done", "test_window", "test_resize_window"};
  return names;
}

void register_test_commands(Dispatcher& dispatcher, TestHost& host) {
  dispatcher.add("test_done", CommandMode::Sync, [&host](const CommandRequest& r) {
    auto passed = arg_u32(r, "passed");
    auto failed = arg_u32(r, "failed");
    std::vector<std::string> lines;
    if (r.args.contains("lines") && !r.args.at("lines").is_null()) lines = arg_string_list(r, "lines");
    host.finish(passed, failed, lines);
    return CommandReply::value();
  });
  // Window work has to happen on the main thread, where sync commands run.
  dispatcher.add("test_window", CommandMode::Sync, [&host](const CommandRequest&) {
    WindowState s = host.main_window();
    return CommandReply::value(
        Json{{"label", s.label}, {"title", s.title}, {"width", s.width}, {"height", s.height}, {"x", s.x}, {"y", s.y}});
  });
  dispatcher.add("test_resize_window", CommandMode::Sync, [&host](const CommandRequest& r) {
    host.resize_main_window(static_cast<int>(arg_u32(r, "width")), static_cast<int>(arg_u32(r, "height")));
    return CommandReply::value();
  });
}

#else

const std::vector<std::string>& test_command_names() {
  static const std::vector<std::string> none;
  return none;
}

void register_test_commands(Dispatcher&, TestHost&) {}

#endif

}  // namespace quillora_lib
