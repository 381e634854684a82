/*
 * Drives the export commands through the dispatcher with scripted dialog answers, and checks both
 * the JSON replies and the files left on disk. A pick command leaves a grant and a later save
 * command spends it, so the order of calls inside each test matters. A single-file pick is good
 * for one write attempt, while a folder pick covers a counted batch that ends at its limit or on
 * release. Refusals are compared as objects of kind and message, but malformed arguments come back
 * as a plain string.
 */
#include "files_fixture.hpp"

using namespace files_test;

namespace {

// Every inner element is a pair led by a string, so the braces build JSON objects. Without a third
// argument, defaultFolder is sent as null.
Json export_options(const std::string& kind, const std::string& suggested = "Bunny",
                    Json default_folder = nullptr) {
  return {{"options",
           {{"kind", kind}, {"title", ""}, {"suggestedName", suggested}, {"filterName", "Pictures"},
            {"defaultFolder", default_folder}}}};
}

}  // namespace

TEST_F(FilesCommandsTest, ExportToAPickedFileWritesOnceThere) {
  const std::string picked = tmp / "out/Bunny";
  fs::create_directories(tmp / "out");
  auto write_export = [&](const std::string& path, const std::string& body) {
    return run(raw_call("save_export_atomic", body, {{"path", uri_encode(path)}})).json;
  };

  // "jpeg" is an extension of the "jpg" kind and not a kind itself. The kind is judged before the
  // dialog opens, so no scripted answer is used up.
  EXPECT_EQ(run(json_call("pick_export_path", export_options("jpeg"))).json, failure("invalid", "unknown export kind"));
  EXPECT_TRUE(dialogs.asked.empty());

  dialogs.answer({picked});
  // The picked path has no extension, so the reply is the path with ".jpg" added. The empty
  // suggestion and the relative folder are both dropped, and the dialog sees no value for either.
  EXPECT_EQ(run(json_call("pick_export_path", export_options("jpg", "", "relative/dir"))).json, picked + ".jpg");
  ASSERT_EQ(dialogs.asked.size(), 1u);
  const DialogRequest& asked = dialogs.asked[0];
  EXPECT_EQ(asked.kind, DialogRequest::Kind::SaveFile);
  EXPECT_EQ(asked.title, "");
  EXPECT_EQ(asked.suggested_name, std::nullopt);
  EXPECT_EQ(asked.default_folder, std::nullopt);
  ASSERT_EQ(asked.filters.size(), 1u);
  EXPECT_EQ(asked.filters[0].name, "Pictures");
  EXPECT_EQ(asked.filters[0].extensions, (std::vector<std::string>{"jpg", "jpeg"}));

  // A cancelled pick leaves the earlier grant usable.
  dialogs.answer({});
  // An empty list of paths is how the dialog reports a cancel, and the command answers null
  // instead of a failure.
  EXPECT_EQ(run(json_call("pick_export_path", export_options("jpg"))).json, nullptr);
  // The doubled slash still names the granted file, because paths are not compared as raw text.
  // This write spends the grant, so the next one to the same path is forbidden.
  EXPECT_EQ(write_export(tmp / "out//Bunny.jpg", "jpeg bytes"), nullptr);
  EXPECT_EQ(get(picked + ".jpg"), "jpeg bytes");
  EXPECT_EQ(write_export(picked + ".jpg", "again"), failure("forbidden", "path was not picked in the export dialog"));

  // The three answers that follow are refused for different reasons: an extension outside the
  // kind, a URL instead of a path, and a relative path.
  dialogs.answer({tmp / "out/Bunny.png"});
  EXPECT_EQ(run(json_call("pick_export_path", export_options("jpg"))).json,
            failure("wrongExtension", "the picked name has a different extension"));
  dialogs.answer({"https://example.org/x.jpg"});
  EXPECT_EQ(run(json_call("pick_export_path", export_options("jpg"))).json,
            failure("invalid", "the dialog returned a non-file location"));
  dialogs.answer({"out/Bunny.jpg"});
  EXPECT_EQ(run(json_call("pick_export_path", export_options("jpg"))).json, failure("forbidden", "not an absolute path"));

  // The dialog confirmed "Bunny", not "Bunny.jpg": a file of the final name is not replaced.
  dialogs.answer({picked});
  EXPECT_EQ(run(json_call("pick_export_path", export_options("jpg"))).json,
            failure("exists", "a file with that name already exists"));
  // A refused pick grants nothing, so the write fails too and the first export keeps its bytes.
  EXPECT_EQ(write_export(picked + ".jpg", "overwrite"), failure("forbidden", "path was not picked in the export dialog"));
  EXPECT_EQ(get(picked + ".jpg"), "jpeg bytes");

  // A name with its extension was confirmed by the dialog itself and may replace.
  dialogs.answer({picked + ".jpg"});
  // The file exists here as well, but the extension was part of the picked name, so the path comes
  // back unchanged and is granted.
  ASSERT_EQ(run(json_call("pick_export_path", export_options("jpg", "Bunny", tmp / "out"))).json, picked + ".jpg");
  EXPECT_EQ(dialogs.asked.back().default_folder, tmp / "out");
  EXPECT_EQ(dialogs.asked.back().suggested_name, "Bunny");
  // Trying another path spends the grant, which is why the picked path itself is refused on the
  // next line.
  EXPECT_EQ(write_export(tmp / "out/Other.jpg", "x"), failure("forbidden", "path was not picked in the export dialog"));
  EXPECT_EQ(write_export(picked + ".jpg", "x"), failure("forbidden", "path was not picked in the export dialog"));

  // Array form of the options; a failed write spends the grant.
  dialogs.answer({tmp / "gone/Rows.csv"});
  Json as_array = {{"options", {"csv", "Rows", "Rows", "CSV", nullptr}}};
  // The folder "gone" does not exist, yet the pick succeeds; the missing folder only shows when
  // the write is tried.
  ASSERT_EQ(run(json_call("pick_export_path", as_array)).json, tmp / "gone/Rows.csv");
  EXPECT_EQ(write_export(tmp / "gone/Rows.csv", "a,b")["kind"], "locationGone");
  // No grant is left at this point, but the reply is "invalid" and not "forbidden": the header is
  // judged before the grant.
  EXPECT_EQ(run(raw_call("save_export_atomic", "x", {})).json, failure("invalid", "missing or malformed path header"));
  EXPECT_EQ(run(json_call("pick_export_path", {{"options", {{"kind", "pdf"}}}})).json.get<std::string>(),
            "invalid args `options` for command `pick_export_path`: missing field `title`");
}

