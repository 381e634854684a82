// Release archives: the minisign check that lets bytes through to the
// install, and the download with its events against a loopback server.
#include <gtest/gtest.h>

#include <thread>

#include "lib/resource_table.hpp"
#include "plugins/calls.hpp"
#include "updater/commands.hpp"
#include "updater/minisign_keys.hpp"
#include "updater/signature.hpp"
#include "updater/updater_fixture.hpp"

using namespace quillora_lib;
using namespace quillora_lib::updater;
using quillora_test::base_of;
using quillora_test::LoopbackServer;
using quillora_test::MinisignKey;

namespace {

// Success is given a text too, so one table column can hold the expected outcome of accepted and
// refused cases alike.
std::string text_of(const std::optional<Error>& e) { return e ? e->text() : "verified"; }

// Keeps the channel messages in the order they arrive; the channel and message numbers are
// ignored. The lock covers a delivery from another thread while kinds() reads. The tests read
// `messages` directly, without the lock, so they do that after the command has replied.
class Recorded : public ChannelSink {
 public:
  void deliver(std::uint32_t, std::uint64_t, const Json& message) override {
    std::lock_guard lock(mutex);
    messages.push_back(message);
  }
  std::vector<std::string> kinds() {
    std::lock_guard lock(mutex);
    std::vector<std::string> out;
    for (const auto& m : messages) out.push_back(m["event"].get<std::string>());
    return out;
  }
  std::mutex mutex;
  std::vector<Json> messages;
};

}  // namespace

TEST(UpdaterSignature, AcceptsOnlyTheKeysSignatureOverTheSameBytesAndVersion) {
  MinisignKey key, other;
  ASSERT_TRUE(key.ok() && other.ok()) << "the minisign program is needed (scripts/setup installs it)";
  const std::string data = "release archive bytes\n";
  // The fields of this comment are parted by a tab and by a space, and both have to be understood
  // to find the version and the target.
  const std::string good = key.sign(data, "timestamp:1\tversion:1.0.3 target:linux-x86_64");
  // The last argument asks minisign for its legacy format, which signs the data itself and not a
  // hash of it. Both formats must verify.
  const std::string legacy = key.sign(data, "version:1.0.3 file:q.tar.gz target:linux-x86_64", true);
  const std::string untargeted = key.sign(data, "version:1.0.3");
  const std::string other_machine = key.sign(data, "version:1.0.3 target:linux-aarch64");
  // Names the right target as well as another one. It is refused all the same: the comment has to
  // name one target, and the right one.
  const std::string two_targets = key.sign(data, "version:1.0.3 target:linux-aarch64 target:linux-x86_64");
  // sign() gives an empty text when the program fails, so a signing problem shows up here and not
  // as a puzzling result in the table.
  ASSERT_FALSE(good.empty() || legacy.empty() || untargeted.empty() || other_machine.empty() || two_targets.empty());

  // The trusted comment, changed after signing.
  std::string sig_file;
  {
    // The length of the base64 text is more than enough room, since decoding yields about three
    // bytes for every four characters; `len` receives the true size.
    std::vector<unsigned char> raw(good.size());
    std::size_t len = 0;
    sodium_base642bin(raw.data(), raw.size(), good.data(), good.size(), nullptr, &len, nullptr,
                      sodium_base64_VARIANT_ORIGINAL);
    sig_file.assign(raw.begin(), raw.begin() + static_cast<long>(len));
    auto at = sig_file.find("version:1.0.3");
    // The new text has the same 13 characters in length, so nothing but the version in the trusted
    // comment changes. The case using it offers 1.0.4 to match, which leaves the signature over
    // the comment as the reason for the refusal.
    sig_file.replace(at, 13, "version:1.0.4");
  }
  const std::string tampered_comment = quillora_test::base64_of(sig_file);

  struct Case {
    const char* what;
    std::string data, signature, key, version;
    const char* starts;
  } cases[] = {
      {"prehashed", data, good, key.public_key(), "1.0.3", "verified"},
      {"legacy", data, legacy, key.public_key(), "1.0.3", "verified"},
      {"a changed byte", "release archive bytes!", good, key.public_key(), "1.0.3", "signature verification failed"},
      {"another key", data, good, other.public_key(), "1.0.3", "the signature was made with another key"},
      {"another version offered", data, good, key.public_key(), "1.0.2", "the signature's trusted comment does not name"},
      {"a tampered trusted comment", data, tampered_comment, key.public_key(), "1.0.4", "signature verification failed"},
      {"no target named", data, untargeted, key.public_key(), "1.0.3",
       "the signature's trusted comment does not name target linux-x86_64"},
      {"another machine's archive", data, other_machine, key.public_key(), "1.0.3",
       "the signature's trusted comment does not name target linux-x86_64"},
      {"two targets named", data, two_targets, key.public_key(), "1.0.3",
       "the signature's trusted comment does not name target linux-x86_64"},
      {"a signature that is not base64", data, "not base64!", key.public_key(), "1.0.3", "Invalid symbol"},
      {"a key that is not base64", data, good, "%%%", "1.0.3", "Invalid symbol"},
      {"a signature that is not text", data, quillora_test::base64_of("\xff\xfe\x01"), key.public_key(), "1.0.3",
       "The signature //4B could not be decoded"},
      {"a key that is not a key", data, good, quillora_test::base64_of("hello"), "1.0.3", "the public key is not"},
  };
  // The changed byte keeps the data's length, with "!" in place of the newline. In the case that
  // is not text, //4B is the base64 of FF FE 01: the failure quotes the signature as it was given,
  // not the decoded bytes.
  for (const auto& c : cases) {
    std::string text = text_of(verify_signature(c.data, c.signature, c.key, c.version, kReleaseTarget));
    // rfind with position 0 matches at the start alone, so this tests a prefix; details after it
    // may vary.
    EXPECT_EQ(text.rfind(c.starts, 0), 0u) << c.what << ": " << text;
  }
  // The not-text failure names the text given and says what a signature must be.
  EXPECT_NE(text_of(verify_signature(data, quillora_test::base64_of("\xff\xfe\x01"), key.public_key(), "1.0.3",
                                             kReleaseTarget))
                .find(".sig"),
            std::string::npos);
}

