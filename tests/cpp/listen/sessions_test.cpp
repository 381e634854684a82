/*
 * Checks the layer that owns the current listening session and gives each one a number. A start
 * checks its arguments, stops the session before it, asks the back end for a new one and passes
 * that one's events on to the sink, marked with its number. Events and stops that carry an older
 * number must have no effect. The fakes make this visible: the back end keeps each emitter, so a
 * test can speak for a session long gone, and counts the stops.
 */
#include "listen/sessions.hpp"

#include <gtest/gtest.h>

namespace quillora_lib::listen {
namespace {

// Keeps the payloads in order of arrival and checks that each comes under the one event name the
// page listens to.
struct Recorded : EventSink {
  std::mutex m;
  std::vector<Json> events;
  void emit(const std::string& name, const Json& payload) override {
    std::lock_guard<std::mutex> hold(m);
    EXPECT_EQ(name, kListenEvent);
    events.push_back(payload);
  }
};

struct FakeSession : ListenSession {
  // Points to the back end's counter, so the count survives the session it speaks of.
  int* stops;
  explicit FakeSession(int* s) : stops(s) {}
  Engine engine() const override { return Engine::LinuxOnDevice; }
  void stop() override { ++*stops; }
};

struct FakeBackEnd : ListenBackEnd {
  int stops = 0;
  std::vector<Emitter> emitters;
  // Runs in the middle of a start, before the session is handed back. This lets a test place
  // another call exactly there without threads.
  std::function<void()> during_start;
  std::optional<Engine> available(const std::string&) override { return Engine::LinuxOnDevice; }
  std::variant<std::unique_ptr<ListenSession>, Reason> start(const std::string&, const std::vector<ListenCommand>&,
                                                              Emitter emit) override {
    emitters.push_back(emit);
    // The hook is cleared before it runs. A hook that calls start comes back through this line and
    // would otherwise call itself without end.
    if (during_start) std::exchange(during_start, nullptr)();
    return std::make_unique<FakeSession>(&stops);
  }
};

const std::vector<ListenCommand> kCommands = {{"next", {"next", "next row"}}};

TEST(ListenSessions, ChecksLanguageAndCommands) {
  EXPECT_TRUE(valid_language("en-US"));
  EXPECT_FALSE(valid_language("en_US"));
  EXPECT_FALSE(valid_language(""));
  EXPECT_FALSE(valid_language(std::string(36, 'a')));
  EXPECT_TRUE(valid_commands(kCommands));
  // Each entry breaks one rule by the smallest step, such as 41 characters in a phrase, 33 in an
  // id, 17 commands or 9 phrases. The last needs its length spelled out, since a string built from
  // the bare literal would stop at the zero byte.
  const std::vector<std::vector<ListenCommand>> refused = {
      {},
      {{"next", {std::string(41, 'a')}}},
      {{"next", {"   "}}},
      {{std::string(33, 'i'), {"next"}}},
      std::vector<ListenCommand>(17, {"next", {"next"}}),
      {{"next", std::vector<std::string>(9, "next")}},
      {{"", {"next"}}},
      {{"next", {std::string("ne\0xt", 5)}}},
  };
  for (const auto& commands : refused) EXPECT_FALSE(valid_commands(commands));
  // 43 characters as given but 40 once the outer spaces are gone: the limit is applied to the
  // trimmed phrase.
  EXPECT_TRUE(valid_commands({{"next", {"  " + std::string(40, 'a') + " "}}}));
  // Both argument shapes, nothing else.
  EXPECT_EQ(read_commands(Json::parse(R"([{"id":"a","phrases":["x"]},["b",["y","z"]]])"))[1].phrases.size(), 2u);
  // An object with an unexpected key is refused, not read with its id left empty.
  EXPECT_THROW(read_commands(Json::parse(R"([{"__proto__":"a","phrases":["x"]}])")), std::exception);
  EXPECT_THROW(read_commands(Json::parse(R"([["a",[1]]])")), std::exception);
}

TEST(ListenSessions, GenerationsKeepOldSessionsFromDisturbingTheCurrentOne) {
  auto back_end = std::make_shared<FakeBackEnd>();
  Recorded events;
  ListenSessions sessions(back_end, &events);
  EXPECT_EQ(std::get<Reason>(sessions.start("en_US", kCommands)), Reason::Unavailable);
  EXPECT_EQ(sessions.generation(), 0u);  // a refused check touches nothing

  Json first = std::get<Json>(sessions.start("en-US", kCommands));
  // A start moves the number on by two, so the first session is 2 and the second 4.
  EXPECT_EQ(first["session"], 2);
  EXPECT_EQ(first["engine"], "linuxOnDevice");
  Json second = std::get<Json>(sessions.start("en-US", kCommands));
  EXPECT_EQ(second["session"], 4);
  EXPECT_EQ(back_end->stops, 1);  // the first was stopped by the second start

  back_end->emitters[0](missed_event());  // a late event of the old session
  back_end->emitters[1](ended_event(Reason::NoMic));
  // Only the current session's event has come through; the one sent by the first was dropped.
  ASSERT_EQ(events.events.size(), 1u);
  EXPECT_EQ(events.events[0], Json::parse(R"({"session":4,"event":{"type":"ended","reason":"noMic"}})"));

  EXPECT_FALSE(sessions.stop_if_current(2));  // an old stop does nothing
  EXPECT_EQ(back_end->stops, 1);
  EXPECT_TRUE(sessions.stop_if_current(4));
  EXPECT_EQ(back_end->stops, 2);
  // The first stop already retired number 4, so a second finds nothing to do.
  EXPECT_FALSE(sessions.stop_if_current(4));
}

TEST(ListenSessions, AStartOvertakenBeforeItsInstallFailsAndIsStopped) {
  auto back_end = std::make_shared<FakeBackEnd>();
  ListenSessions sessions(back_end, nullptr);
  std::variant<Json, Reason> second;
  back_end->during_start = [&] { second = sessions.start("en-US", kCommands); };
  // The inner start runs to its end while the outer one is still inside the back end. When the
  // outer session arrives, its number is 2 and the current one 4, so it is stopped instead of
  // installed.
  EXPECT_EQ(std::get<Reason>(sessions.start("en-US", kCommands)), Reason::Unavailable);
  EXPECT_EQ(std::get<Json>(second)["session"], 4);
  // The single stop is that of the outer session; the inner one is still running, as the last line
  // confirms.
  EXPECT_EQ(back_end->stops, 1);
  EXPECT_TRUE(sessions.stop_if_current(4));
}

// The page that started a session reloads: the session stops, its late
// events reach nobody, and a start still under way when the page went is
// stopped as it lands.
TEST(ListenSessions, APageThatGoesEndsItsSession) {
  auto back_end = std::make_shared<FakeBackEnd>();
  Recorded events;
  ListenSessions sessions(back_end, &events);
  Json started = std::get<Json>(sessions.start("en-US", kCommands));
  sessions.end_for_page();
  EXPECT_EQ(back_end->stops, 1);
  back_end->emitters[0](Json{{"type", "heard"}, {"id", "next"}, {"phrase", "next row"}, {"confidence", "high"}});
  EXPECT_TRUE(events.events.empty());
  EXPECT_FALSE(sessions.stop_if_current(started["session"].get<std::uint64_t>()));
  sessions.end_for_page();  // nothing running: nothing to do
  EXPECT_EQ(back_end->stops, 1);

  // No session is installed at this moment, yet the call must still outdate the start under way.
  // Otherwise a session would land for a page that has gone.
  back_end->during_start = [&] { sessions.end_for_page(); };
  EXPECT_EQ(std::get<Reason>(sessions.start("en-US", kCommands)), Reason::Unavailable);
  EXPECT_EQ(back_end->stops, 2);
}

}  // namespace
}  // namespace quillora_lib::listen
