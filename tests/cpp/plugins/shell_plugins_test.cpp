/*
 * Sends plugin operations by name through a real dispatcher and checks what reaches the in-memory
 * fakes that stand behind dialogs, window, opener and event sink. The fixture lends its fakes to
 * the plugins by pointer before the operations are registered, so a test reads both the command's
 * reply and the state the fake recorded. The capability is shared too: a path picked in a dialog
 * widens its file scope, and the URL check asks it at call time. The last two tests skip the
 * fixture and call the program lookup and the dialog answer loader directly on files in temporary
 * folders.
 */
#include "plugins/shell_plugins.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <future>

#include "lib/capability.hpp"
#include "plugins/dialog_answers.hpp"
#include "calls.hpp"

using namespace quillora_lib;
using namespace quillora_lib::plugins;
namespace fs = std::filesystem;

namespace {

struct ScriptedDialogs : DialogService {
  std::deque<std::vector<std::string>> answers;
  std::vector<DialogRequest> asked;
  void show(const DialogRequest& r, std::function<void(std::vector<std::string>)> done) override {
    asked.push_back(r);
    // An exhausted script answers with an empty list, which is also how a scripted cancel looks.
    // The emptiness check comes first because front() on an empty deque is undefined.
    auto a = answers.empty() ? std::vector<std::string>{} : answers.front();
    if (!answers.empty()) answers.pop_front();
    done(a);
  }
};

// One object plays opener, window and event sink, so a test can see across the three what an
// operation did and, by an unchanged list, what it refused to do.
struct FakeDesktop : DesktopOpener, WindowControl, EventSink {
  std::vector<std::string> opened, titles;
  std::vector<std::pair<std::string, Json>> emitted;
  bool full = false;
  std::optional<std::string> open_url(const std::string& url) override {
    opened.push_back(url);
    return std::nullopt;
  }
  std::optional<std::string> reveal(const std::string&) override { return std::nullopt; }
  void set_title(const std::string& t) override { titles.push_back(t); }
  void set_fullscreen(bool on) override { full = on; }
  bool is_fullscreen() const override { return full; }
  bool set_background_color(const Json& c) override { return c.is_string(); }
  void destroy() override {}
  void print_page() override {}
  void emit(const std::string& name, const Json& payload) override { emitted.emplace_back(name, payload); }
};

class ShellPluginsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so the template has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/ql-shell-plugins-XXXXXX";
    base = mkdtemp(tmpl);
    capability.allow_url_host("maker.example");
    ShellServices s;
    s.app = {"Quillora", "1.2.3", "com.example.quillora", "2.50.0"};
    s.dialogs = &dialogs;
    s.file_scope = &capability.file_scope();
    s.url_allowed = [this](const std::string& url) { return capability.url_allowed(url); };
    s.events = &desktop;
    s.window = &desktop;
    s.opener = &desktop;
    plugins = std::make_unique<ShellPlugins>(std::move(s));
    plugins->register_operations(dispatcher);
  }
  void TearDown() override { fs::remove_all(base); }

  CommandReply call(const std::string& name, Json args = Json::object()) {
    return quillora_test::answer_of(dispatcher, quillora_test::json_call(name, std::move(args)));
  }

  fs::path base;
  Capability capability;
  ScriptedDialogs dialogs;
  FakeDesktop desktop;
  WorkerPool pool{2};
  Dispatcher dispatcher{pool};
  // Declared last so it is destroyed first, while the fakes, the capability and the dispatcher it
  // was wired to still exist. Likewise pool stands before dispatcher, which is built from it.
  std::unique_ptr<ShellPlugins> plugins;
};

}  // namespace

