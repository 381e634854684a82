/*
 * The tests send plugin:fs operations through a real Dispatcher and compare both the replies and
 * what is then on disk. Each test has a temporary root with an "allowed" and an "outside" folder,
 * and a small function given to FsPlugin decides which paths pass. JSON calls carry their path in
 * the arguments, while raw calls carry it in a header beside the body. Operations on open files
 * pass on the "rid" that an earlier call returned, so those calls depend on their order. The last
 * test needs no plugin and checks the path functions alone.
 */
#include "plugins/fs_plugin.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>

#include "plugins/path_plugin.hpp"
#include "calls.hpp"

using namespace quillora_lib;
using namespace quillora_lib::plugins;
namespace fs = std::filesystem;

namespace {

// Keeps the events for a test that waits on `cv`. Readers of `events` must hold `m`, since emit
// may run on another thread.
struct RecordingSink : EventSink {
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::pair<std::string, Json>> events;
  void emit(const std::string& name, const Json& payload) override {
    std::lock_guard l(m);
    events.emplace_back(name, payload);
    cv.notify_all();
  }
};

class FsPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run side by side out of each other's
    // folders. The removal below clears what an interrupted run with the same id left behind.
    root = fs::temp_directory_path() / ("ql-fs-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "allowed");
    fs::create_directories(root / "outside");
    plugin = std::make_unique<FsPlugin>(
        [this](const std::string& op, const std::string& given, FinalLink final,
               PathReach) -> std::optional<std::string> {
          // Stand-in for the capability: one allowed folder, writes refused under "ro".
          auto path = resolve_path(given, final);
          // The allowed folder is made canonical because the temporary folder may itself be
          // reached through a link, and the resolved path would then not start with the plain
          // name.
          std::string allowed = fs::canonical(root / "allowed").string();
          if (!path) return std::nullopt;
          // The added slash matters: without it "allowed-too" would count as inside "allowed".
          bool inside = *path == allowed || path->rfind(allowed + "/", 0) == 0;
          // A plain prefix, so it covers "ro" and "ro/f" but also a name such as "rows.txt". Only
          // operations with "write" in their name are refused there; mkdir still passes.
          bool read_only = path->rfind(allowed + "/ro", 0) == 0;
          if (!inside || (read_only && op.find("write") != std::string::npos)) return std::nullopt;
          return path;
        },
        &sink);
    plugin->register_operations(dispatcher);
  }
  void TearDown() override {
    // The plugin goes first, so its open files and watches are not left over a folder that is
    // being deleted.
    plugin.reset();
    fs::remove_all(root);
  }

  CommandReply call(const std::string& op, Json args) {
    return quillora_test::answer_of(dispatcher, quillora_test::json_call("plugin:fs|" + op, std::move(args)));
  }
  CommandReply call_raw(const std::string& op, const std::string& path, std::string body, Json options = Json::object()) {
    return run(quillora_test::raw_call("plugin:fs|" + op, path, body, options));
  }
  CommandReply run(CommandRequest req) { return quillora_test::answer_of(dispatcher, std::move(req)); }
  std::string p(const std::string& rel) { return (root / rel).string(); }

  fs::path root;
  // Declared before the dispatcher that uses it, and so destroyed after it. The sink likewise
  // outlives the plugin that holds its address.
  WorkerPool pool{4};
  Dispatcher dispatcher{pool};
  RecordingSink sink;
  std::unique_ptr<FsPlugin> plugin;
};

std::string text_of(const CommandReply& r) { return std::string(r.bytes.begin(), r.bytes.end()); }

}  // namespace

