// "plugin:updater|check" through the dispatcher, as the page calls it, against
// stand-in update services on 127.0.0.1.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <regex>
#include <thread>

#include "api/commands.hpp"
#include "lib/resource_table.hpp"
#include "plugins/calls.hpp"
#include "updater/commands.hpp"
#include "updater/updater_fixture.hpp"

using namespace quillora_lib;
using namespace quillora_lib::updater;
using quillora_test::Asked;
using quillora_test::base_of;
using quillora_test::LoopbackServer;
using quillora_test::release_json;

namespace {

// Wires the updater and resource commands to one dispatcher, so that a test calls them by name as
// the page does. Members are built in the order they are declared and destroyed in reverse: the
// dispatcher needs `pool` to exist first, and it and both pools go before the states and the sink
// that running commands use. Keep that order when adding members.
struct CheckCommand {
  explicit CheckCommand(const std::vector<std::string>& endpoints) {
    states.manage(quillora_test::updater_state(endpoints));
    states.manage(resources);
    register_updater_commands(dispatcher, states, checks, channels);
    register_resource_operations(dispatcher, resources);
  }
  CommandReply check(Json args = Json::object()) {
    return quillora_test::answer_of(dispatcher, quillora_test::json_call("plugin:updater|check", std::move(args)));
  }
  // The check tests look at replies alone, so channel messages are dropped here.
  struct : ChannelSink {
    void deliver(std::uint32_t, std::uint64_t, const Json&) override {}
  } channels;
  ManagedStates states;
  std::shared_ptr<ResourceTable> resources = std::make_shared<ResourceTable>();
  // As many threads for the commands as the program's pool for calls to the outside.
  WorkerPool pool{2}, checks{api::kWebCallThreads};
  Dispatcher dispatcher{pool};
};

// The page's sorting of failure texts, for the categories a check can give.
std::string category_of(std::string text) {
  // The patterns are in lower case, so the text is lowered first. The cast matters because
  // std::tolower is undefined for negative char values.
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto has = [&](const char* pattern) { return std::regex_search(text, std::regex(pattern)); };
  // The first match wins, so the order is part of the sorting: a text with both "signature" and
  // "download" is a signature failure, and one with both "failed to connect" and "timed out"
  // counts as offline.
  if (has("signature|verify|verification|minisign|checksum")) return "signature";
  if (has("enospc|disk.*(full|space)|not enough.*space|no space left")) return "disk";
  if (has("offline|dns|network.*unreachable|no internet|not connected|failed to connect|connection refused"))
    return "offline";
  if (has("interrupted|timed? ?out|connection reset|download")) return "interrupted";
  if (has("install|restart|relaunch|permission|access denied")) return "install";
  return "other";
}

// The `headers` argument: [[name, value], …] (braces alone would make an object).
Json headers(std::initializer_list<std::vector<Json>> pairs) {
  // Takes vectors instead of fixed pairs, so that the tests can also send an entry with three
  // parts or with a number as its value.
  Json out = Json::array();
  for (const auto& p : pairs) out.push_back(Json(p));
  return Json{{"headers", out}};
}

void answer_all(LoopbackServer& s, std::string body, Asked* asked = nullptr) {
  s.server().Get(".*", [body, asked](const httplib::Request& req, httplib::Response& res) {
    if (asked) asked->add(req);
    res.set_content(body, "application/json");
  });
}

}  // namespace