namespace {

// An Update resource whose archive is served by `service` at `path`.
struct DownloadRig {
  // Puts an Update straight into the resource table, so the download command can be tested without
  // a check before it. The limits are set on the state and on the Update alike.
  DownloadRig(LoopbackServer& service, const std::string& path, const std::string& signature,
              const std::string& public_key, std::size_t max_download = 1 << 20) {
    auto state = quillora_test::updater_state({base_of(service) + "/release"});
    // Must be set before the configuration is copied into the Update below, or the Update would
    // lack the key its archive is verified with.
    state->config.pubkey = public_key;
    state->max_download = max_download;
    state->download_min_rate = {4096, std::chrono::seconds(1)};
    states.manage(state);
    states.manage(resources);
    register_updater_commands(dispatcher, states, pool, channels);
    Update u;
    u.current_version = "1.0.2";
    u.version = "1.0.3";
    u.download_url = std::get<Url>(parse_url(base_of(service) + path));
    u.signature = signature;
    u.config = state->config;
    u.headers.insert("x-ql-update-channel", "beta");
    u.max_download = max_download;
    u.min_rate = state->download_min_rate;
    // The table now holds one resource. The refusal tests count on that: a size of 1 afterwards
    // means no downloaded bytes were kept.
    rid = resources->add(std::make_shared<Update>(u));
  }
  CommandReply download(Json args = Json::object()) {
    // Overwrites a rid given by the caller, so a test that needs another rid has to call the
    // dispatcher itself.
    args["rid"] = rid;
    args["onEvent"] = std::string(kChannelPrefix) + "7";
    return quillora_test::answer_of(dispatcher, quillora_test::json_call("plugin:updater|download", std::move(args)));
  }
  ManagedStates states;
  std::shared_ptr<ResourceTable> resources = std::make_shared<ResourceTable>();
  Recorded channels;
  WorkerPool pool{2};
  Dispatcher dispatcher{pool};
  ResourceId rid = 0;
};

}  // namespace

TEST(UpdaterDownload, StreamsWithEventsAndKeepsOnlyVerifiedBytes) {
  NEEDS_LOOPBACK();
  MinisignKey key;
  ASSERT_TRUE(key.ok());
  const std::string archive(300000, 'a');
  LoopbackServer service;
  quillora_test::Asked asked;
  service.server().Get("/sized", [&](const httplib::Request& req, httplib::Response& res) {
    asked.add(req);
    res.set_content(archive, "application/octet-stream");
  });
  service.server().Get("/streamed", [&](const httplib::Request&, httplib::Response& res) {
    // A chunked answer announces no length, which is why the "Started" event of this download has
    // a null contentLength.
    res.set_chunked_content_provider("application/octet-stream", [&](size_t, httplib::DataSink& sink) {
      sink.write(archive.data(), archive.size());
      sink.done();
      return true;
    });
  });
  service.server().Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
  // Both non-empty paths serve the same archive, so one signature fits the two; the empty body is
  // given it as well and must fail.
  const std::string signature = key.sign(archive, "version:1.0.3 target:linux-x86_64");

  DownloadRig sized(service, "/sized", signature, key.public_key());
  auto reply = sized.download();
  ASSERT_TRUE(reply.ok()) << reply.json;
  // The reply is the rid of a new resource that holds the archive, not the archive itself.
  auto bytes = sized.resources->get<DownloadedBytes>(reply.json.get<ResourceId>());
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->bytes, archive);
  auto kinds = sized.channels.kinds();
  // At least "Started", one "Progress" and "Finished". How many pieces the body arrives in is not
  // fixed, so no exact count is asked for.
  ASSERT_GE(kinds.size(), 3u);
  EXPECT_EQ(kinds.front(), "Started");
  EXPECT_EQ(kinds.back(), "Finished");
  EXPECT_EQ(sized.channels.messages[0]["data"]["contentLength"], archive.size());
  std::size_t total = 0;
  // Skips the first and the last event. The piece lengths have to add up to 300000, which shows
  // that none was lost or reported twice.
  for (std::size_t i = 1; i + 1 < kinds.size(); ++i) {
    EXPECT_EQ(kinds[i], "Progress");
    total += sized.channels.messages[i]["data"]["chunkLength"].get<std::size_t>();
  }
  EXPECT_EQ(total, archive.size());
  // The check's headers go along, with the archive's own Accept.
  EXPECT_EQ(asked.headers[0].find("x-ql-update-channel")->second, "beta");
  EXPECT_EQ(asked.headers[0].find("Accept")->second, "application/octet-stream");

  // Replaced headers: only those (a repeated name keeps both) and a caller's Accept.
  Json pairs = Json::array({Json::array({"Accept", "application/x-tar"}), Json::array({"x-a", "1"}),
                            Json::array({"x-a", "2"})});
  // Downloads again with the same rid: the Update stays in the table after a successful download.
  ASSERT_TRUE(sized.download({{"headers", pairs}}).ok());
  EXPECT_EQ(asked.headers[1].count("x-ql-update-channel"), 0u);
  EXPECT_EQ(asked.headers[1].find("Accept")->second, "application/x-tar");
  EXPECT_EQ(asked.headers[1].count("x-a"), 2u);

  DownloadRig streamed(service, "/streamed", signature, key.public_key());
  ASSERT_TRUE(streamed.download().ok());
  EXPECT_TRUE(streamed.channels.messages[0]["data"]["contentLength"].is_null());

  // An empty body: only "Finished", then the signature fails.
  DownloadRig empty(service, "/empty", signature, key.public_key());
  auto refused = empty.download();
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.json.get<std::string>().rfind("signature verification failed", 0), 0u) << refused.json;
  // The signature is checked after the transfer, so "Finished" means that the bytes have arrived,
  // not that they were accepted. With no bytes there is no "Started" either.
  EXPECT_EQ(empty.channels.kinds(), std::vector<std::string>{"Finished"});
  EXPECT_EQ(empty.resources->size(), 1u);  // the Update alone
}