TEST_F(FsPluginTest, WritesAndReadsWholeFilesWithoutLeavingTemporaries) {
  // The path header is percent-decoded, so "a%20b.txt" creates "a b.txt". The JSON call below
  // names the file with a real space.
  ASSERT_TRUE(call_raw("write_text_file", p("allowed/a%20b.txt"), "hello").ok());
  auto read = call("read_text_file", {{"path", p("allowed/a b.txt")}});
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(text_of(read), "hello");
  ASSERT_TRUE(call_raw("write_file", p("allowed/a b.txt"), " more", {{"append", true}}).ok());
  EXPECT_EQ(text_of(call("read_file", {{"path", p("allowed/a b.txt")}})), "hello more");
  // createNew must fail on an existing file, and 17 is the system's EEXIST.
  auto again = call_raw("write_file", p("allowed/a b.txt"), "x", {{"createNew", true}});
  ASSERT_FALSE(again.ok());
  EXPECT_NE(again.json.get<std::string>().find("(os error 17)"), std::string::npos);
  // Temporary names carry ".ql-", so one left over from any of the writes above would show up
  // here.
  for (const auto& e : fs::directory_iterator(root / "allowed"))
    EXPECT_EQ(e.path().filename().string().find(".ql-"), std::string::npos);
}

TEST_F(FsPluginTest, AWholeFileWriteKeepsThePermissionBitsOfTheFileItReplaces) {
  for (mode_t mode : {0600, 0640, 0644}) {
    // std::to_string prints decimal, so mode 0600 gives "settings-384.json".
    std::string path = p("allowed/settings-" + std::to_string(mode) + ".json");
    std::ofstream(path) << "{}";
    // Set explicitly, because the mode of a newly created file depends on the umask.
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    ASSERT_TRUE(call_raw("write_text_file", path, "{\"a\":1}").ok());
    ASSERT_TRUE(run(quillora_test::json_call("plugin:fs|copy_file", {{"fromPath", path}, {"toPath", path + ".copy"}})).ok());
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type from st_mode and keeps the permission, set-id and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
    EXPECT_EQ(text_of(call("read_text_file", {{"path", path}})), "{\"a\":1}");
  }
}

// A FIFO or a socket in a file's place: every read, open and write refuses it
// at once with a clear error (a FIFO with no writer would block a read for
// ever), and the program goes on answering.
TEST_F(FsPluginTest, AFifoOrASocketInAFilesPlaceIsRefusedAtOnce) {
  std::string fifo = p("allowed/settings.json"), socket_path = p("allowed/Bunny.quillora");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // Strictly less leaves room for the closing zero that strcpy writes.
  ASSERT_LT(socket_path.size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, socket_path.c_str());
  // Binding is enough to create the socket's entry in the folder; nobody needs to listen on it.
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  for (const std::string& path : {fifo, socket_path}) {
    SCOPED_TRACE(path);
    std::vector<CommandRequest> calls = {
        quillora_test::json_call("plugin:fs|read_file", {{"path", path}}),
        quillora_test::json_call("plugin:fs|read_text_file", {{"path", path}}),
        quillora_test::json_call("plugin:fs|read_text_file_lines", {{"path", path}}),
        quillora_test::json_call("plugin:fs|open", {{"path", path}, {"options", {{"read", true}}}}),
        quillora_test::json_call("plugin:fs|open", {{"path", path}, {"options", {{"write", true}}}}),
        quillora_test::json_call("plugin:fs|truncate", {{"path", path}}),
        quillora_test::json_call("plugin:fs|copy_file", {{"fromPath", path}, {"toPath", p("allowed/copy")}}),
        quillora_test::raw_call("plugin:fs|write_file", path, "x"),
        quillora_test::raw_call("plugin:fs|write_file", path, "x", {{"append", true}}),
    };
    for (auto& req : calls) {
      // Copied now, because the request is moved away inside the async call and the messages below
      // still need its name.
      std::string name = req.name;
      // Run on a thread of its own so that a call which blocks can be noticed after 20 seconds.
      auto answer = std::async(std::launch::async, [&] { return run(std::move(req)); });
      if (answer.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Let a blocked reader go, so the failure is reported rather than hung.
        int unblock = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
        ADD_FAILURE() << name << " blocked";
        answer.wait();
        ::close(unblock);
        continue;
      }
      CommandReply reply = answer.get();
      ASSERT_FALSE(reply.ok()) << name;
      // The message names the resolved path, which differs from `path` when the temporary folder
      // lies behind a link.
      EXPECT_EQ(reply.json, "not a regular file: " + fs::canonical(path).string()) << name;
    }
  }
  ::close(sock);
  struct stat st {};
  // lstat looks at the entry itself and does not open it, so it cannot block on the FIFO.
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));  // refused, never replaced
  EXPECT_TRUE(call("exists", {{"path", fifo}}).json.get<bool>());
}

