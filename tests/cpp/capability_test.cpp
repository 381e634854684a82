/*
 * Checks which paths, commands, windows and addresses the capability from `default_capability`
 * lets through, and that the command table, the dispatcher and the permission manifest agree with
 * it. Roots builds a throwaway directory tree on disk, because path decisions depend on symlinks
 * that really exist. The scope tests put an operation and a path to `path_allowed`, while the
 * others use `refuse`, `url_allowed` or the lists of names. NullSink fills the interfaces of the
 * shell, so the program's commands can be registered without a window.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "app/app_states.hpp"
#include "lib/capability.hpp"
#include "lib/command_table.hpp"
#include "app/commands.hpp"
#include "lib/permissions.hpp"
#include "ocr/state.hpp"
#include "subject/state.hpp"
#include "lib/test_commands.hpp"

using namespace quillora_lib;
namespace fs = std::filesystem;

namespace {

// A temporary home with the three roots, as on a user's machine.
struct Roots {
  // Top of the temporary tree. The three roots lie below it, so removing it clears them as well.
  fs::path base;
  AppPaths paths;
  Roots() {
    // mkdtemp writes the unique suffix into this buffer, so it has to be a writable array and not
    // a pointer to a literal.
    char tmpl[] = "/tmp/quillora-scope-XXXXXX";
    base = mkdtemp(tmpl);
    paths.config_dir = (base / "config/com.fenwarder.quillora").string();
    paths.local_data_dir = (base / "data/com.fenwarder.quillora").string();
    paths.documents_dir = (base / "home/Documents").string();
    // Missing parents are created too, so the documents folder comes into being through its
    // Quillora subfolder.
    for (const auto& d : {paths.config_dir, paths.local_data_dir, paths.documents_dir + "/Quillora"})
      fs::create_directories(d);
  }
  // remove_all deletes symlinks without following them, so the link to /etc/passwd made by a test
  // does not touch its target.
  ~Roots() { fs::remove_all(base); }
};

// The second value is the maker's host, on which the address test below depends.
config::AppConfig test_config() { return config::build_app_config({"1.0.2", "maker.example", "u.example", "", ""}); }

// One object plays several interfaces at once and drops what it is given, which is enough for
// tests that register commands but do not run them.
struct NullSink : EventSink, ChannelSink, MainThread, TestHost, DialogService {
  void emit(const std::string&, const Json&) override {}
  void deliver(std::uint32_t, std::uint64_t, const Json&) override {}
  // Reports success without running or keeping the task, so a test must not wait for posted work.
  bool post(std::function<void()>) override { return true; }
  void finish(unsigned, unsigned, const std::vector<std::string>&) override {}
  WindowState main_window() override { return {}; }
  void resize_main_window(int, int) override {}
  void queue_dialog_answer(std::vector<std::string>) override {}
  void request_close_main_window() override {}
  // Answers at once with an empty list, so whoever asked is not left waiting for a user.
  void show(const DialogRequest&, std::function<void(std::vector<std::string>)> done) override { done({}); }
};

}  // namespace

// Dots and doubled slashes are folded, symlinks are followed in the part that exists, and names
// not yet on disk are kept. In `missing/../../escape` the first `..` cancels `missing` and the
// second drops the base's own name, so the result lies beside the base. At the root, `..` stays at
// the root. A relative or empty path has no result.
TEST(PathResolution, DotsSlashesAndSymlinks) {
  Roots r;
  fs::create_directories(r.base / "real/inner");
  fs::create_directory_symlink(r.base / "real", r.base / "link");
  // The temporary directory may itself be reached through a symlink, so the expected paths start
  // from its canonical form.
  std::string b = fs::canonical(r.base).string();
  struct Case {
    std::string in;
    std::optional<std::string> out;
  } cases[] = {
      {b + "/real/./inner//x.json", b + "/real/inner/x.json"},
      {b + "/real/inner/../x", b + "/real/x"},
      {b + "/link/inner/new/file", b + "/real/inner/new/file"},  // symlink of the existing prefix
      {b + "/missing/../../escape", fs::path(b).parent_path().string() + "/escape"},
      {"/../../etc/passwd", "/etc/passwd"},
      {"relative/path", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve_path(c.in), c.out) << c.in;
}

TEST(PathGlob, OneSegmentOrMany) {
  struct Case {
    const char* pattern;
    const char* path;
    bool match;
  } cases[] = {
      {"/a/*", "/a/b", true},          {"/a/*", "/a/b/c", false},      {"/a/**", "/a/b/c", true},
      {"/a/**", "/a", true},           {"/a/**/z", "/a/z", true},      {"/a/**/z", "/a/b/c/z", true},
      {"/a/.x.ql-tmp-*", "/a/.x.ql-tmp-123", true},                      {"/a/.x.ql-tmp-*", "/a/.x.ql-tmp-1/2", false},
      {"/a/b", "/a/b", true},          {"/a/b", "/a/bc", false},        {"/a/*.json", "/a/s.json", true},
      {"/a/*.json", "/a/s.json.bak", false},
  };
  for (const auto& c : cases) EXPECT_EQ(glob_match(c.pattern, c.path), c.match) << c.pattern << " ~ " << c.path;
}