TEST_F(FilesCommandsTest, AStitchFontIsSharedThroughTheExportDialog) {
  fs::create_directories(tmp / "fonts");
  const std::string picked = tmp / "fonts/Mine";
  dialogs.answer({picked});
  // The dialog answered without the extension that was suggested, so "Mine" is completed to
  // "Mine.quillora-font".
  ASSERT_EQ(run(json_call("pick_export_path", export_options("quillora-font", "Mine.quillora-font"))).json,
            picked + ".quillora-font");
  ASSERT_EQ(dialogs.asked.back().filters.size(), 1u);
  EXPECT_EQ(dialogs.asked.back().filters[0].extensions, (std::vector<std::string>{"quillora-font"}));
  EXPECT_EQ(run(raw_call("save_export_atomic", "{}\n", {{"path", uri_encode(picked + ".quillora-font")}})).json, nullptr);
  EXPECT_EQ(get(picked + ".quillora-font"), "{}\n");

  // A chart name is not a font name.
  dialogs.answer({tmp / "fonts/Mine.quillora"});
  // ".quillora" is only the beginning of the font extension; extensions are compared whole.
  EXPECT_EQ(run(json_call("pick_export_path", export_options("quillora-font"))).json,
            failure("wrongExtension", "the picked name has a different extension"));
  // The appended name is there already and was never confirmed: refused, left as it was.
  dialogs.answer({picked});
  EXPECT_EQ(run(json_call("pick_export_path", export_options("quillora-font"))).json,
            failure("exists", "a file with that name already exists"));
  EXPECT_EQ(get(picked + ".quillora-font"), "{}\n");
}