TEST(UpdaterCheckCommand, SendsTheChannelAndAnswersTheMetadataWithANewRidEachTime) {
  NEEDS_LOOPBACK();
  LoopbackServer service;
  Asked asked;
  answer_all(service, R"({"version":"1.0.3","url":"https://d.example/a","signature":"s","zeta":{"b":1,"a":[{"y":1,"x":2}]},"notes":"Fixes"})",
             &asked);
  CheckCommand c({base_of(service)});
  auto first = c.check(headers({{"x-ql-update-channel", "beta"}}));
  ASSERT_TRUE(first.ok()) << first.json;
  ASSERT_EQ(asked.count(), 1u);
  EXPECT_EQ(asked.headers[0].find("x-ql-update-channel")->second, "beta");
  EXPECT_EQ(asked.headers[0].find("Accept")->second, "application/json");

  // The whole text is compared because key order is part of the answer. The reply's own keys keep
  // their listed order, while those inside rawJson are sorted at each depth: "zeta":{"b":1,"a":…}
  // was served and comes back with "a" first.
  EXPECT_EQ(first.json.dump(),
            R"({"rid":)" + std::to_string(first.json["rid"].get<ResourceId>()) +
                R"(,"currentVersion":"1.0.2","version":"1.0.3","date":null,"body":"Fixes","rawJson":)"
                R"({"notes":"Fixes","signature":"s","url":"https://d.example/a","version":"1.0.3","zeta":{"a":[{"x":2,"y":1}],"b":1}}})");
  // The rid in the reply is the key of the Update kept in the resource table, which a later
  // download is started from.
  auto held = c.resources->get<Update>(first.json["rid"].get<ResourceId>());
  ASSERT_TRUE(held);
  EXPECT_EQ(held->headers.entries().size(), 1u);  // the download asks for its own Accept

  auto second = c.check(Json::object());
  ASSERT_TRUE(second.ok());
  EXPECT_NE(second.json["rid"], first.json["rid"]);
  EXPECT_EQ(asked.headers[1].count("x-ql-update-channel"), 0u);  // nothing carries over
  // A second check adds its Update beside the first and does not replace it, so both stay until
  // the page closes them.
  EXPECT_EQ(c.resources->size(), 2u);

  // The page closes what it no longer needs.
  EXPECT_TRUE(quillora_test::answer_of(c.dispatcher, quillora_test::json_call("plugin:resources|close", {{"rid", first.json["rid"]}})).ok());
  EXPECT_FALSE(c.resources->get<Update>(first.json["rid"].get<ResourceId>()));
}

TEST(UpdaterCheckCommand, DateAndNotesOrNull) {
  NEEDS_LOOPBACK();
  LoopbackServer dated, bare;
  answer_all(dated, release_json("1.0.3", R"(,"pub_date":"2026-01-02T03:04:05+00:00","notes":"N")"));
  answer_all(bare, release_json("1.0.3"));
  // The temporary rig lives to the end of this statement; the reply is a value of its own and can
  // be read afterwards.
  auto with = CheckCommand({base_of(dated)}).check();
  // The offset +00:00 is written back in its short form, "Z".
  EXPECT_EQ(with.json["date"], "2026-01-02T03:04:05Z");
  EXPECT_EQ(with.json["body"], "N");
  auto without = CheckCommand({base_of(bare)}).check();
  EXPECT_TRUE(without.json["date"].is_null());
  EXPECT_TRUE(without.json["body"].is_null());
}

TEST(UpdaterCheckCommand, BadArgumentsSendNothing) {
  NEEDS_LOOPBACK();
  LoopbackServer service;
  Asked asked;
  answer_all(service, release_json("1.0.3"), &asked);
  // One rig serves all the cases, so the two counts after the loop cover every one of them.
  CheckCommand c({base_of(service)});
  struct Case {
    Json args;
    std::string answer;  // empty: refused as an argument error
  } cases[] = {
      {headers({{"x ql", "beta"}}), "invalid HTTP header name"},
      {headers({{"x-ql-ok", "1"}, {"x-ql", "a\nb"}}), "failed to parse header value"},
      {{{"proxy", "not a url"}}, "relative URL without a base"},
      {headers({{"x-ql", "a", "b"}}), ""},
      {headers({{"x-ql", 1}}), ""},
      {{{"headers", {{"x-ql", "a"}}}}, ""},
      {{{"timeout", -5}}, ""},
      {{{"allowDowngrades", "yes"}}, ""},
  };
  for (const auto& k : cases) {
    auto r = c.check(k.args);
    ASSERT_FALSE(r.ok()) << k.args;
    // Arguments of the wrong shape or type are answered with a text that holds "invalid args", and
    // the rest of it is left open. Arguments of the right shape with an unusable value must give
    // the exact text listed.
    if (k.answer.empty())
      EXPECT_NE(r.json.get<std::string>().find("invalid args"), std::string::npos) << r.json;
    else
      EXPECT_EQ(r.json, k.answer) << k.args;
  }
  EXPECT_EQ(asked.count(), 0u);
  EXPECT_EQ(c.resources->size(), 0u);
}

TEST(UpdaterCheckCommand, AllowDowngradesOffersAnyOtherVersion) {
  NEEDS_LOOPBACK();
  LoopbackServer older;
  answer_all(older, release_json("1.0.1"));
  CheckCommand c({base_of(older)});
  // The running version is 1.0.2 and the release is 1.0.1. Without the flag this is a successful
  // reply holding null, not a failure.
  EXPECT_TRUE(c.check().json.is_null());
  EXPECT_TRUE(c.check({{"allowDowngrades", false}}).json.is_null());
  auto offered = c.check({{"allowDowngrades", true}});
  ASSERT_TRUE(offered.ok());
  EXPECT_EQ(offered.json["version"], "1.0.1");

  LoopbackServer same;
  answer_all(same, release_json("1.0.2"));
  // With the flag the test is whether the versions differ, so the running version itself is still
  // not offered.
  EXPECT_TRUE(CheckCommand({base_of(same)}).check({{"allowDowngrades", true}}).json.is_null());
}

TEST(UpdaterCheckCommand, ClientFailuresCarryTheWordsThePageSortsBy) {
  NEEDS_LOOPBACK();
  LoopbackServer slow, broken;
  slow.server().Get(".*", [](const httplib::Request&, httplib::Response& res) {
    // A second longer than the 1500 ms timeout sent by the slow case, so the client gives up
    // before the answer comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    res.set_content(release_json("1.0.3"), "application/json");
  });
  broken.server().Get(".*", [](const httplib::Request&, httplib::Response& res) {
    // Promises a body and hangs up after a piece of it.
    res.set_content_provider(100000, "application/json", [](size_t, size_t, httplib::DataSink& sink) {
      // Writes the 11 bytes of {"version": out of the 100000 announced; returning false then ends
      // the transfer, so the client sees the connection close in the middle of the body.
      sink.write("{\"version\":", 11);
      return false;
    });
  });
  struct Case {
    std::string endpoint;
    Json args;
    const char* words;
    const char* category;
  } cases[] = {
      {"http://quillora-test.invalid/u", Json::object(), "dns error", "offline"},
      {quillora_test::refused_base(), Json::object(), "failed to connect: connection refused", "offline"},
      {base_of(slow), {{"timeout", 1500}}, "timed out", "interrupted"},
      {base_of(broken), Json::object(), "connection reset", "interrupted"},
  };
  for (const auto& k : cases) {
    auto r = CheckCommand({k.endpoint}).check(k.args);
    ASSERT_FALSE(r.ok()) << k.endpoint;
    const std::string text = r.json.get<std::string>();
    EXPECT_NE(text.find(k.words), std::string::npos) << text;
    // The wording alone decides what the page shows, so a text must also be free of words from a
    // category tested earlier in category_of.
    EXPECT_EQ(category_of(text), k.category) << text;
  }
}

// A server that never answers in time: each check ends at its deadline, and
// it holds only its share of the threads, so a third check is answered at
// once, whether it asks the same server (refused) or another one.
TEST(UpdaterCheckCommand, ASlowServerHoldsOnlyItsShareAndEveryCheckEndsByItsDeadline) {
  NEEDS_LOOPBACK();
  LoopbackServer slow, quick;
  std::atomic<int> waiting{0};
  std::atomic<bool> release{false};
  slow.server().Get(".*", [&](const httplib::Request&, httplib::Response& res) {
    ++waiting;
    // Waits at most 100 times 50 ms, which is 5 s: far beyond the deadline set below, but with an
    // end of its own even if `release` is not set.
    for (int i = 0; i < 100 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    res.set_content(release_json("1.0.3"), "application/json");
  });
  answer_all(quick, release_json("1.0.3"));
  // As many threads as the checks below: the limit comes from the shares.
  CheckCommand command({base_of(slow)});
  auto& state = command.states.get<UpdaterState>();
  // Set before the first check starts. At 1.5 s it ends a check long before the 5 s handler would
  // answer.
  state.check_deadline = std::chrono::milliseconds(1500);

  using Clock = std::chrono::steady_clock;
  // Returns without waiting for the reply, so several checks can be under way from this one
  // thread. The callback shares ownership of the promise, which therefore lives until the reply
  // arrives.
  auto start = [&](Json args) {
    auto answer = std::make_shared<std::promise<CommandReply>>();
    // Shared, because the reply of the third check is read twice below and a plain future allows
    // one get.
    auto future = answer->get_future().share();
    command.dispatcher.dispatch(quillora_test::json_call("plugin:updater|check", std::move(args)),
                                [answer](CommandReply r) { answer->set_value(std::move(r)); });
    return future;
  };
  const auto began = Clock::now();
  auto first = start(Json::object());
  auto second = start(Json::object());
  while (waiting < 2) std::this_thread::sleep_for(std::chrono::milliseconds(10));

  // The same server again, while two checks wait on it: answered at once.
  auto third = start(Json::object());
  // The 500 ms are well under the 1500 ms deadline, so a reply by now is a refusal and cannot be a
  // check that timed out.
  ASSERT_EQ(third.wait_for(std::chrono::milliseconds(500)), std::future_status::ready);
  EXPECT_NE(third.get().json.get<std::string>().find("the server has not yet answered 2 earlier checks"),
            std::string::npos)
      << third.get().json;
  EXPECT_EQ(first.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout) << "the first still waits";

  // Both slow ones end at their deadline, well before the server would answer.
  for (auto* slow_check : {&first, &second}) {
    const auto reply = slow_check->get();
    ASSERT_FALSE(reply.ok());
    EXPECT_NE(reply.json.get<std::string>().find("timed out"), std::string::npos) << reply.json;
  }
  // The bound lies between the 1.5 s deadline and the 5 s of the handler, so it shows that the
  // deadline ended the checks and not the server.
  EXPECT_LT(Clock::now() - began, std::chrono::milliseconds(4000));
  release = true;

  // Shares come back: the server is asked again.
  waiting = 0;
  release = true;
  // With `release` set the handler answers without waiting. Were the two ended checks still
  // counted against this server, this one would be refused as the third was.
  EXPECT_TRUE(command.check().ok());
}

TEST(UpdaterCheckCommand, AnotherServerIsAnsweredWhileTwoChecksHangOnASlowOne) {
  NEEDS_LOOPBACK();
  LoopbackServer slow, quick;
  std::atomic<int> waiting{0};
  std::atomic<bool> release{false};
  // This handler has no time limit of its own: it holds its request until `release` is set.
  slow.server().Get(".*", [&](const httplib::Request&, httplib::Response& res) {
    ++waiting;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    res.status = 204;
  });
  answer_all(quick, release_json("1.0.3"));
  CheckCommand command({base_of(slow)});
  auto hang = [&] {
    // The check blocks until its reply, so it runs on a thread of its own and leaves the test free
    // to go on.
    return std::async(std::launch::async, [&] { return command.check(); });
  };
  auto first = hang(), second = hang();
  while (waiting < 2) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // A check whose endpoints start at the quick server, through the same commands.
  command.states.get<UpdaterState>().config.endpoints = {std::get<Url>(parse_url(base_of(quick) + "/u"))};
  // The first two checks had already reached the slow server when the endpoints were changed, so
  // just this one goes to the quick server. It also needs a free thread besides the two that are
  // held.
  auto third = std::async(std::launch::async, [&] { return command.check(); });
  ASSERT_EQ(third.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  const auto answered = third.get();
  EXPECT_TRUE(answered.ok()) << answered.json;
  EXPECT_EQ(answered.json["version"], "1.0.3");
  // Has to come before the two get calls below: they wait for checks whose handlers wait for this
  // flag.
  release = true;
  // The slow server ends with 204, meaning no update, so a check that was held up still succeeds
  // once it is let go.
  EXPECT_TRUE(first.get().ok());
  EXPECT_TRUE(second.get().ok());
}
