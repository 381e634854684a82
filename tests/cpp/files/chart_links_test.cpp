// Links named like charts, met as a hostile page would plant them, against
// the real capability: none of them lends its name to a target outside the
// scopes, through save, rename, remember, a restart or the fs service.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "config/app_config.hpp"
#include "files/chart_paths.hpp"
#include "files/file_access.hpp"
#include "files_fixture.hpp"
#include "lib/capability.hpp"

using namespace files_test;

namespace {

// The program's folders under a temporary home, as start-up wires them; the
// chosen charts folder is <home>/Charts, allowed without recursion.
struct LinkRig {
  LinkRig() {
    paths.config_dir = tmp / "config/app";
    paths.local_data_dir = tmp / "data/app";
    paths.records_dir = tmp / "state/app";
    paths.home_dir = tmp / "home";
    paths.documents_dir = tmp / "home/Documents";
    for (const auto& folder : {paths.config_dir, paths.local_data_dir, charts(), paths.documents_dir})
      fs::create_directories(folder);
    states.manage(std::make_shared<ExportGrant>());
    states.manage(std::make_shared<ExportFolderGrant>());
    start();
    EXPECT_EQ(ctx->charts.write_chosen(charts()), std::nullopt);
    restore();
  }
  // A start of the program: a fresh capability and the start-up restore.
  void start() {
    capability = std::make_unique<Capability>(default_capability(config::build_app_config(config::build_settings()), paths));
    ctx = std::make_unique<FilesContext>(FilesRoots::from_paths(paths), dialogs, capability.get(), capability.get());
    dispatcher = std::make_unique<Dispatcher>(pool);
    register_file_commands(*dispatcher, *ctx, states);
  }
  void restore() { restore_remembered_access(ctx->scope, ctx->charts, ctx->access); }
  std::string charts() const { return tmp / "home/Charts"; }
  CommandReply run(CommandRequest req) { return call(*dispatcher, std::move(req)); }
  bool page_may_read(const std::string& path) const {
    return capability->checked_path("plugin:fs|read_file", path, FinalLink::Follow, PathReach::Entry).has_value();
  }

  TempDir tmp;
  AppPaths paths;
  FakeDialogs dialogs;
  ManagedStates states;
  WorkerPool pool{2};
  std::unique_ptr<Capability> capability;
  std::unique_ptr<FilesContext> ctx;
  std::unique_ptr<Dispatcher> dispatcher;
};

}  // namespace

TEST(ChartLinks, ALinkNamedLikeAChartNeverGrantsItsTarget) {
  LinkRig rig;
  const std::string home = rig.tmp / "home";
  put(home + "/secret.txt", "secret");
  put(home + "/outside/Other.quillora", "another chart");
  fs::create_directories(home + "/private");
  put(home + "/private/inside.quillora", "private");
  fs::create_directories(rig.charts() + "/one/two");

  struct Case {
    std::string link;    // in the charts folder
    std::string target;  // outside every scope
  } cases[] = {
      {"link1.quillora", home + "/secret.txt"},
      {"link2.quillora", home + "/outside/Other.quillora"},
      {"link3.quillora", home + "/private"},
      {"one/link4.quillora", home + "/secret.txt"},
      {"one/two/link5.quillora", home + "/outside/Other.quillora"},
      {"linked.quillora", rig.charts() + "/one/two/link5.quillora"},  // a chain that ends outside
  };
  for (const auto& c : cases) ASSERT_EQ(::symlink(c.target.c_str(), (rig.charts() + "/" + c.link).c_str()), 0);
  // A linked folder: a real-looking chart path whose folder leads outside.
  ASSERT_EQ(::symlink((home + "/private").c_str(), (rig.charts() + "/folder").c_str()), 0);
  const std::string through_folder = rig.charts() + "/folder/inside.quillora";

  std::vector<std::string> paths;
  for (const auto& c : cases) paths.push_back(rig.charts() + "/" + c.link);
  paths.push_back(through_folder);
  for (const auto& path : paths) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(rig.ctx->chart_path_allowed(path));
    // open: the page's own read goes through the same rule
    EXPECT_FALSE(rig.page_may_read(path));
    // save: refused, and the file behind it is untouched
    CommandRequest save = raw_call("save_file_atomic", "overwritten", {{"path", uri_encode(path)}});
    EXPECT_EQ(rig.run(save).json, failure("forbidden", "path is not in the allowed scope"));
    // rename: refused, the link stays where it was
    EXPECT_EQ(rig.run(json_call("rename_chart", {{"path", path}, {"newName", "Renamed.quillora"}})).json,
              failure("forbidden", "path is not in the allowed scope"));
    EXPECT_TRUE(exists_nofollow(path));
    // remember: not accepted, nothing recorded
    EXPECT_EQ(rig.run(json_call("remember_file_access", {{"paths", {path}}})).json, Json::array());
    // canonical: the plain spelling back, never where the link points
    EXPECT_EQ(rig.run(json_call("canonical_chart_path", {{"path", path}})).json, path);
  }
  EXPECT_TRUE(rig.ctx->access.read().empty());
  EXPECT_EQ(get(home + "/secret.txt"), "secret");
  EXPECT_EQ(get(home + "/outside/Other.quillora"), "another chart");
  EXPECT_EQ(get(home + "/private/inside.quillora"), "private");

  // restart: even a record naming the links (an older version's, or written
  // before a link was put in place) grants nothing behind them.
  RememberedAccess(rig.paths.records_dir, rig.ctx->writer).remember(paths);
  rig.start();
  testing::internal::CaptureStderr();
  rig.restore();
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[quillora] could not restore access to a remembered chart: it is reached through a link now"),
            std::string::npos);
  for (const auto& target : {home + "/secret.txt", home + "/outside/Other.quillora", home + "/private/inside.quillora"})
    EXPECT_FALSE(rig.page_may_read(target)) << target;
  for (const auto& path : paths) EXPECT_FALSE(rig.page_may_read(path)) << path;
}