// The picture batch allows 2 writes: "a.PNG" takes the first and the confirmed "old.png" the
// second, so "c.png" is over the limit. The refusals in between cost nothing, or the second write
// could not succeed.
TEST_F(FilesCommandsTest, ExportIntoAPickedFolder) {
  const std::string folder = tmp / "batch";
  fs::create_directories(folder);
  auto pick = [&](Json options) { return run(json_call("pick_export_folder", {{"options", options}})).json; };
  // The extra headers are taken by value, so the folder and name can be added without touching the
  // caller's map.
  auto write_in = [&](const std::string& name, const std::string& body, std::map<std::string, std::string> extra = {}) {
    extra["folder"] = uri_encode(folder);
    extra["name"] = uri_encode(name);
    return run(raw_call("save_export_in_folder", body, std::move(extra))).json;
  };

  EXPECT_EQ(pick({{"title", "t"}, {"kind", "Pictures"}}), failure("invalid", "unknown folder export kind"));
  EXPECT_TRUE(dialogs.asked.empty());
  // Each value fails as an unsigned 32-bit count: negative, fractional, text, and 4294967296,
  // which is one more than the largest. Only the start of the message is compared, since the rest
  // depends on the value.
  for (Json bad : {Json(-1), Json(2.5), Json("3"), Json(4294967296ull)}) {
    EXPECT_EQ(pick({{"title", "t"}, {"maxWrites", bad}}).get<std::string>().rfind(
                  "invalid args `options` for command `pick_export_folder`", 0),
              0u)
        << bad;
  }
  dialogs.answer({tmp / "not-there"});
  EXPECT_EQ(pick({{"title", "t"}}), failure("forbidden", "not an absolute folder"));
  dialogs.answer({"file:///x"});
  EXPECT_EQ(pick({{"title", "t"}}), failure("invalid", "the dialog returned a non-folder location"));

  dialogs.answer({folder});
  // "/a/../b" is absolute but has a parent step, so the dialog gets no default folder, and the
  // pick still goes on.
  ASSERT_EQ(pick({{"title", "Pictures"}, {"defaultFolder", "/a/../b"}, {"maxWrites", 2}}), folder);
  EXPECT_EQ(dialogs.asked.back().default_folder, std::nullopt);
  put(folder + "/old.png", "old");

  // The extension is matched without regard to case, and the name is written as given.
  EXPECT_EQ(write_in("a.PNG", "png"), nullptr);
  EXPECT_EQ(get(folder + "/a.PNG"), "png");
  EXPECT_EQ(write_in("a.pdf", "x"), failure("forbidden", "not a file of the granted kind in the picked folder"));
  // Asking to replace is not enough: the name must first have been reported by
  // export_folder_existing under this grant.
  EXPECT_EQ(write_in("old.png", "new", {{"replace", "1"}}), failure("exists", kFolderNameTaken));
  // Only "old.png" is there, so only it is listed, and from now on it may be replaced.
  EXPECT_EQ(run(json_call("export_folder_existing", {{"folder", folder}, {"names", {"old.png", "b.png"}}})).json,
            Json({"old.png"}));
  // The header must be "1"; "true" counts as no wish to replace, even for a reported name.
  EXPECT_EQ(write_in("old.png", "new", {{"replace", "true"}}), failure("exists", kFolderNameTaken));
  EXPECT_EQ(write_in("old.png", "new", {{"replace", "1"}}), nullptr);
  EXPECT_EQ(get(folder + "/old.png"), "new");
  EXPECT_EQ(write_in("c.png", "x"),
            failure("limitReached", "this batch is over the limit of 2 files for one save; nothing more was written"));
  // Once the batch is over, the folder can't be queried either.
  EXPECT_EQ(run(json_call("export_folder_existing", {{"folder", folder}, {"names", {"old.png"}}})).json,
            failure("forbidden", "folder was not picked for export"));
  EXPECT_EQ(run(raw_call("save_export_in_folder", "x", {{"folder", uri_encode(folder)}})).json,
            failure("invalid", "missing or malformed folder/name header"));

  // Sizes: chart files, never replaced, remembered for opening later.
  dialogs.answer({folder});
  ASSERT_EQ(pick({{"title", "Sizes"}, {"kind", "sizes"}}), folder);
  EXPECT_EQ(write_in("Bunny S.quillora", "chart"), nullptr);
  // The list holds the chart alone, so the pictures written earlier were not added to the scope.
  EXPECT_EQ(scope.files, std::vector<std::string>{folder + "/Bunny S.quillora"});
  EXPECT_EQ(ctx.access.read(), std::vector<std::string>{folder + "/Bunny S.quillora"});
  EXPECT_EQ(write_in("Bunny S.quillora", "again", {{"replace", "1"}}), failure("exists", kFolderNameTaken));

  EXPECT_EQ(run(json_call("release_export_folder")).json, nullptr);
  // The release ends the grant although only one chart was written, and the refusal has the same
  // text as one for a bad name.
  EXPECT_EQ(write_in("Bunny M.quillora", "x"), failure("forbidden", "not a file of the granted kind in the picked folder"));
  dialogs.answer({});
  EXPECT_EQ(pick(Json::array({"t", nullptr, nullptr, nullptr})), nullptr);
}