TEST(UpdaterDownload, RefusalsAnswerTheirTextsAndKeepNothing) {
  NEEDS_LOOPBACK();
  MinisignKey key;
  ASSERT_TRUE(key.ok());
  // Larger than the 4000-byte cap of one /big case and far below the 1 << 20 of the others.
  const std::string archive(5000, 'z');
  const std::string signature = key.sign(archive, "version:1.0.3 target:linux-x86_64");
  LoopbackServer service;
  service.server().Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
  service.server().Get("/moved", [](const httplib::Request&, httplib::Response& res) {
    res.status = 302;  // no Location: nothing to follow
  });
  service.server().Get("/big", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(archive, "application/octet-stream");
  });
  // 100 bytes every 100 ms: 1000 bytes a second, under the rig's minimum of 4096.
  service.server().Get("/trickle", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
      // Ends the body after 40 pieces, about 4 s, so the handler stops by itself; the minimum rate
      // is measured over 1 s and should end the download well before that.
      if (offset >= 4000) {
        sink.done();
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      return sink.write(std::string(100, 't').data(), 100);
    });
  });
  struct Case {
    const char* path;
    Json args;
    std::size_t cap;
    const char* answer;
  } cases[] = {
      {"/missing", Json::object(), 1 << 20, "`Download request failed with status: 404 Not Found`"},
      {"/moved", Json::object(), 1 << 20, "`Download request failed with status: 302 Found`"},
      {"/big", Json::object(), 4000, "error decoding response body: the answer is larger than 4000 bytes"},
      {"/trickle", Json::object(), 1 << 20,
       "error decoding response body: operation timed out (under 4096 bytes a second for 1 s)"},
      {"/big", Json{{"headers", Json::array({Json::array({"x ql", "1"})})}}, 1 << 20, "invalid HTTP header name"},
      {"/big", Json{{"headers", Json::array({Json::array({"x-ql", "a\r\nb"})})}}, 1 << 20,
       "failed to parse header value"},
  };
  for (const auto& c : cases) {
    // Each case gets a new rig, so its events and resources start afresh and the cap can differ.
    DownloadRig rig(service, c.path, signature, key.public_key(), c.cap);
    auto reply = rig.download(c.args);
    ASSERT_FALSE(reply.ok()) << c.path;
    EXPECT_EQ(reply.json, c.answer);
    // The slow answer delivers bytes before it is cut off, so it may have sent events by then. The
    // others are refused before the first event, including the 5000-byte answer against the cap of
    // 4000.
    if (std::string(c.path) != "/trickle") EXPECT_TRUE(rig.channels.kinds().empty()) << c.path;
    EXPECT_EQ(rig.resources->size(), 1u);
  }
  DownloadRig rig(service, "/big", signature, key.public_key());
  // Built by hand and sent past rig.download, which would put the rig's own valid rid in place of
  // 999.
  Json args{{"rid", 999}, {"onEvent", std::string(kChannelPrefix) + "7"}};
  EXPECT_EQ(quillora_test::answer_of(rig.dispatcher, quillora_test::json_call("plugin:updater|download", args)).json,
            "The resource id 999 is invalid.");
}
