/*
 * Registers commands that let a test script drive the host, the event sink and the channels
 * through the same dispatcher as other commands. Those that reach the TestHost are Sync; those
 * that sleep, emit, send or build raw answers are Async. Without QUILLORA_TEST_HOOKS the
 * registration does nothing and test_command_names is empty, while test_only_command_names lists
 * the names in both builds.
 */
#include "test_commands.hpp"

#include <chrono>
#include <thread>

#include "app_context.hpp"
#include "command_error.hpp"

namespace quillora_lib {

// Must stay in step with the names added in register_test_commands: a command missing here would
// not be known as test-only in a build without hooks.
const std::vector<std::string>& test_only_command_names() {
  static const std::vector<std::string> names = {"test_done",  "test_window",  "test_resize_window", "test_delay",
                                                 "test_emit",  "test_channel", "test_echo_raw", "test_dialog_answer", "test_bytes",
                                                 "test_close_window"};
  return names;
}

#ifdef QUILLORA_TEST_HOOKS

const std::vector<std::string>& test_command_names() { return test_only_command_names(); }

// The handlers hold references to the host and to the context's sinks, not copies, so these must
// outlive the dispatcher's use of the handlers.
void register_test_commands(Dispatcher& dispatcher, TestHost& host, AppContext& context) {
  dispatcher.add("test_done", CommandMode::Sync, [&host](const CommandRequest& r) {
    auto passed = arg_u32(r, "passed");
    auto failed = arg_u32(r, "failed");
    std::vector<std::string> lines;
    // "lines" may be absent or null, and the list then stays empty; "passed" and "failed" are read
    // without such a check.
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
  dispatcher.add("test_dialog_answer", CommandMode::Sync, [&host](const CommandRequest& r) {
    host.queue_dialog_answer(arg_string_list(r, "paths"));
    return CommandReply::value();
  });
  dispatcher.add("test_close_window", CommandMode::Sync, [&host](const CommandRequest&) {
    host.request_close_main_window();
    return CommandReply::value();
  });
  // Async because the handler sleeps on the thread that runs it; as a Sync command it would hold
  // up the main thread for the whole delay. Without a "value" the answer is JSON null.
  dispatcher.add("test_delay", CommandMode::Async, [](const CommandRequest& r) {
    auto ms = arg_u32(r, "ms");
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return CommandReply::value(r.args.contains("value") ? r.args.at("value") : Json());
  });
  EventSink& events = context.events;
  dispatcher.add("test_emit", CommandMode::Async, [&events](const CommandRequest& r) {
    std::string name = arg_string(r, "name");
    events.emit(name, r.args.contains("payload") ? r.args.at("payload") : Json());
    return CommandReply::value();
  });
  ChannelSink& channels = context.channels;
  dispatcher.add("test_channel", CommandMode::Async, [&channels](const CommandRequest& r) {
    auto channel = arg_channel(r, "onEvent", channels);
    auto count = arg_u32(r, "count");
    // One thread sends the numbers in rising order, so the page can check the order it receives: a
    // count of 3 sends n = 0, 1, 2 and then answers 3. A count of 0 sends nothing.
    for (std::uint32_t i = 0; i < count; ++i) channel->send(Json{{"n", i}});
    return CommandReply::value(count);
  });
  // A raw-body command with the picture-request headers: answers the body
  // unchanged, or CommandError "invalid" when a header is missing.
  dispatcher.add("test_echo_raw", CommandMode::Async, [](const CommandRequest& r) {
    // Headers are checked before the body, so a request that lacks several things is told of the
    // first missing header in this order.
    for (const char* h : {"x-ql-job", "x-ql-width", "x-ql-height"})
      if (!r.header(h))
        return CommandReply::failure(CommandError(CommandError::Kind::Invalid, std::string("missing header ") + h).to_json());
    if (!r.raw) return CommandReply::failure(CommandError(CommandError::Kind::Invalid, "expected a raw body").to_json());
    // Lets a test ask for a raw answer of no bytes whatever body it sent; the three headers and a
    // raw body are still required.
    if (r.header("x-ql-reply") == "empty") return CommandReply::raw({});
    return CommandReply::raw(r.body);
  });
  dispatcher.add("test_bytes", CommandMode::Async, [](const CommandRequest& r) {
    auto size = arg_u32(r, "size");
    // The bound is 64 * 1048576 = 67108864 bytes, and exactly that size passes. It is checked
    // before the buffer is allocated.
    if (size > (64u << 20)) throw ArgumentError(r.name, "size", "at most 64 MiB");
    Bytes out(size);
    // The cast keeps the low eight bits, so the pattern repeats every 256 bytes: index 255 holds
    // 255, index 256 holds 0 and index 300 holds 44.
    for (std::uint32_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(i);
    return CommandReply::raw(std::move(out));
  });
}

#else

const std::vector<std::string>& test_command_names() {
  static const std::vector<std::string> none;
  return none;
}

void register_test_commands(Dispatcher&, TestHost&, AppContext&) {}

#endif

}  // namespace quillora_lib