TEST_F(FsPluginTest, RefusesPathsOutsideTheScope) {
  std::ofstream(p("outside/secret.txt")) << "s";
  fs::create_directories(root / "allowed" / "ro");
  fs::create_symlink(root / "outside", root / "allowed" / "link");
  struct Case {
    std::string op;
    Json args;
  } cases[] = {
      {"read_file", {{"path", p("outside/secret.txt")}}},
      {"read_file", {{"path", "relative/path"}}},
      {"exists", {{"path", p("outside")}}},
      {"read_dir", {{"path", p("outside")}}},
      {"rename", {{"oldPath", p("allowed/x")}, {"newPath", p("outside/x")}}},
  };
  // Both ends of a rename need permission: the last case starts in the allowed folder and is still
  // refused for its target.
  for (const auto& c : cases) {
    auto r = call(c.op, c.args);
    ASSERT_FALSE(r.ok()) << c.op << " " << c.args;
  }
  auto refused = call("read_file", {{"path", p("outside/secret.txt")}});
  EXPECT_NE(refused.json.get<std::string>().find("forbidden path"), std::string::npos);
  EXPECT_FALSE(call_raw("write_file", p("allowed/ro/f"), "x").ok());
  EXPECT_TRUE(call("mkdir", {{"path", p("allowed/ro/sub")}}).ok());
}

TEST_F(FsPluginTest, ReportsOsErrorsAndStatus) {
  auto missing = call("stat", {{"path", p("allowed/none")}});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.json.get<std::string>(), "No such file or directory (os error 2)");
  ASSERT_TRUE(call("mkdir", {{"path", p("allowed/d/e")}, {"options", {{"recursive", true}}}}).ok());
  auto st = call("stat", {{"path", p("allowed/d")}});
  EXPECT_TRUE(st.json["isDirectory"].get<bool>());
  auto list = call("read_dir", {{"path", p("allowed/d")}});
  ASSERT_EQ(list.json.size(), 1u);
  EXPECT_EQ(list.json[0]["name"], "e");
  // The folder still holds "e", so removing it takes the recursive option.
  EXPECT_FALSE(call("remove", {{"path", p("allowed/d")}}).ok());
  EXPECT_TRUE(call("remove", {{"path", p("allowed/d")}, {"options", {{"recursive", true}}}}).ok());
  EXPECT_FALSE(call("exists", {{"path", p("allowed/d")}}).json.get<bool>());
}

TEST_F(FsPluginTest, ReadsTextLinesInBatches) {
  std::string text;
  // 1500 lines ending in CR LF plus one without an ending make 1501. The expected "row 0" shows
  // that the CR is removed with the LF.
  for (int i = 0; i < 1500; ++i) text += "row " + std::to_string(i) + "\r\n";
  text += "last without newline";
  std::ofstream(p("allowed/lines.txt"), std::ios::binary) << text;
  auto first = call("read_text_file_lines", {{"path", p("allowed/lines.txt")}});
  ASSERT_TRUE(first.ok());
  // The first batch must not reach the end, or the follow-up calls below would go untested.
  EXPECT_FALSE(first.json["done"].get<bool>());
  EXPECT_EQ(first.json["lines"][0], "row 0");
  std::vector<std::string> all = first.json["lines"].get<std::vector<std::string>>();
  Json next;
  do {
    next = call("read_text_file_lines_next", {{"rid", first.json["rid"]}}).json;
    // Lines are taken before `done` is looked at, because the final batch may carry both.
    for (const auto& l : next["lines"]) all.push_back(l.get<std::string>());
  } while (!next["done"].get<bool>());
  ASSERT_EQ(all.size(), 1501u);
  EXPECT_EQ(all[1499], "row 1499");
  EXPECT_EQ(all.back(), "last without newline");
  // Reading to the end releases the reader without a close call.
  EXPECT_EQ(plugin->open_resources(), 0u);
}

