/*
 * Runs the store download commands against a loopback HTTP server and a temporary data folder, and
 * checks the descriptor rules and the cache sweep directly. A descriptor names the file's size,
 * hash and type; a download is checked against it and kept as a partial file, and a separate
 * promote gives it its final name, from which the cached command reads. The file name is the key
 * derived from the descriptor, so the commands find the same file when handed the same document.
 * Progress arrives through a recorded event sink, which the tests also use to tell that a download
 * is under way.
 */
#include "store_download/store_download.hpp"

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "loopback_server.hpp"
#include "plugins/calls.hpp"
#include "store_download/store_documents.hpp"

using namespace quillora_lib;
using namespace quillora_lib::store_download;
using quillora_test::LoopbackServer;
namespace fs = std::filesystem;

namespace {

using quillora_test::b64url;
using quillora_test::document_of;
using quillora_test::payload;

struct TempDir {
  TempDir() {
    // A named, non-const string, since mkdtemp writes the chosen name into its buffer.
    std::string pattern = (fs::temp_directory_path() / "quillora-store-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    // With an error code remove_all reports a failure instead of throwing, which would end the
    // program if it happened in a destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string path;
};

class RecordedEvents : public EventSink {
 public:
  void emit(const std::string& name, const Json& payload) override {
    std::lock_guard<std::mutex> lock(mutex);
    events.push_back({name, payload});
  }
  // Public so that a test can hold it while reading events during a running download, when emit
  // may be called from another thread.
  std::mutex mutex;
  std::vector<std::pair<std::string, Json>> events;
};

// The commands over a loopback store and a temporary data folder.
struct Store {
  Store() {
    // Runs after the members are initialised, so the server, the folder and the event sink it uses
    // already exist. Keep store declared after them: it is then released before they go.
    store = std::make_shared<StoreContext>(StoreSettings{service.endpoint(), data.path, 5}, events);
    register_store_download_commands(dispatcher, web_calls, store);
  }
  CommandReply call(const char* name, const std::string& document) {
    return quillora_test::answer_of(dispatcher, quillora_test::json_call(name, Json{{"document", document}}));
  }
  std::string endpoint() const { return store->settings.stream_endpoint(); }
  std::string cache() const { return store->settings.cache_dir(); }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    // With the error code, a cache folder that does not exist yet reads as empty instead of
    // throwing. The names are sorted because directory order is unspecified.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(cache(), ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  LoopbackServer service;
  TempDir data;
  RecordedEvents events;
  WorkerPool pool{3}, web_calls{2};
  Dispatcher dispatcher{pool};
  std::shared_ptr<StoreContext> store;
};

// Failures arrive as a JSON string; other replies are dumped, so a wrong one shows up readably in
// the failed comparison.
std::string text_of(const CommandReply& r) { return r.json.is_string() ? r.json.get<std::string>() : r.json.dump(); }

Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace

TEST(StoreDescriptor, EveryRuleOfTheDescriptor) {
  const std::string endpoint = "https://store.example/api/v2/store/stream";
  const Json base = payload(endpoint, "chart");
  // Works on a copy, so a case differs from the valid payload in one field and a refusal can be
  // put down to that field.
  auto with = [&](const char* key, Json value) {
    Json p = base;
    p[key] = std::move(value);
    return p;
  };
  auto passes = [&](const Json& p) {
    auto d = read_descriptor(document_of(p));
    return d && valid(*d, endpoint);
  };
  EXPECT_TRUE(passes(base));
  for (const char* id : {"a", "spring-tulips-2", "0-9"}) EXPECT_TRUE(passes(with("listingId", id))) << id;
  EXPECT_TRUE(passes(with("listingId", std::string(64, 'a'))));
  // Ids are 1 to 64 lower-case letters or digits, with single hyphens inside. These break that by
  // a doubled, leading or trailing hyphen, a capital, emptiness, an underscore, and a length of
  // 65.
  for (const std::string& id : {std::string("a--b"), std::string("-a"), std::string("a-"), std::string("Tulips"),
                                std::string(""), std::string("a_b"), std::string(65, 'a')})
    EXPECT_FALSE(passes(with("shapeId", id))) << id;
  EXPECT_FALSE(passes(with("byteCount", 0)));
  // The size limit is inclusive: the maximum passes and one byte more does not.
  EXPECT_TRUE(passes(with("byteCount", kMaxFileBytes)));
  EXPECT_FALSE(passes(with("byteCount", kMaxFileBytes + 1)));
  EXPECT_FALSE(passes(with("sha256", std::string(64, 'A'))));
  EXPECT_FALSE(passes(with("version", 0)));
  EXPECT_FALSE(passes(with("fileSchema", 0)));
  EXPECT_FALSE(passes(with("version", -1)));
  // A number written as a string is refused, not converted.
  EXPECT_FALSE(passes(with("version", "3")));
  // The URL has to equal the configured endpoint exactly, so a trailing slash or a change of
  // scheme is enough to fail.
  EXPECT_FALSE(passes(with("url", endpoint + "/")));
  EXPECT_FALSE(passes(with("url", "http://store.example/api/v2/store/stream")));
  EXPECT_FALSE(passes(with("role", "zip")));
  EXPECT_TRUE(passes(with("unknown", Json::array({1, 2}))));
  Json pdf = base;
  pdf.merge_patch(Json{{"role", "pdf"}, {"mediaType", "application/pdf"}, {"fileSchema", 2}});
  EXPECT_TRUE(passes(pdf));

  Json pack = base;
  // merge_patch replaces just the named keys. A graphic pack has rules of its own: shape and size
  // are both "pack", the type is JSON, the schema is 1 and the size limit is separate.
  pack.merge_patch(Json{{"role", "graphic_pack"}, {"shapeId", "pack"}, {"sizeId", "pack"},
                        {"mediaType", "application/json"}, {"byteCount", kMaxPackBytes}});
  EXPECT_TRUE(passes(pack));
  // The changes break one pack rule at a time, starting from the pack that has just passed.
  for (Json change : {Json{{"byteCount", kMaxPackBytes + 1}}, Json{{"sizeId", "large"}}, Json{{"fileSchema", 2}},
                      Json{{"mediaType", "application/zip"}}}) {
    Json p = pack;
    p.merge_patch(change);
    EXPECT_FALSE(passes(p)) << change.dump();
  }
  // These fail while being read, before the field rules apply: two parts, four parts, a middle
  // part that is not base64url, an array instead of an object, cut-off JSON, and brackets nested
  // 100000 deep.
  for (const std::string& doc : {std::string("x.y"), std::string("a.b.c.d"), std::string("a.!!.c"), "a." + b64url("[1]") + ".c",
                                 "a." + b64url("{") + ".c", "a." + b64url(std::string(100000, '[')) + ".c"})
    EXPECT_FALSE(read_descriptor(doc)) << doc.substr(0, 20);

  DownloadDescriptor d = *read_descriptor(document_of(with("sha256", std::string(32, 'a') + std::string(32, 'b'))));
  d.sha256 = "";
  for (int i = 0; i < 32; ++i) d.sha256 += "ab";
  // A fixed value, because cached files are named by this key: if its derivation changed, files
  // already stored would no longer be found.
  EXPECT_EQ(cache_key(d), "954a6135dfc04e81171737b19562285044e14fe2885d4a2abe942bad35c563e1");
}

TEST(StoreDownload, DownloadsWithProgressThenPromotesAndReadsFromTheCache) {
  Store s;
  const std::string content(300000, 'z');
  std::string seen_body, seen_type;
  s.service.server().Post("/api/v2/store/stream", [&](const httplib::Request& req, httplib::Response& res) {
    seen_body = req.body;
    seen_type = req.get_header_value("Content-Type");
    res.set_content(content, "application/zip");
  });
  const std::string doc = document_of(payload(s.endpoint(), content));
  EXPECT_EQ(s.call("store_asset_cached", doc).json, nullptr);
  CommandReply got = s.call("store_asset_download", doc);
  ASSERT_EQ(got.kind, CommandReply::Kind::Raw) << got.json.dump();
  EXPECT_EQ(got.bytes, bytes(content));
  EXPECT_EQ(Json::parse(seen_body), (Json{{"document", doc}}));
  EXPECT_EQ(seen_type, "application/json");

  const std::string key = cache_key(*read_descriptor(doc));
  std::uint64_t last = 0;
  for (const auto& [name, p] : s.events.events) {
    EXPECT_EQ(name, "store-download-progress");
    EXPECT_EQ(p["key"], key);
    EXPECT_EQ(p["total"], content.size());
    // Received must be above zero in the first event and grow in every later one; the last value
    // has to equal the full size.
    EXPECT_GT(p["received"].get<std::uint64_t>(), last);
    last = p["received"];
  }
  EXPECT_EQ(last, content.size());
  // A finished download is still partial. The promote below renames it, leaving one file under the
  // bare key.
  EXPECT_EQ(s.files(), (std::vector<std::string>{key + ".partial"}));

  EXPECT_EQ(s.call("store_asset_promote", doc).json, nullptr);
  EXPECT_EQ(s.files(), (std::vector<std::string>{key}));
  EXPECT_EQ(s.call("store_asset_cached", doc).bytes, bytes(content));
  EXPECT_EQ(text_of(s.call("store_asset_promote", doc)), "store_download:storage");  // nothing to promote
  EXPECT_EQ(s.files(), (std::vector<std::string>{key}));
  EXPECT_EQ(s.call("store_asset_discard", doc).json, nullptr);

  // Opening with in as well as out neither creates nor truncates the file, so one byte changes and
  // the length stays right; the hash has to catch it. That the file is there to open also shows
  // the discard above left the promoted copy alone.
  std::ofstream(s.cache() + "/" + key, std::ios::binary | std::ios::in) << "Z";  // tampered
  EXPECT_EQ(text_of(s.call("store_asset_cached", doc)), "store_download:integrity");
  EXPECT_EQ(s.files(), (std::vector<std::string>{key}));
  EXPECT_EQ(text_of(s.call("store_asset_download", "not a document")), "store_download:invalid");
}

TEST(StoreDownload, OneAtATimeAndCancelEndsTheRunningOne) {
  Store s;
  // 4 MiB is sent as 64 chunks of 65536 bytes, so plenty is still to come when the server pauses
  // after the first one.
  const std::string content(4 << 20, 'c');
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  s.service.server().Post("/api/v2/store/stream", [&](const httplib::Request&, httplib::Response& res) {
    // sent lives in the provider made for this request, so a later download starts again from
    // zero.
    res.set_chunked_content_provider("application/zip", [&, sent = std::size_t{0}](std::size_t, httplib::DataSink& sink) mutable {
      if (sent == 65536) {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return release; });
      }
      const std::size_t n = std::min<std::size_t>(65536, content.size() - sent);
      sink.write(content.data() + sent, n);
      sent += n;
      if (sent == content.size()) sink.done();
      return true;
    });
  });
  const std::string doc = document_of(payload(s.endpoint(), content));
  auto wait_for_progress = [&] {
    // Waits up to about five seconds (500 times 10 ms) for the first event, which proves the
    // download is running and not merely queued.
    for (int i = 0; i < 500; ++i) {
      {
        std::lock_guard<std::mutex> lock(s.events.mutex);
        if (!s.events.events.empty()) return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  auto first = std::async(std::launch::async, [&] { return s.call("store_asset_download", doc); });
  wait_for_progress();
  EXPECT_EQ(text_of(s.call("store_asset_download", doc)), "store_download:busy");
  {
    // Set under the mutex the server waits with; otherwise the change could fall between its check
    // and its sleep, and the wake-up would be lost.
    std::lock_guard<std::mutex> lock(m);
    release = true;
  }
  cv.notify_all();
  EXPECT_EQ(first.get().bytes, bytes(content));

  // The first download has ended, so the gate can be shut for the next one. The events are cleared
  // too, or wait_for_progress would return at once on the old ones.
  release = false;
  s.events.events.clear();
  auto second = std::async(std::launch::async, [&] { return s.call("store_asset_download", doc); });
  wait_for_progress();
  // Cancel works without a descriptor, and it is sent while the server is still held, so the
  // download cannot have finished first.
  EXPECT_EQ(s.call("store_asset_cancel", "").json, nullptr);
  {
    std::lock_guard<std::mutex> lock(m);
    release = true;
  }
  // The held handler has to be let go even after a cancel, or the server thread would stay in its
  // wait.
  cv.notify_all();
  EXPECT_EQ(text_of(second.get()), "store_download:cancelled");
  EXPECT_EQ(s.files(), std::vector<std::string>{});
  EXPECT_EQ(s.call("store_asset_download", doc).bytes, bytes(content));  // a new one starts at once
}

TEST(StoreDownload, AnswersThatAreNotTheFileAreRefused) {
  Store s;
  const std::string content = "PK chart";
  struct Case { const char* name; std::function<void(httplib::Response&)> answer; const char* reason; };
  // "PK chars" has the same eight bytes in length as the content, so the hash alone tells them
  // apart. "Paused" takes both a 503 and the code in a short body: a 500 with the same body, or
  // 5000 spaces before it, counts as unavailable. The redirect is not followed, and the last
  // answer promises eight bytes but breaks off after two.
  const std::vector<Case> cases = {
      {"one byte too many", [&](httplib::Response& r) { r.set_content(content + "!", "application/zip"); }, "integrity"},
      {"right length, wrong hash", [&](httplib::Response& r) { r.set_content("PK chars", "application/zip"); }, "integrity"},
      {"a type parameter", [&](httplib::Response& r) { r.set_content(content, "application/zip; charset=binary"); }, "integrity"},
      {"429", [&](httplib::Response& r) { r.status = 429; r.set_content("slow down", "text/plain"); }, "rate_limited"},
      {"503 paused", [&](httplib::Response& r) { r.status = 503; r.set_content(R"({"code":"downloads_paused"})", "application/json"); }, "paused"},
      {"500 paused body", [&](httplib::Response& r) { r.status = 500; r.set_content(R"({"code":"downloads_paused"})", "application/json"); }, "unavailable"},
      {"503 long body", [&](httplib::Response& r) { r.status = 503; r.set_content(std::string(5000, ' ') + R"({"code":"downloads_paused"})", "application/json"); }, "unavailable"},
      {"a redirect", [&](httplib::Response& r) { r.set_redirect("/api/v2/store/elsewhere", 302); }, "unavailable"},
      {"cut off", [&](httplib::Response& r) {
         r.set_content_provider(content.size(), "application/zip", [](std::size_t, std::size_t, httplib::DataSink& sink) {
           sink.write("PK", 2);
           return false;
         });
       }, "network"},
  };
  // The route is registered once and answers through this pointer. The downloads run one after
  // another, so it changes only between requests.
  const Case* current = nullptr;
  s.service.server().Post("/api/v2/store/stream", [&](const httplib::Request&, httplib::Response& res) { current->answer(res); });
  const std::string doc = document_of(payload(s.endpoint(), content));
  for (const Case& c : cases) {
    current = &c;
    EXPECT_EQ(text_of(s.call("store_asset_download", doc)), std::string("store_download:") + c.reason) << c.name;
    EXPECT_EQ(s.files(), std::vector<std::string>{}) << c.name;
  }
  s.service.stop();
  EXPECT_EQ(text_of(s.call("store_asset_download", doc)), "store_download:network");
}

TEST(StoreCache, TheSweepKeepsTheNewestWithinItsLimits) {
  auto entries = [](std::size_t n, std::uint64_t size) {
    std::vector<CacheEntry> out;
    // f0 is the oldest and times rise by one, so the expected evictions read in index order.
    for (std::size_t i = 0; i < n; ++i) out.push_back(CacheEntry{"f" + std::to_string(i), size, std::int64_t(1000 + i)});
    return out;
  };
  // The new file counts: 4095 plus one is within the limit of 4096 files, while 4096 plus one
  // costs the oldest.
  EXPECT_TRUE(plan_eviction(entries(4095, 1), 1).paths.empty());
  EXPECT_EQ(plan_eviction(entries(4096, 1), 1).paths, std::vector<std::string>{"f0"});
  auto big = entries(50, 10ull << 20);  // 500 MiB
  Eviction plan = plan_eviction(big, 20ull << 20);
  EXPECT_EQ(plan.paths, std::vector<std::string>{"f0"});  // 490 MiB left: room for the 20 MiB
  EXPECT_TRUE(plan.fits);
  auto mixed = entries(3, 200ull << 20);
  mixed.push_back(CacheEntry{"undated", 1, std::nullopt});
  // An entry without a date goes first, though its one byte frees almost nothing. Dropping f0 then
  // leaves 400 MiB, which with the new 200 is still too much, so f1 goes as well.
  EXPECT_EQ(plan_eviction(mixed, 200ull << 20).paths, (std::vector<std::string>{"undated", "f0", "f1"}));
  EXPECT_FALSE(plan_eviction({}, kCacheBytes + 1).fits);

  TempDir dir;
  for (int i = 0; i < 4096; ++i) {
    const std::string path = dir.path + "/" + std::to_string(i);
    std::ofstream(path) << "x";
    // The two entries are access and modification time. One second apart per file makes "0" the
    // oldest without depending on how fast the files are written.
    struct timespec times[2] = {{1700000000 + i, 0}, {1700000000 + i, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
  }
  std::ofstream(dir.path + "/old.partial") << "left over";
  fs::create_symlink(dir.path + "/1", dir.path + "/link");
  // One file must go to make room for one more, and that is "0". Since "1" survives, neither the
  // leftover partial file nor the link was counted against the limit.
  EXPECT_EQ(prepare_cache(dir.path, 1), std::nullopt);
  EXPECT_FALSE(fs::exists(dir.path + "/0"));
  EXPECT_FALSE(fs::exists(dir.path + "/old.partial"));
  EXPECT_TRUE(fs::exists(dir.path + "/1"));
  EXPECT_TRUE(fs::is_symlink(dir.path + "/link"));
  EXPECT_EQ(prepare_cache(dir.path + "/missing", 1), "store_download:storage");
}
