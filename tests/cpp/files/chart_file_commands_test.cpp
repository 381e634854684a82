/*
 * Drives the file commands through a dispatcher and compares each JSON reply with what is then
 * found on disk, in the fake scope and in the remembered records. A test first queues a dialog
 * answer or sets a fault, then dispatches a request, then looks at the effects. The steps inside a
 * test build on each other: a chart saved, a path admitted or a folder chosen early on is what the
 * later steps try to replace, rename or keep, so they cannot be reordered freely.
 */
#include <thread>

#include "files_fixture.hpp"

using namespace files_test;

namespace {
using List = std::vector<std::string>;
// JSON null is the answer of a command that succeeded with nothing to return, and also that of a
// folder pick the user cancelled.
Json ok_null() { return Json(nullptr); }
}  // namespace

TEST_F(FilesCommandsTest, TheFourteenCommandsAnswerOffTheCallingThread) {
  const List names = {"canonical_chart_path", "pick_charts_folder",   "charts_folder_info",
                      "rename_chart",         "remember_file_access", "forget_file_access",
                      "save_file_atomic",     "save_recovery_atomic", "pick_export_path",
                      "save_export_atomic",   "pick_export_folder",   "save_export_in_folder",
                      "export_folder_existing", "release_export_folder"};
  // The loop catches a command that is missing and the size check one that is extra, so a newly
  // registered command fails here until it is added to the list.
  List registered = dispatcher.names();
  for (const auto& name : names) EXPECT_TRUE(dispatcher.has(name)) << name;
  EXPECT_EQ(registered.size(), names.size());

  // Everything that may touch the disk runs on the pool, never on the thread
  // that delivers the page's calls; only the grant release answers inline.
  for (const auto& name : names) {
    // A promise can be set only once, so each command gets its own. Waiting on its future keeps
    // the promise alive until the reply has come; a command that never replied would hang the test
    // here.
    std::promise<std::thread::id> answered_on;
    // One request carries the arguments of several commands at once. Whether a command succeeds
    // does not matter here, only the thread its reply comes from.
    CommandRequest req = json_call(name, {{"probe", false}, {"paths", Json::array()}, {"path", "x"},
                                          {"newName", "y"}, {"folder", "/f"}, {"names", Json::array()}});
    // An empty answer stands for a cancelled dialog, so the picking commands can finish without a
    // user.
    dialogs.answer({});
    dispatcher.dispatch(req, [&](CommandReply) { answered_on.set_value(std::this_thread::get_id()); });
    bool inline_answer = answered_on.get_future().get() == std::this_thread::get_id();
    EXPECT_EQ(inline_answer, name == "release_export_folder") << name;
  }
}

