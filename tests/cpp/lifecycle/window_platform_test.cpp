#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <future>
#include <limits>
#include <map>

#include "lib/dispatcher.hpp"
#include "lifecycle/commands.hpp"
#include "lifecycle_fixtures.hpp"
#include "open_files/pending_open_files.hpp"
#include "platform/platform.hpp"
#include "quit_guard/quit_gate.hpp"
#include "window/minimum_size.hpp"
#include "window/notices.hpp"

using namespace quillora_lib;
using lifecycle_test::TempDir;

namespace {

// Records what is asked of it and changes nothing else: after set_size, inner_size still reports
// the old width and height.
class FakeWindow : public window::SizedWindow {
 public:
  double inset = 0;
  // width and height are physical pixels; dividing them by scale gives the units in which the
  // minimum is stated.
  double width, height, scale = 1;
  // Stays empty until a minimum is set, so a test can tell "not asked" from any size.
  std::optional<std::pair<double, double>> min_set;
  std::vector<std::pair<double, double>> resized;
  // Makes both setters return an error text and record nothing. nullopt is their sign of success.
  bool fail_requests = false;

  FakeWindow(double w, double h, double s = 1) : width(w), height(h), scale(s) {}
  double title_bar_inset() override { return inset; }
  std::optional<std::string> set_min_inner_size(double w, double h) override {
    if (fail_requests) return "no display";
    min_set = {w, h};
    return std::nullopt;
  }
  std::optional<std::pair<double, double>> inner_size() override { return std::pair{width, height}; }
  std::optional<double> scale_factor() override { return scale; }
  std::optional<std::string> set_size(double w, double h) override {
    if (fail_requests) return "no display";
    resized.emplace_back(w, h);
    return std::nullopt;
  }
};

// The size of the content alone; a title bar inset is added to the height.
const window::MinimumSize kMain{960, 640};

}  // namespace

TEST(MinimumWindowSize, StartUpSetsTheMinimumAndGrowsOnlyWhatIsTooSmall) {
  FakeWindow big(1280, 800);
  big.inset = 28;
  window::check_minimum_size(big, kMain, true);
  // 640 plus the inset of 28 gives 668. At 1280 by 800 the window is already large enough, so no
  // resize follows.
  EXPECT_EQ(big.min_set, (std::pair<double, double>{960, 668}));
  EXPECT_TRUE(big.resized.empty());

  // 1600 by 1000 pixels at scale 2 is only 800 by 500, below the minimum both ways. The new size
  // is requested in unscaled units, 960 by 640.
  FakeWindow gtk(2 * 800, 2 * 500, 2);  // GTK: no inset, scale 2
  window::check_minimum_size(gtk, kMain, true);
  EXPECT_EQ(gtk.min_set, (std::pair<double, double>{960, 640}));
  EXPECT_EQ(gtk.resized, (std::vector<std::pair<double, double>>{{960, 640}}));
}

TEST(MinimumWindowSize, HalfAPointOfRoundingIsLeftAlone) {
  // The height needed is 640 + 28 = 668. This window is 0.4 short, within the half point allowed.
  FakeWindow close(1000, 667.6);
  close.inset = 28;
  window::check_minimum_size(close, kMain, false);
  EXPECT_TRUE(close.resized.empty());
  EXPECT_FALSE(close.min_set);  // a resize check never sets the minimum again

  // 0.6 short is too much, so the height grows to 668 while the width, already sufficient, stays
  // 1000.
  FakeWindow short_one(1000, 667.4);
  short_one.inset = 28;
  window::check_minimum_size(short_one, kMain, false);
  EXPECT_EQ(short_one.resized, (std::vector<std::pair<double, double>>{{1000, 668}}));
}