// The files named here are not created, apart from the two links, so the answer comes from the
// path and not from a file being there.
TEST(FileScope, TheScopeTableOfWindowMain) {
  Roots r;
  Capability cap = default_capability(test_config(), r.paths);
  const std::string cfg = r.paths.config_dir, data = r.paths.local_data_dir, docs = r.paths.documents_dir;
  // Both links sit inside an allowed root and are made after the capability, so a check has to
  // resolve them when it is asked. One leads to the other allowed root, where the deny rules still
  // hold, and one leads out to a system file.
  fs::create_directory_symlink(data, fs::path(cfg) / "data-link");
  fs::create_symlink("/etc/passwd", fs::path(cfg) / "passwd-link");
  struct Case {
    // The operation matters as much as the path: chart.quillora may be read but not written or
    // removed.
    const char* op;
    std::string path;
    bool allowed;
  } cases[] = {
      {"plugin:fs|read_text_file", cfg + "/settings.json", true},
      {"plugin:fs|write_text_file", cfg + "/settings.json", true},
      {"plugin:fs|read_file", data + "/recents.json", true},
      {"plugin:fs|mkdir", data + "/logs", true},
      {"plugin:fs|read_dir", cfg, true},
      // the native records, in both roots, and their temporary siblings
      {"plugin:fs|read_text_file", data + "/file-access.json", false},
      {"plugin:fs|read_text_file", data + "/charts-folder.json", false},
      {"plugin:fs|write_file", data + "/.file-access.json.ql-tmp-42", false},
      {"plugin:fs|read_file", data + "/.charts-folder.json.ql-tmp-x", false},
      {"plugin:fs|read_text_file", cfg + "/file-access.json", false},
      {"plugin:fs|write_text_file", cfg + "/charts-folder.json", false},
      {"plugin:fs|read_file", cfg + "/sub/../file-access.json", false},
      {"plugin:fs|read_file", cfg + "/data-link/file-access.json", false},  // through a symlink
      {"plugin:fs|read_file", data + "/file-access.json.bak", true},
      // escapes
      {"plugin:fs|read_file", cfg + "/../../home/secret", false},
      {"plugin:fs|read_file", cfg + "/passwd-link", false},
      {"plugin:fs|read_file", "/etc/passwd", false},
      {"plugin:fs|read_file", "settings.json", false},
      // the documents folder: only "Quillora", only through single operations
      {"plugin:fs|mkdir", docs + "/Quillora", true},
      {"plugin:fs|read_dir", docs + "/Quillora", true},
      {"plugin:fs|exists", docs + "/Quillora", true},
      {"plugin:fs|exists", docs + "/Quillora/a/b.quillora", true},
      {"plugin:fs|read_file", docs + "/Quillora/chart.quillora", true},
      {"plugin:fs|stat", docs + "/Quillora/chart.quillora", true},
      {"plugin:fs|write_file", docs + "/Quillora/chart.quillora", false},
      {"plugin:fs|remove", docs + "/Quillora/chart.quillora", false},
      {"plugin:fs|mkdir", docs + "/Quillora/sub", false},
      {"plugin:fs|read_dir", docs + "/Quillora/sub", false},
      {"plugin:fs|read_file", docs + "/other.txt", false},
      {"plugin:fs|read_file", docs + "/Quillora/../other.txt", false},
  };
  for (const auto& c : cases) EXPECT_EQ(cap.path_allowed(c.op, c.path), c.allowed) << c.op << " " << c.path;
}

TEST(FileScope, FilesHandedOverAtRunTime) {
  Roots r;
  Capability cap = default_capability(test_config(), r.paths);
  // Lies outside the three roots, so nothing in it is allowed until it is handed over.
  std::string outside = (r.base / "elsewhere").string();
  fs::create_directories(outside + "/deep/er");
  EXPECT_FALSE(cap.path_allowed("plugin:fs|read_file", outside + "/a*.quillora"));
  // The `*` is part of the file's name here. Read as a pattern, it would open ab.quillora as well.
  cap.file_scope().allow_file(outside + "/a*.quillora");
  EXPECT_TRUE(cap.path_allowed("plugin:fs|read_file", outside + "/a*.quillora"));
  EXPECT_FALSE(cap.path_allowed("plugin:fs|read_file", outside + "/ab.quillora"));  // taken literally
  // With false the grant covers direct children: deep/x passes and deep/er/x does not.
  cap.file_scope().allow_directory(outside + "/deep", false);
  EXPECT_TRUE(cap.path_allowed("plugin:fs|read_file", outside + "/deep/x"));
  EXPECT_FALSE(cap.path_allowed("plugin:fs|read_file", outside + "/deep/er/x"));
  // Granting the same folder again with true widens the earlier grant to the levels below.
  cap.file_scope().allow_directory(outside + "/deep", true);
  EXPECT_TRUE(cap.path_allowed("plugin:fs|read_file", outside + "/deep/er/x"));
  // Deny still wins over an addition.
  cap.file_scope().allow_file(r.paths.local_data_dir + "/file-access.json");
  EXPECT_FALSE(cap.path_allowed("plugin:fs|read_file", r.paths.local_data_dir + "/file-access.json"));
}