TEST_F(FilesCommandsTest, SaveChecksItsHeaderBodyAndScopeBeforeWriting) {
  fs::create_directories(charts());
  const std::string target = charts() + "/Bunny.quillora";
  // The path header is percent-encoded. The first value stops in the middle of an escape, the
  // second has an escape that is not hexadecimal, the third decodes to a byte that is not UTF-8,
  // and the last carries raw non-ASCII bytes where escapes are needed.
  for (std::string header : {std::string("%2Ftmp%2"), std::string("%2Ftmp%zz"), std::string("%FF.quillora"),
                             std::string("/tmp/\xC3\xA9.quillora")}) {
    EXPECT_EQ(run(raw_call("save_file_atomic", "x", {{"path", header}})).json,
              failure("invalid", "missing or malformed path header"))
        << header;
  }
  EXPECT_EQ(run(raw_call("save_file_atomic", "x", {})).json, failure("invalid", "missing or malformed path header"));
  // The header is valid this time, so the JSON body is the only thing left to refuse.
  CommandRequest json_body = json_call("save_file_atomic");
  json_body.headers["path"] = uri_encode(target);
  EXPECT_EQ(run(json_body).json, failure("invalid", "expected a raw byte body"));

  // In turn: another folder, a name that does not end in the chart extension, a subfolder of the
  // charts folder, a path with ".." in it, and a relative path. Only charts directly inside the
  // folder pass without help from the scope.
  for (std::string outside : {tmp / "elsewhere/A.quillora", charts() + "/A.quillora.tmp", charts() + "/sub/A.quillora",
                              charts() + "/../Quillora/A.quillora", std::string("Quillora/A.quillora")}) {
    EXPECT_EQ(save(outside, "x").json, failure("forbidden", "path is not in the allowed scope")) << outside;
  }
  // The refusals came before any writing: neither a temporary file nor the target was made.
  EXPECT_TRUE(temp_files_in(charts()).empty());
  EXPECT_FALSE(fs::exists(target));

  EXPECT_EQ(save(target, "chart").json, ok_null());
  EXPECT_EQ(get(target), "chart");
  // The extension is compared without regard to case, and an empty body is a valid save that
  // leaves a file of zero bytes.
  EXPECT_EQ(save(charts() + "/Caps.QUILLORA", "").json, ok_null());
  EXPECT_EQ(fs::file_size(charts() + "/Caps.QUILLORA"), 0u);
  // The scope lets the page save elsewhere.
  scope.allowed.insert(tmp / "picked/Far.quillora");
  // The folder has to exist beforehand: a save into a missing folder is answered with
  // locationGone, as the next test shows.
  fs::create_directories(tmp / "picked");
  EXPECT_EQ(save(tmp / "picked/Far.quillora", "far").json, ok_null());
}

TEST_F(FilesCommandsTest, ExclusiveSavesAndIoFailures) {
  fs::create_directories(charts());
  const std::string target = charts() + "/Bunny.quillora";
  // With "exclusive" set to "1" a save may only create a file. The second one finds the name taken
  // and leaves "first" in place.
  EXPECT_EQ(save(target, "first", {{"exclusive", "1"}}).json, ok_null());
  EXPECT_EQ(save(target, "second", {{"exclusive", "1"}}).json, failure("exists", "a file with that name already exists"));
  EXPECT_EQ(get(target), "first");
  // Only the value "1" switches exclusive saving on. With "true" this is an ordinary save, which
  // replaces the content.
  EXPECT_EQ(save(target, "third", {{"exclusive", "true"}}).json, ok_null());
  EXPECT_EQ(get(target), "third");

  // The fault stays on until it is set back to 0, so it hits both saves below.
  faults.write_error = ENOSPC;
  EXPECT_EQ(save(target, "fourth").json, failure("diskFull", "No space left on device (os error 28)"));
  // An exclusive save reserves its name before the content is written, so a failed write must also
  // remove the reservation. Otherwise an empty chart would stay behind and block the next try.
  EXPECT_EQ(save(charts() + "/New.quillora", "x", {{"exclusive", "1"}}).json["kind"], "diskFull");
  EXPECT_FALSE(exists_nofollow(charts() + "/New.quillora"));  // the reservation went with the failure
  faults.write_error = 0;
  // The failed save of "fourth" never touched the chart: the old content is there until a complete
  // new one can take its place.
  EXPECT_EQ(get(target), "third");

  fs::remove_all(charts());
  // A save does not create the charts folder again once it has gone; it reports that the location
  // is missing.
  EXPECT_EQ(save(target, "x").json["kind"], "locationGone");
}