TEST(ChartLinks, AChartAndALinkInsideTheScopesKeepWorkingAcrossARestart) {
  LinkRig rig;
  const std::string chart = rig.charts() + "/Bunny.quillora";
  put(chart, "bunny");
  ASSERT_EQ(::symlink(chart.c_str(), (rig.charts() + "/Alias.quillora").c_str()), 0);
  const std::string alias = rig.charts() + "/Alias.quillora";

  EXPECT_EQ(rig.run(raw_call("save_file_atomic", "saved", {{"path", uri_encode(chart)}})).json, nullptr);
  EXPECT_EQ(rig.run(json_call("remember_file_access", {{"paths", {chart, alias}}})).json, Json({chart, alias}));
  // Remembered resolved: both spellings are the one chart.
  EXPECT_EQ(rig.ctx->access.read(), std::vector<std::string>{chart});
  EXPECT_EQ(rig.run(json_call("canonical_chart_path", {{"path", alias}})).json, chart);
  // Every spelling of one file has one key: "." and ".." go first.
  EXPECT_EQ(rig.run(json_call("canonical_chart_path", {{"path", rig.charts() + "/./one/../Bunny.quillora"}})).json,
            chart);
  EXPECT_EQ(rig.run(json_call("canonical_chart_path", {{"path", rig.charts() + "/../Charts//Alias.quillora"}})).json,
            chart);

  // A renamed link still leads to the chart; the grant is the chart's.
  EXPECT_EQ(rig.run(json_call("rename_chart", {{"path", alias}, {"newName", "Nick.quillora"}})).json,
            rig.charts() + "/Nick.quillora");
  EXPECT_EQ(rig.run(json_call("rename_chart", {{"path", chart}, {"newName", "Hare.quillora"}})).json,
            rig.charts() + "/Hare.quillora");
  const std::string hare = rig.charts() + "/Hare.quillora";
  EXPECT_EQ(rig.ctx->access.read().front(), hare);
  EXPECT_EQ(get(hare), "saved");

  // A chart the user picked elsewhere comes back after a restart; a forget by
  // any spelling drops it.
  const std::string picked = rig.tmp / "home/elsewhere/Picked.quillora";
  put(picked, "picked");
  rig.capability->allow_file(picked);
  EXPECT_EQ(rig.run(json_call("remember_file_access", {{"paths", {picked}}})).json, Json({picked}));
  rig.start();
  rig.restore();
  EXPECT_TRUE(rig.page_may_read(picked));
  EXPECT_TRUE(rig.page_may_read(hare));
  EXPECT_EQ(rig.run(json_call("forget_file_access", {{"paths", {rig.tmp / "home/elsewhere/./Picked.quillora"}}})).json,
            nullptr);
  EXPECT_EQ(rig.ctx->access.read(), (std::vector<std::string>{hare, chart}));  // the old name is the page's to forget
}