// `refuse` gives a reason text, or nothing when the call may go on, so EXPECT_TRUE here means that
// the call is turned down.
TEST(Capability, RefusesOtherWindowsPagesAndDeniedCommands) {
  Roots r;
  Capability cap = default_capability(test_config(), r.paths);
  EXPECT_EQ(cap.refuse("platform_info", "main", true, true), std::nullopt);
  EXPECT_EQ(cap.refuse("plugin:updater|check", "main", true, true), std::nullopt);
  EXPECT_EQ(cap.refuse("platform_info", "other", true, true), "platform_info not allowed on window \"main\"");
  EXPECT_TRUE(cap.refuse("platform_info", "main", false, true));
  EXPECT_TRUE(cap.refuse("plugin:dialog|message", "main", true, true));
  EXPECT_TRUE(cap.refuse("plugin:process|exit", "main", true, true));
  // The last argument is false here and for Platform_info below, yet this name gets a refusal and
  // that one passes.
  EXPECT_TRUE(cap.refuse("plugin:window|set_size", "main", true, false));
  // Names nobody knows go on to the dispatcher's not-found answer.
  EXPECT_EQ(cap.refuse("Platform_info", "main", true, false), std::nullopt);
  // A deny added at run time beats the allow that let the same call through at the top of this
  // test.
  cap.grant("deny-platform-info");
  EXPECT_TRUE(cap.refuse("platform_info", "main", true, true));
}

TEST(Capability, OpensOnlyHttpsAddressesOnTheMakersHost) {
  Roots r;
  Capability cap = default_capability(test_config(), r.paths);
  // The host is compared without regard to letter case, and a query is accepted.
  for (const char* ok : {"https://maker.example/help", "https://MAKER.example/privacy?x=1"})
    EXPECT_TRUE(cap.url_allowed(ok)) << ok;
  // The host must match as a whole, so maker.example.evil.com fails although it begins correctly.
  // A user part, a port, another scheme or a missing slash after the host is refused too.
  for (const char* bad : {"http://maker.example/help", "https://maker.example", "https://maker.example.evil.com/",
                          "https://evil.com/maker.example/", "https://user@maker.example/", "file:///etc/passwd",
                          "https://maker.example:8443/"})
    EXPECT_FALSE(cap.url_allowed(bad)) << bad;
}

TEST(CommandTable, DispatcherManifestAndCapabilityListTheSameCommands) {
  Roots r;
  config::AppConfig cfg = test_config();
  ManagedStates states;
  register_app_states(states);
  WorkerPool pool(1);
  Dispatcher dispatcher(pool);
  NullSink sink;
  Capability cap = default_capability(cfg, r.paths);
  // The context is wired to the objects above, so they have to be declared first and outlive it.
  // The capability comes before it because its file scope is passed in.
  AppContext ctx{cfg, r.paths, states, pool, sink, sink, sink, cap.file_scope(), &sink, {}, &sink, &cap};
  auto areas = register_commands(dispatcher, ctx);


  std::set<std::string> registered, plugin_ops;
  // rfind with start position 0 can match only at the front, which makes it a prefix test. It
  // splits plugin operations from the program's own commands.
  for (const auto& n : dispatcher.names()) (n.rfind("plugin:", 0) == 0 ? plugin_ops : registered).insert(n);
  std::set<std::string> table(application_commands().begin(), application_commands().end());
  // Comparing sets catches both mistakes: a handler missing from the table and a table name
  // without a handler.
  EXPECT_EQ(registered, table);

  // Each command of the table needs an allow and a deny permission, so both sets must equal the
  // table.
  std::set<std::string> allow, deny;
  for (const auto& p : permission_manifest()) (p.allow ? allow : deny).insert(p.command);
  EXPECT_EQ(allow, table);
  EXPECT_EQ(deny, table);
  EXPECT_EQ(permission_id("save_file_atomic", true), "allow-save-file-atomic");
  EXPECT_EQ(permission_id("save_file_atomic", false), "deny-save-file-atomic");

  std::set<std::string> granted;
  for (const auto& c : cap.allowed_commands())
    if (c.rfind("plugin:", 0) != 0) granted.insert(c);
  // The program's own commands must match exactly. Plugin operations are checked one way, so the
  // capability may name some that the dispatcher does not register.
  EXPECT_EQ(granted, table);
  // Every operation of the shell's services that exists is granted.
  for (const auto& op : plugin_ops) EXPECT_TRUE(cap.allowed_commands().count(op)) << op;
}

// The second registration has to throw instead of quietly replacing or doubling a state that is
// already there.
TEST(ManagedStateRegistration, ATypeRegisteredTwiceStopsStartUp) {
  ManagedStates states;
  register_app_states(states);
  EXPECT_TRUE(states.has<subject::SubjectState>() && states.has<ocr::OcrState>());
  EXPECT_THROW(register_app_states(states), std::logic_error);
}