TEST_F(ShellPluginsTest, DialogAnswersCancelOrAPathThatAloneJoinsTheScope) {
  std::string picked = (base / "picked.quillora").string(), neighbour = (base / "other.quillora").string();
  std::ofstream(picked) << "x";
  // The first dialog is cancelled and must answer null and leave the path refused; the second
  // picks the file, and from then on that path is allowed.
  dialogs.answers = {{}, {picked}};
  Json options = {{"title", "Open"}, {"multiple", false}, {"directory", false},
                  {"filters", {{{"name", "Charts"}, {"extensions", {"quillora"}}}}}};
  EXPECT_TRUE(call("plugin:dialog|open", {{"options", options}}).json.is_null());
  EXPECT_FALSE(capability.path_allowed("plugin:fs|read_file", picked));
  EXPECT_EQ(call("plugin:dialog|open", {{"options", options}}).json, picked);
  EXPECT_TRUE(capability.path_allowed("plugin:fs|read_file", picked));
  // The neighbour lies in the same folder, so this fails if a pick ever opens the folder instead
  // of the single file.
  EXPECT_FALSE(capability.path_allowed("plugin:fs|read_file", neighbour));
  ASSERT_EQ(dialogs.asked.size(), 2u);
  EXPECT_EQ(dialogs.asked[0].title, "Open");
  EXPECT_EQ(dialogs.asked[0].filters.at(0).extensions, std::vector<std::string>{"quillora"});
}

TEST_F(ShellPluginsTest, SaveDialogStartsInTheFolderWithTheSuggestedName) {
  dialogs.answers = {{(base / "mine.png").string()}, {}};
  // The default path is split: its existing folder becomes the starting folder, in canonical form,
  // and the last part becomes the suggested name. The bare "chart.png" further down has no folder
  // part, so it yields a name alone.
  EXPECT_EQ(call("plugin:dialog|save", {{"options", {{"defaultPath", base.string() + "/chart.png"}}}}).json,
            (base / "mine.png").string());
  EXPECT_TRUE(call("plugin:dialog|save", {{"options", {{"defaultPath", "chart.png"}}}}).json.is_null());
  ASSERT_EQ(dialogs.asked.size(), 2u);
  EXPECT_EQ(dialogs.asked[0].kind, DialogRequest::Kind::SaveFile);
  EXPECT_EQ(dialogs.asked[0].default_folder.value_or(""), fs::canonical(base).string());
  EXPECT_EQ(dialogs.asked[0].suggested_name.value_or(""), "chart.png");
  EXPECT_FALSE(dialogs.asked[1].default_folder);
  EXPECT_EQ(dialogs.asked[1].suggested_name.value_or(""), "chart.png");
}

TEST_F(ShellPluginsTest, TheOpenerOpensOnlyTheMakersHostOverHttps) {
  EXPECT_TRUE(call("plugin:opener|open_url", {{"url", "https://maker.example/help"}}).ok());
  // The refused URLs differ from the allowed one in one respect or more: plain http, another host,
  // the maker's name as the front of a longer host, the maker's name as user info before the @
  // (the host there is evil.test), and schemes other than https.
  for (const char* url : {"http://maker.example/help", "https://elsewhere.example/", "https://maker.example.evil.test/",
                          "https://maker.example@evil.test/", "file:///etc/passwd", "javascript:alert(1)"}) {
    auto r = call("plugin:opener|open_url", {{"url", url}});
    EXPECT_FALSE(r.ok()) << url;
    EXPECT_NE(r.json.get<std::string>().find("not allowed"), std::string::npos) << url;
  }
  // The refused URLs must not have reached the opener at all, so the list still holds just the
  // first one.
  EXPECT_EQ(desktop.opened, std::vector<std::string>{"https://maker.example/help"});
  EXPECT_FALSE(call("plugin:opener|reveal_item_in_dir", {{"path", "relative"}}).ok());
  EXPECT_TRUE(call("plugin:opener|reveal_item_in_dir", {{"path", base.string()}}).ok());
}