TEST_F(FilesCommandsTest, RecoveryCopies) {
  // The recovery name travels in a plain header, and the command puts the file into the recovery
  // folder under the data folder.
  auto recover = [&](const std::string& name, const std::string& body) {
    return run(raw_call("save_recovery_atomic", body, {{"name", name}})).json;
  };
  EXPECT_EQ(recover("chart-1.quillora", "copy"), ok_null());
  EXPECT_EQ(get(tmp / "data/recovery/chart-1.quillora"), "copy");
  // A leading dash and an underscore are fine in a name; a leading dot is not, as the list below
  // shows.
  EXPECT_EQ(recover("-session_2.json", "s"), ok_null());
  // Refused are a leading or trailing dot, a slash, an empty name, a name of 129 characters and a
  // space. The slash matters most, since it would let a name lead out of the recovery folder.
  for (std::string bad : {std::string(".hidden"), std::string("end."), std::string("a/b"), std::string(""),
                          std::string(129, 'a'), std::string("a b")})
    EXPECT_EQ(recover(bad, "x"), failure("invalid", "invalid recovery name")) << bad;
  // A missing name header gets the same answer as a bad name.
  EXPECT_EQ(run(raw_call("save_recovery_atomic", "x", {})).json, failure("invalid", "invalid recovery name"));

  // The name is valid here, so it is the link at that name that gets the save refused.
  fs::create_symlink(tmp / "elsewhere", tmp / "data/recovery/linked.json");
  EXPECT_EQ(recover("linked.json", "x"), failure("invalid", "recovery symlink refused"));
  fs::remove_all(tmp / "data/recovery");
  fs::create_directories(tmp / "real-folder");
  // Now the recovery folder itself is the link. The name is an ordinary one, and the empty target
  // folder proves that nothing was written through the link.
  fs::create_directory_symlink(tmp / "real-folder", tmp / "data/recovery");
  EXPECT_EQ(recover("chart-1.quillora", "x"), failure("invalid", "recovery symlink refused"));
  EXPECT_TRUE(fs::is_empty(tmp / "real-folder"));
}

TEST(FilesCommandsWithoutRoots, NoFoldersAnswerInvalid) {
  FakeDialogs dialogs;
  // With empty roots there is neither a data folder nor a charts folder, and the scope pointers
  // are null. The commands must answer with a failure of kind "invalid" instead of relying on a
  // folder being there.
  FilesContext ctx(FilesRoots{}, dialogs, nullptr, nullptr);
  WorkerPool pool(2);
  Dispatcher dispatcher(pool);
  ManagedStates states;
  register_file_commands(dispatcher, ctx, states);
  EXPECT_EQ(call(dispatcher, raw_call("save_recovery_atomic", "x", {{"name", "a.json"}})).json,
            failure("invalid", "app data unavailable"));
  EXPECT_EQ(call(dispatcher, json_call("charts_folder_info", {{"probe", false}})).json,
            failure("invalid", "no charts folder on this platform"));
}

TEST_F(FilesCommandsTest, ChartsFolderInfo) {
  // Without a probe "writable" is reported as true but has not been tested.
  Json info = run(json_call("charts_folder_info", {{"probe", false}})).json;
  EXPECT_EQ(info.dump(), Json({{"path", charts()}, {"chosen", false}, {"writable", true}, {"problem", nullptr}}).dump());
  EXPECT_FALSE(fs::exists(charts()));  // no probe, no disk

  // The probe creates the folder when it is missing, then tells whether it can be written to.
  info = run(json_call("charts_folder_info", {{"probe", true}})).json;
  EXPECT_EQ(info["writable"], true);
  EXPECT_TRUE(fs::is_directory(charts()));

  // A plain file stands where a parent folder is needed, so the recorded folder cannot be created.
  // The record still counts as the user's choice: "chosen" stays true while "writable" is false
  // and "problem" names the kind of failure.
  put(tmp / "blocker", "a file where a folder should be");
  put(tmp / "state/charts-folder.json", Json(tmp / "blocker/charts").dump());
  info = run(json_call("charts_folder_info", {{"probe", true}})).json;
  EXPECT_EQ(info.dump(), Json({{"path", tmp / "blocker/charts"}, {"chosen", true}, {"writable", false},
                               {"problem", "locationGone"}})
                             .dump());
  // A missing argument is answered with a bare string, not with the kind and message object of the
  // other failures.
  EXPECT_EQ(run(json_call("charts_folder_info", Json::object())).json.get<std::string>(),
            "invalid args `probe` for command `charts_folder_info`: command charts_folder_info missing required key probe");
}