TEST(MinimumWindowSize, UnusableInsetsCountAsZeroAndFailuresOnlyLog) {
  // NaN compares false with every number, so a range check has to be phrased so that NaN falls on
  // the refused side.
  for (double bad : {150.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()})
    EXPECT_EQ(window::usable_title_bar_inset(bad), 0) << bad;
  // 120 is still accepted while 150 above is not.
  EXPECT_EQ(window::usable_title_bar_inset(120), 120);

  FakeWindow failing(100, 100);
  failing.fail_requests = true;
  ::testing::internal::CaptureStderr();
  // The failure of the first request does not stop the second, hence two log lines.
  window::check_minimum_size(failing, kMain, true);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[quillora] could not apply the minimum window size: no display\n"
            "[quillora] could not grow the window to its minimum: no display\n");

  FakeWindow unconfigured(100, 100);
  // A minimum with only one side configured counts as none, even for a window far below 960 wide.
  window::check_minimum_size(unconfigured, {960, std::nullopt}, true);
  EXPECT_FALSE(unconfigured.min_set);
  EXPECT_TRUE(unconfigured.resized.empty());
}

TEST(OpenSourceNotices, OpensTheShippedFileOrAnswersFalse) {
  TempDir res;
  std::vector<std::string> opened;
  window::PathOpener opener = [&](const std::string& p) {
    opened.push_back(p);
    return true;
  };
  EXPECT_FALSE(window::open_source_notices(res.path(), opener));
  EXPECT_FALSE(window::open_source_notices(std::nullopt, opener));
  // A folder bearing the file's name would pass a bare existence test, yet must not reach the
  // opener.
  std::filesystem::create_directories(res.path() + "/legal/open-source-notices.txt");  // a folder
  EXPECT_FALSE(window::open_source_notices(res.path(), opener));
  EXPECT_TRUE(opened.empty());

  // A fresh folder, because in the first one a directory now sits where the file belongs.
  TempDir res2;
  std::string file = res2.file("legal/open-source-notices.txt", "notices");
  EXPECT_TRUE(window::open_source_notices(res2.path(), opener));
  EXPECT_EQ(opened, std::vector<std::string>{file});
  // The opener's own failure is passed on as the result.
  EXPECT_FALSE(window::open_source_notices(res2.path(), [](const std::string&) { return false; }));
}