TEST_F(ShellPluginsTest, WindowAppAndEventOperations) {
  EXPECT_TRUE(call("plugin:window|set_title", {{"label", "main"}, {"value", "Chart — Quillora"}}).ok());
  EXPECT_FALSE(call("plugin:window|set_title", {{"label", "other"}, {"value", "x"}}).ok());
  EXPECT_EQ(desktop.titles, std::vector<std::string>{"Chart — Quillora"});
  EXPECT_TRUE(call("plugin:window|set_fullscreen", {{"label", "main"}, {"value", true}}).ok());
  EXPECT_EQ(call("plugin:window|is_fullscreen", {{"label", "main"}}).json, true);
  EXPECT_FALSE(call("plugin:window|set_background_color", {{"label", "main"}, {"value", 12}}).ok());

  EXPECT_EQ(call("plugin:app|version").json, "1.2.3");
  EXPECT_EQ(call("plugin:app|identifier").json, "com.example.quillora");

  auto id = call("plugin:event|listen", {{"event", "deep-link"}, {"target", {{"kind", "Any"}}}, {"handler", 3}});
  ASSERT_TRUE(id.ok());
  EXPECT_EQ(plugins->listener_count(), 1u);
  EXPECT_TRUE(call("plugin:event|unlisten", {{"event", "deep-link"}, {"eventId", id.json}}).ok());
  EXPECT_EQ(plugins->listener_count(), 0u);
  EXPECT_TRUE(call("plugin:event|emit", {{"event", "chart-saved"}, {"payload", {{"n", 1}}}}).ok());
  // Emitting to another target is answered as a success but passes nothing on; together with the
  // refused event name this leaves one recorded event below.
  EXPECT_TRUE(call("plugin:event|emit_to", {{"target", "elsewhere"}, {"event", "x"}}).ok());
  EXPECT_FALSE(call("plugin:event|emit", {{"event", "bad name!"}}).ok());
  ASSERT_EQ(desktop.emitted.size(), 1u);
  EXPECT_EQ(desktop.emitted[0].first, "chart-saved");
  EXPECT_EQ(desktop.emitted[0].second, Json({{"n", 1}}));
}

TEST(InstalledProgram, FixedFromArgv0AgainstTheWorkingFolderOrPath) {
  char tmpl[] = "/tmp/ql-program-XXXXXX";
  fs::path dir = mkdtemp(tmpl);
  fs::create_directories(dir / "bin");
  std::ofstream(dir / "bin/quillora") << "#!/bin/sh\n";
  fs::permissions(dir / "bin/quillora", fs::perms::owner_all);
  std::ofstream(dir / "bin/plain") << "not executable";
  std::string bin = (dir / "bin").string();
  // A name containing a slash is resolved against the working folder, and "." and ".." parts are
  // folded away in the result.
  EXPECT_EQ(installed_program_path("./bin/quillora", dir.string(), std::nullopt), bin + "/quillora");
  EXPECT_EQ(installed_program_path(bin + "/../bin/quillora", "/", std::nullopt), bin + "/quillora");
  // A bare name is looked up along the search path. The relative entry is passed over and the
  // absolute one after it supplies the program.
  EXPECT_EQ(installed_program_path("quillora", "/", "relative:" + bin), bin + "/quillora");
  // The working folder does hold the program here, yet a relative entry, an empty one and "." must
  // not lead to it.
  EXPECT_FALSE(installed_program_path("quillora", bin, std::string("relative::.")));
  EXPECT_FALSE(installed_program_path("plain", "/", bin));
  EXPECT_FALSE(installed_program_path("", "/", bin));
  fs::remove_all(dir);
}

TEST(DialogAnswersFile, PathsNullsAndBadFiles) {
  char tmpl[] = "/tmp/ql-answers-XXXXXX";
  fs::path dir = mkdtemp(tmpl);
  std::string good = (dir / "good.json").string(), bad = (dir / "bad.json").string(), error;
  // A string is a pick of one path, null a cancel and an inner array a pick of several, giving
  // lists of one, zero and two paths.
  std::ofstream(good) << R"(["/a/b.quillora", null, ["/x", "/y"]])";
  auto answers = load_dialog_answers(good, error);
  ASSERT_TRUE(answers) << error;
  EXPECT_EQ(*answers, (std::vector<std::vector<std::string>>{{"/a/b.quillora"}, {}, {"/x", "/y"}}));
  // In turn: a root that is no array, an entry that is a number, a null inside an inner array, and
  // text that does not parse.
  for (const char* text : {"{}", "[1]", "[[null]]", "not json"}) {
    std::ofstream(bad, std::ios::trunc) << text;
    EXPECT_FALSE(load_dialog_answers(bad, error)) << text;
    EXPECT_FALSE(error.empty());
  }
  EXPECT_FALSE(load_dialog_answers((dir / "none.json").string(), error));
  fs::remove_all(dir);
}
