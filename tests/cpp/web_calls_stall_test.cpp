// Every relay to the outside (api, fonts, store, updates) against a server on
// 127.0.0.1 that does not answer: the relay's calls wait on the web-call pool
// and end at their deadline, while a file command answers at once.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>

#include "api/commands.hpp"
#include "fonts/commands.hpp"
#include "lib/resource_table.hpp"
#include "loopback_server.hpp"
#include "plugins/calls.hpp"
#include "plugins/fs_plugin.hpp"
#include "store_download/store_documents.hpp"
#include "store_download/store_download.hpp"
#include "updater/commands.hpp"
#include "updater/server_shares.hpp"
#include "updater/updater_fixture.hpp"

using namespace quillora_lib;
using quillora_test::LoopbackServer;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct NoEvents : EventSink {
  void emit(const std::string&, const Json&) override {}
};

struct NoChannels : ChannelSink {
  void deliver(std::uint32_t, std::uint64_t, const Json&) override {}
};

// The program's two pools: the dispatcher's (files and everything local)
// and the web calls'. A file command of the fs service is the one checked.
struct Pools {
  Pools() {
    fs_plugin = std::make_unique<plugins::FsPlugin>(
        [](const std::string&, const std::string& path, FinalLink final, PathReach) { return resolve_path(path, final); },
        nullptr);
    fs_plugin->register_operations(dispatcher);
  }
  WorkerPool pool{2}, web_calls{api::kWebCallThreads};
  Dispatcher dispatcher{pool};
  std::unique_ptr<plugins::FsPlugin> fs_plugin;
  NoEvents events;
  NoChannels channels;
  ManagedStates states;
};

struct Relay {
  const char* name;
  int calls;  // the store runs one download at a time: more would be refused at once
  // Registers the relay with a one-second deadline against `server`, answers its request.
  std::function<CommandRequest(Pools&, LoopbackServer&, const std::string& data_dir)> wire;
};

}  // namespace

TEST(WebCalls, EachRelayEndsAStallAtItsDeadlineAndNeverHoldsUpTheFiles) {
  NEEDS_LOOPBACK();
  const Relay relays[] = {
      {"api", 16,
       [](Pools& p, LoopbackServer& s, const std::string&) {
         api::register_api_commands(p.dispatcher, p.web_calls, std::make_shared<const api::ApiRelay>(s.endpoint(), 1 << 20, 1));
         return quillora_test::json_call(api::kApiRequestCommand,
                                         {{"request", {{"method", "GET"}, {"path", "/api/v1/config"}}}});
       }},
      {"fonts", 16,
       [](Pools& p, LoopbackServer& s, const std::string&) {
         fonts::register_fonts_commands(p.dispatcher, p.web_calls, std::make_shared<fonts::FontsRelay>(s.endpoint(), 1));
         return quillora_test::json_call(fonts::kFontsApiGetCommand, {{"path", "/api/v1/fonts/google"}, {"ifNoneMatch", nullptr}});
       }},
      {"store", 1,
       [](Pools& p, LoopbackServer& s, const std::string& data_dir) {
         auto store = std::make_shared<store_download::StoreContext>(
             store_download::StoreSettings{s.endpoint(), data_dir, 1}, p.events);
         store_download::register_store_download_commands(p.dispatcher, p.web_calls, store);
         std::string document =
             quillora_test::document_of(quillora_test::payload(store->settings.stream_endpoint(), "pattern"));
         return quillora_test::json_call("store_asset_download", {{"document", document}});
       }},
      // One server may hold only its share of the release checks; more are
      // refused at once, so the stall is made with just that share.
      {"updates", static_cast<int>(updater::kChecksPerServer),
       [](Pools& p, LoopbackServer& s, const std::string&) {
         p.states.manage(quillora_test::updater_state({quillora_test::base_of(s) + "/latest.json"}));
         p.states.manage(std::make_shared<ResourceTable>());
         updater::register_updater_commands(p.dispatcher, p.states, p.web_calls, p.channels);
         return quillora_test::json_call("plugin:updater|check", {{"timeout", 1000}});
       }},
  };
  std::string data_dir = (fs::temp_directory_path() / ("ql-web-calls-" + std::to_string(::getpid()))).string();
  fs::create_directories(data_dir);
  for (const auto& relay : relays) {
    SCOPED_TRACE(relay.name);
    LoopbackServer server;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // A server that answers after 25 s, or once the test lets it go.
    auto stall = [released](const httplib::Request&, httplib::Response& res) {
      released.wait_for(25s);
      res.set_content("{}", "application/json");
    };
    server.server().Get(".*", stall);
    server.server().Post(".*", stall);
    Pools pools;
    CommandRequest request = relay.wire(pools, server, data_dir);

    std::atomic<int> answered{0};
    std::promise<CommandReply> first;
    std::vector<std::future<void>> done;
    for (int i = 0; i < relay.calls; ++i) {
      auto finished = std::make_shared<std::promise<void>>();
      done.push_back(finished->get_future());
      pools.dispatcher.dispatch(request, [&, finished](CommandReply reply) {
        if (answered.fetch_add(1) == 0) first.set_value(std::move(reply));
        finished->set_value();
      });
    }
    // A file command while every web-call thread waits on the stalled server.
    CommandReply exists = quillora_test::answer_of(
        pools.dispatcher, quillora_test::json_call("plugin:fs|exists", {{"path", data_dir}}));
    EXPECT_TRUE(exists.ok());
    EXPECT_EQ(exists.json, true);
    EXPECT_EQ(answered.load(), 0) << "the file command waited behind the relay";
    // The deadline ends the stall with the relay's failure, not the server's answer.
    auto first_answer = first.get_future();
    ASSERT_EQ(first_answer.wait_for(20s), std::future_status::ready);
    EXPECT_FALSE(first_answer.get().ok());
    release.set_value();
    for (auto& d : done) EXPECT_EQ(d.wait_for(20s), std::future_status::ready);
  }
  fs::remove_all(data_dir);
}