TEST_F(FilesCommandsTest, PickingAChartsFolder) {
  fs::create_directories(charts());
  // Cancelling gives null and no error. The request that was asked shows that the title is passed
  // on and that the dialog opens at the current charts folder.
  dialogs.answer({});
  EXPECT_EQ(run(json_call("pick_charts_folder", {{"title", "Choose"}})).json, ok_null());
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].kind, DialogRequest::Kind::PickFolder);
  EXPECT_EQ(dialogs.asked[0].title, "Choose");
  EXPECT_EQ(dialogs.asked[0].default_folder, charts());

  // A dialog can return a location that is not a file path, and such an answer is refused before
  // it is treated as a folder. The relative path after it fails a separate check with its own
  // message.
  dialogs.answer({"smb://server/share"});
  EXPECT_EQ(run(json_call("pick_charts_folder", Json::object())).json,
            failure("invalid", "the dialog returned a non-file location"));
  dialogs.answer({"relative/folder"});
  EXPECT_EQ(run(json_call("pick_charts_folder", Json::object())).json,
            failure("invalid", "the picked folder is not a plain absolute path"));

  const std::string mine = tmp / "My Charts";
  dialogs.answer({mine});
  // A successful pick has three effects, checked in turn: the reply describes the folder, the
  // record names it, and the scope gains it.
  Json info = run(json_call("pick_charts_folder", {{"title", "Choose"}})).json;
  EXPECT_EQ(info.dump(), Json({{"path", mine}, {"chosen", true}, {"writable", true}, {"problem", nullptr}}).dump());
  EXPECT_EQ(ctx.charts.read_chosen(), mine);
  EXPECT_EQ(scope.folders, List{mine});

  // A folder the start-up restore would refuse is refused here too.
  dialogs.answer({tmp / ".hidden"});
  EXPECT_EQ(run(json_call("pick_charts_folder", Json::object())).json,
            failure("invalid", "a hidden folder cannot be the charts folder"));
  EXPECT_EQ(ctx.charts.read_chosen(), mine);
  // The refusal comes before the probe, which would have created the folder.
  EXPECT_FALSE(fs::exists(tmp / ".hidden"));

  // A folder that fails the probe is not recorded.
  put(tmp / "blocker", "x");
  dialogs.answer({tmp / "blocker/charts"});
  info = run(json_call("pick_charts_folder", Json::object())).json;
  EXPECT_EQ(info["chosen"], false);
  EXPECT_EQ(info["problem"], "locationGone");
  EXPECT_EQ(ctx.charts.read_chosen(), mine);

  // A choice whose record cannot be written is answered as not chosen, and
  // the former choice stays in force.
  faults.rename_onto = "charts-folder.json";
  // Only the rename that puts the record in place fails. The probe of the new folder still
  // succeeds, which is why the reply says writable but not chosen.
  faults.rename_error = EROFS;
  dialogs.answer({tmp / "Another"});
  info = run(json_call("pick_charts_folder", Json::object())).json;
  EXPECT_EQ(info.dump(), Json({{"path", tmp / "Another"}, {"chosen", false}, {"writable", true}, {"problem", nullptr}}).dump());
  EXPECT_EQ(ctx.charts.read_chosen(), mine);
  // The scope must not gain a folder whose choice was not recorded, so the list still holds just
  // the former one.
  EXPECT_EQ(scope.folders, List{mine});
}