TEST(LinuxPlatform, FontFolders) {
  using Env = std::map<std::string, std::string>;
  auto dirs = [](Env env) {
    return platform::LinuxPlatform([env](const char* name) -> std::optional<std::string> {
             auto it = env.find(name);
             if (it == env.end()) return std::nullopt;
             return it->second;
           })
        .system_font_dirs();
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(dirs({{"HOME", "/home/m"}}),
            (V{"/usr/share/fonts", "/usr/local/share/fonts", "/home/m/.local/share/fonts", "/home/m/.fonts"}));
  // XDG_DATA_HOME takes the place of .local/share, while .fonts still comes from HOME.
  EXPECT_EQ(dirs({{"HOME", "/home/m"}, {"XDG_DATA_HOME", "/data"}}),
            (V{"/usr/share/fonts", "/usr/local/share/fonts", "/data/fonts", "/home/m/.fonts"}));
  // A relative XDG_DATA_HOME is ignored, and without HOME only the two system folders remain.
  EXPECT_EQ(dirs({{"XDG_DATA_HOME", "relative"}}), (V{"/usr/share/fonts", "/usr/local/share/fonts"}));
  EXPECT_EQ(dirs({}), (V{"/usr/share/fonts", "/usr/local/share/fonts"}));
}

TEST(LinuxPlatform, ClassifiesIoErrorsByErrnoThenByKind) {
  using K = platform::IoErrorClass;
  platform::LinuxPlatform linux_platform;
  // Both the system and the generic category appear, since an errno value can arrive under either.
  // The future error is neither and has no matching general kind.
  const std::vector<std::pair<std::error_code, K>> cases = {
      {{ENOSPC, std::system_category()}, K::DiskFull},
      {{EDQUOT, std::generic_category()}, K::DiskFull},
      {{ENOENT, std::system_category()}, K::LocationGone},
      {{ENOTDIR, std::system_category()}, K::LocationGone},
      {{ENODEV, std::system_category()}, K::LocationGone},
      {{ENXIO, std::system_category()}, K::LocationGone},
      {{EACCES, std::system_category()}, K::NoPermission},
      {{EPERM, std::system_category()}, K::NoPermission},
      {{EROFS, std::system_category()}, K::NoPermission},
      {{EIO, std::system_category()}, K::Other},
      {{69, std::system_category()}, K::Other},  // not a disk-full number here
      {std::make_error_code(std::future_errc::no_state), K::Other},
  };
  for (const auto& [ec, kind] : cases) EXPECT_EQ(linux_platform.classify_io_error(ec), kind) << ec.message();

  // An error of another category still goes by its general kind.
  struct NotFound : std::error_category {
    const char* name() const noexcept override { return "archive"; }
    std::string message(int) const override { return "entry not found"; }
    // Gives every value of this category the same general meaning, whatever its number.
    std::error_condition default_error_condition(int) const noexcept override {
      return std::errc::no_such_file_or_directory;
    }
  } static const not_found;
  // The 7 is this category's own number and must not be read as an errno; only the general
  // condition leads to LocationGone. not_found is static because an error_code just points to its
  // category.
  EXPECT_EQ(linux_platform.classify_io_error({7, not_found}), K::LocationGone);
}

TEST(LifecycleCommands, TakeAckReplyAndNotices) {
  WorkerPool pool(1);
  Dispatcher d(pool);
  ManagedStates states;
  states.manage(std::make_shared<open_files::PendingOpenFiles>());
  states.manage(std::make_shared<quit_guard::QuitGate>());
  TempDir res;
  res.file("legal/open-source-notices.txt");
  std::vector<std::string> opened;
  open_files::LaunchLinks links;
  // The callbacks and &links refer to locals of this test, which must outlive the commands' use of
  // them.
  register_lifecycle_commands(d, states, {[&] { return std::optional<std::string>(res.path()); },
                                          [&](const std::string& p) { return opened.push_back(p), true; }, &links});

  // Waits for the reply before returning, which also keeps done alive until the callback has set
  // it.
  auto call = [&](const std::string& name, Json args = Json::object()) {
    CommandRequest r;
    r.name = name;
    r.args = std::move(args);
    std::promise<CommandReply> done;
    EXPECT_TRUE(d.dispatch(r, [&](CommandReply reply) { done.set_value(std::move(reply)); }));
    return done.get_future().get();
  };

  // No page has asked for files yet, so the path is held. The first take returns and clears it,
  // the second gets an empty array.
  states.get<open_files::PendingOpenFiles>().hold_or_send({"/a.qlc"}, [] {});
  EXPECT_EQ(call("take_pending_open_files").json, Json::array({"/a.qlc"}));
  EXPECT_EQ(call("take_pending_open_files").json, Json::array());

  auto& gate = states.get<quit_guard::QuitGate>();
  std::vector<bool> replies;
  gate.remember_app([&](bool a) { replies.push_back(a); });
  // Set by hand in place of a real quit request, because an acknowledgement counts only while a
  // question is open.
  gate.pending = true;
  EXPECT_TRUE(call("quit_ack").json.is_null());
  EXPECT_TRUE(gate.acknowledged.load());
  // A string where a boolean is expected is refused before it touches the gate. The question stays
  // pending, and the correct reply below still gets through as the only one.
  auto bad = call("quit_reply", {{"approved", "yes"}});
  EXPECT_FALSE(bad.ok());
  EXPECT_EQ(bad.json.get<std::string>().rfind("invalid args `approved` for command `quit_reply`", 0), 0u);
  EXPECT_TRUE(gate.pending.load());
  EXPECT_TRUE(call("quit_reply", {{"approved", false}}).ok());
  EXPECT_EQ(replies, std::vector<bool>{false});

  EXPECT_EQ(call("open_source_notices").json, true);
  EXPECT_EQ(opened.size(), 1u);

  // Without any links the answer is null, unlike the empty array for open files.
  EXPECT_TRUE(call("plugin:deep-link|get_current").json.is_null());
  links.set({"quillora:open/1"});
  EXPECT_EQ(call("plugin:deep-link|get_current").json, Json::array({"quillora:open/1"}));
}
