/*
 * Checks how the dispatcher finds commands by name, turns argument errors into failure replies and
 * runs asynchronous calls side by side. `call` makes a dispatch blocking through a promise that
 * the reply callback fills, while the asynchronous test holds its own promises to keep two calls
 * open. The last test pins the JSON text of command errors.
 */
#include "lib/dispatcher.hpp"

#include <gtest/gtest.h>

#include <future>

#include "lib/command_error.hpp"

using namespace quillora_lib;

namespace {

// Use it for registered commands only: an unknown name never runs the callback, so the wait would
// not end.
CommandReply call(Dispatcher& d, CommandRequest req) {
  std::promise<CommandReply> done;
  bool handled = d.dispatch(std::move(req), [&](CommandReply r) { done.set_value(std::move(r)); });
  EXPECT_TRUE(handled);
  return done.get_future().get();
}

CommandRequest request(const std::string& name, Json args = Json::object()) {
  CommandRequest r;
  r.name = name;
  r.args = std::move(args);
  return r;
}

}  // namespace

TEST(Dispatcher, NamesMatchExactly) {
  WorkerPool pool(2);
  Dispatcher d(pool);
  d.add("platform_info", CommandMode::Sync, [](const CommandRequest&) { return CommandReply::value(1); });
  for (const char* name : {"Platform_info", "platform_info ", "PLATFORM_INFO", ""}) {
    // Shows that an unknown name gets no reply at all; the false result is what tells the caller.
    bool answered = false;
    EXPECT_FALSE(d.dispatch(request(name), [&](CommandReply) { answered = true; })) << name;
    EXPECT_FALSE(answered);
  }
  EXPECT_EQ(Dispatcher::not_found_text("x"), "Command x not found");
}

TEST(Dispatcher, ArgumentErrorsStopTheBody) {
  WorkerPool pool(2);
  Dispatcher d(pool);
  int ran = 0;
  // arg_bool throws before the counter is reached, so `ran` counts just the calls whose argument
  // was accepted.
  d.add("quit_reply", CommandMode::Sync, [&](const CommandRequest& r) {
    arg_bool(r, "approved");
    ++ran;
    return CommandReply::value();
  });
  // Absent, text and number: the value 1 is not converted to true.
  for (Json args : {Json::object(), Json{{"approved", "yes"}}, Json{{"approved", 1}}}) {
    CommandReply reply = call(d, request("quit_reply", args));
    ASSERT_EQ(reply.kind, CommandReply::Kind::Failure);
    EXPECT_EQ(reply.json.get<std::string>().rfind("invalid args `approved` for command `quit_reply`: ", 0), 0u)
        << reply.json;
  }
  EXPECT_EQ(ran, 0);
  EXPECT_TRUE(call(d, request("quit_reply", {{"approved", true}})).ok());
  EXPECT_EQ(ran, 1);
}

TEST(Dispatcher, AsyncCallsAnswerTheirOwnCallers) {
  // The first call blocks a worker until the gate opens, so at least two are needed.
  WorkerPool pool(4);
  Dispatcher d(pool);
  std::promise<void> release_first;
  // A shared future can be copied into the handler and waited on there.
  auto gate = release_first.get_future().share();
  d.add("slow", CommandMode::Async, [gate](const CommandRequest& r) {
    if (arg_u32(r, "n") == 1) gate.wait();
    return CommandReply::value(r.args.at("n"));
  });
  std::promise<CommandReply> first, second;
  d.dispatch(request("slow", {{"n", 1}}), [&](CommandReply r) { first.set_value(r); });
  d.dispatch(request("slow", {{"n", 2}}), [&](CommandReply r) { second.set_value(r); });
  // Read before the gate opens, so the test would hang here if the second call had to queue behind
  // the first.
  EXPECT_EQ(second.get_future().get().json, 2);  // finishes first
  release_first.set_value();
  EXPECT_EQ(first.get_future().get().json, 1);
}

// Comparing the dumped text fixes the key order as well, and shows that an empty message is still
// written.
TEST(CommandErrorRecord, SerialisesKindThenMessage) {
  EXPECT_EQ(CommandError(CommandError::Kind::Cancelled, "cancelled").to_json().dump(),
            R"({"kind":"cancelled","message":"cancelled"})");
  EXPECT_EQ(CommandError::forbidden("").to_json().dump(), R"({"kind":"forbidden","message":""})");
}