TEST_F(FilesCommandsTest, RememberingAndForgettingAccess) {
  const std::string a = charts() + "/A.quillora";
  const std::string far = tmp / "far/B.quillora";
  // Of the three paths only the first is accepted: the second lies outside the scope and the third
  // is not a chart. The reply lists the accepted paths, so the page can tell which were dropped.
  Json answer = run(json_call("remember_file_access", {{"paths", {a, far, charts() + "/C.pdf"}}})).json;
  EXPECT_EQ(answer, Json({a}));
  EXPECT_EQ(ctx.access.read(), List{a});

  scope.allowed.insert(far);
  EXPECT_EQ(run(json_call("remember_file_access", {{"paths", {far}}})).json, Json({far}));
  // The path remembered last comes first.
  EXPECT_EQ(ctx.access.read(), (List{far, a}));

  put(tmp / "state/file-access.json", R"(["/untouched.quillora"])");
  // When no path is accepted the record is not rewritten, so its text stays exactly as it was.
  EXPECT_EQ(run(json_call("remember_file_access", {{"paths", {tmp / "outside/X.quillora"}}})).json, Json::array());
  EXPECT_EQ(get(tmp / "state/file-access.json"), R"(["/untouched.quillora"])");

  // Forgetting needs no permission for the path. Removing the last entry leaves an empty list in
  // the file, not a missing file.
  EXPECT_EQ(run(json_call("forget_file_access", {{"paths", {"/untouched.quillora"}}})).json, ok_null());
  EXPECT_EQ(get(tmp / "state/file-access.json"), "[]");
}

TEST_F(FilesCommandsTest, CanonicalPathsAndRenaming) {
  fs::create_directories(charts());
  fs::create_directory_symlink(charts(), tmp / "link");
  put(charts() + "/Bunny.quillora", "bunny");
  put(charts() + "/Cat.quillora", "cat");
  scope.allowed.insert(tmp / "link/Bunny.quillora");
  // The temporary folder may itself be reached through a link, so expected paths are built from
  // its resolved form.
  const std::string real = fs::canonical(charts()).string();

  EXPECT_EQ(run(json_call("canonical_chart_path", {{"path", tmp / "link/Bunny.quillora"}})).json,
            real + "/Bunny.quillora");
  // Judged where it really is: a chart yet to be saved directly inside the charts folder.
  EXPECT_EQ(run(json_call("canonical_chart_path", {{"path", tmp / "link/Other.quillora"}})).json,
            real + "/Other.quillora");
  // A path that is not admitted comes back as given, so the reply does not reveal whether or where
  // it resolves.
  EXPECT_EQ(run(json_call("canonical_chart_path", {{"path", tmp / "elsewhere/Other.quillora"}})).json,
            tmp / "elsewhere/Other.quillora");  // not admitted: unchanged

  auto rename = [&](const std::string& path, const std::string& name) {
    return run(json_call("rename_chart", {{"path", path}, {"newName", name}})).json;
  };
  // A taken name is of kind "invalid" here, whereas an exclusive save answers "exists" for the
  // same message.
  EXPECT_EQ(rename(charts() + "/Bunny.quillora", "Cat.quillora"), failure("invalid", "a file with that name already exists"));
  EXPECT_EQ(rename(charts() + "/Bunny.quillora", "Cat.pdf"), failure("invalid", "invalid file name"));
  EXPECT_EQ(rename(tmp / "elsewhere/Bunny.quillora", "Hare.quillora"), failure("forbidden", "path is not in the allowed scope"));
  EXPECT_EQ(rename(charts() + "/../Quillora/Bunny.quillora", "Hare.quillora"),
            failure("forbidden", "path is not in the allowed scope"));
  // The source is inside the charts folder and so passes the scope check; the rename itself then
  // finds it missing.
  EXPECT_EQ(rename(charts() + "/Missing.quillora", "Hare.quillora")["kind"], "locationGone");
  EXPECT_EQ(get(charts() + "/Cat.quillora"), "cat");

  // The reply is the full new path, with the extension in the case the user typed.
  EXPECT_EQ(rename(charts() + "/Bunny.quillora", "Hare.QUILLORA"), charts() + "/Hare.QUILLORA");
  EXPECT_EQ(get(charts() + "/Hare.QUILLORA"), "bunny");
  EXPECT_FALSE(exists_nofollow(charts() + "/Bunny.quillora"));
  // The scope and the remembered record both gain the new path, so the page can go on using the
  // chart after the rename and after a restart.
  EXPECT_EQ(scope.files, List{charts() + "/Hare.QUILLORA"});
  EXPECT_EQ(ctx.access.read(), List{charts() + "/Hare.QUILLORA"});
}