TEST_F(FsPluginTest, OpenFilesLiveInTheResourceTableUntilThePageGoes) {
  auto rid = call("create", {{"path", p("allowed/h.bin")}});
  ASSERT_TRUE(rid.ok());
  CommandRequest w;
  w.name = "plugin:fs|write";
  w.raw = true;
  // The body is the data itself, so the file's number travels in a header.
  w.headers["rid"] = std::to_string(rid.json.get<std::uint32_t>());
  w.body = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(run(w).json, 4);
  // Whence 0 counts from the start. Of "abcd", offset 1 and length 2 give "bc"; cutting to 2 then
  // leaves "ab", hence the size 2 below.
  EXPECT_EQ(call("seek", {{"rid", rid.json}, {"offset", 1}, {"whence", 0}}).json, 1);
  EXPECT_EQ(text_of(call("read", {{"rid", rid.json}, {"len", 2}})), "bc");
  EXPECT_TRUE(call("ftruncate", {{"rid", rid.json}, {"len", 2}}).ok());
  EXPECT_EQ(call("fstat", {{"rid", rid.json}}).json["size"], 2);
  EXPECT_EQ(plugin->open_resources(), 1u);
  plugin->close_all();
  EXPECT_EQ(plugin->open_resources(), 0u);
  // The old number must not reach a file once the table is emptied.
  EXPECT_FALSE(call("read", {{"rid", rid.json}, {"len", 1}}).ok());
}

TEST_F(FsPluginTest, WatchReportsChangesAsOneEvent) {
  auto id = call("watch", {{"paths", {p("allowed")}}, {"options", {{"recursive", true}, {"delayMs", 50}}}});
  ASSERT_TRUE(id.ok()) << id.json;
  std::ofstream(p("allowed/new.txt")) << "x";
  std::unique_lock l(sink.m);
  ASSERT_TRUE(sink.cv.wait_for(l, std::chrono::seconds(5), [&] { return !sink.events.empty(); }));
  EXPECT_EQ(sink.events[0].first, kFsWatchEvent);
  EXPECT_EQ(sink.events[0].second["id"], id.json);
  // Released before unwatch, since an emit still under way needs this mutex to finish.
  l.unlock();
  EXPECT_TRUE(call("unwatch", {{"rid", id.json}}).ok());
  EXPECT_FALSE(call("watch", {{"paths", {p("outside")}}}).ok());
}

TEST(PathPlugin, LexicalPathArithmetic) {
  EXPECT_EQ(normalize_path("/a/./b/../c//d/"), "/a/c/d");
  // Above the root ".." has nowhere to go and is dropped, while a relative path keeps what it
  // cannot cancel: "a/../../b" becomes "../b".
  EXPECT_EQ(normalize_path("/../x"), "/x");
  EXPECT_EQ(normalize_path("a/../../b"), "../b");
  EXPECT_EQ(join_paths({"/a", "b", "../c"}), "/a/c");
  // An absolute part starts the path afresh.
  EXPECT_EQ(join_paths({"/a", "/etc"}), "/etc");
  EXPECT_EQ(path_dirname("/a/b.txt"), "/a");
  EXPECT_EQ(path_dirname("/a"), "/");
  EXPECT_EQ(path_basename("/a/b.quillora", ".quillora"), "b");
  // Only the part after the last dot counts, without the dot, and a leading dot marks a hidden
  // name rather than an extension.
  EXPECT_EQ(path_extname("/a/b.tar.gz"), "gz");
  EXPECT_EQ(path_extname("/a/.hidden"), "");
}
