/*
 * Exercises the export grants directly, without commands or dialogs. A single-file grant is spent
 * by the first attempt, right or wrong, while a folder grant counts successful takes and allows a
 * replacement only for names it has reported as present. The name rules for each kind are checked
 * beside them, as is the final write, which must not land on a file that appeared in the meantime.
 */
#include "files/export_grant.hpp"

#include "files/export_folder_grant.hpp"
#include "files_fixture.hpp"

using namespace files_test;

TEST(ExportGrant, OneWriteOfExactlyThePickedPath) {
  ExportGrant grant;
  EXPECT_FALSE(grant.take_if("/x/a.pdf"));  // empty at start

  grant.grant("/x/a.pdf");
  // Doubled slashes and "." steps do not count, so this is the granted path.
  EXPECT_TRUE(grant.take_if("/x//./a.pdf"));
  EXPECT_FALSE(grant.take_if("/x/a.pdf"));  // spent

  grant.grant("/x/a.pdf");
  EXPECT_FALSE(grant.take_if("/x/b.pdf"));  // another path spends it as well
  EXPECT_FALSE(grant.take_if("/x/a.pdf"));

  grant.grant("/x/a.pdf");
  grant.grant("/x/c.pdf");  // the later pick replaces the earlier one
  // This miss also spends the grant for "/x/c.pdf", so the path is granted again before the case
  // check.
  EXPECT_FALSE(grant.take_if("/x/a.pdf"));
  grant.grant("/x/c.pdf");
  EXPECT_FALSE(grant.take_if("/x/C.pdf"));  // case counts
}

TEST(ExportGrant, FinalNamesForEachKind) {
  EXPECT_EQ(export_kind_extensions("jpg"), (std::vector<std::string>{"jpg", "jpeg"}));
  // Kinds are matched exactly: neither an extension such as "jpeg" nor a kind in capitals will do.
  for (const char* unknown : {"jpeg", "PDF", "gif", ""}) EXPECT_EQ(export_kind_extensions(unknown), std::nullopt);

  // No final path means the pick is refused. Only the last extension counts, so "Bunny.tar.gz" is
  // judged by "gz". A trailing dot is refused, a leading dot as in ".rows" starts a plain name,
  // and an extension that is not valid UTF-8 is treated as part of the name.
  struct Case {
    const char* kind;
    const char* picked;
    std::optional<std::string> final_path;
  } cases[] = {
      {"jpg", "/x/Bunny.JPEG", "/x/Bunny.JPEG"},
      {"jpg", "/x/Bunny", "/x/Bunny.jpg"},
      {"jpg", "/x/Bunny.png", std::nullopt},
      {"pdf", "/x/Bunny.tar.gz", std::nullopt},
      {"pdf", "/x/Bunny.", std::nullopt},
      {"csv", "/x/.rows", "/x/.rows.csv"},
      {"mp4", "/x/Bunny.\xFF", "/x/Bunny.\xFF.mp4"},
      {"txt", "/x/Quillora report 2026-12-16", "/x/Quillora report 2026-12-16.txt"},
      {"txt", "/x/report.sh", std::nullopt},
      {"quillora-font", "/x/My font", "/x/My font.quillora-font"},
      {"quillora-font", "/x/My font.QUILLORA-FONT", "/x/My font.QUILLORA-FONT"},
      {"quillora-font", "/x/My font.quillora", std::nullopt},
  };
  for (const auto& c : cases) {
    // Each kind in the table must be a known one, since the optional is dereferenced unchecked.
    auto final_path = finalize_export_path(c.picked, *export_kind_extensions(c.kind));
    // Stops on a mismatch, because the comparison below dereferences the expected path.
    ASSERT_EQ(final_path.has_value(), c.final_path.has_value()) << c.picked;
    if (final_path) {
      EXPECT_EQ(final_path->path, *c.final_path);
      // The flag tells whether the final name differs from what the dialog showed, and so whether
      // the dialog could have confirmed it.
      EXPECT_EQ(final_path->extension_appended, final_path->path != c.picked);
    }
  }
  // Asked without a kind: the extension of any export kind passes, in any case.
  EXPECT_TRUE(has_export_extension("/x/a.JPEG"));
  EXPECT_FALSE(has_export_extension("/x/a.gif"));
  EXPECT_FALSE(has_export_extension("/x/a"));
  EXPECT_TRUE(has_export_extension("/x/My font.Quillora-Font"));
  EXPECT_FALSE(has_export_extension("/x/My font.quillora"));
}

TEST(ExportFolderGrant, LimitsNamesAndConfirmations) {
  TempDir tmp;
  const std::string folder = tmp.str();
  ExportFolderGrant grant;
  using Reason = FolderWriteRefusal::Reason;
  // Returns no reason when the write was granted, and such a call has then used up one write of
  // the batch. An empty `at` stands for the granted folder.
  auto refusal = [&](const std::string& name, bool replace, const std::string& at = "") {
    auto d = grant.take(at.empty() ? folder : at, name, "quillora", replace);
    auto* r = std::get_if<FolderWriteRefusal>(&d);
    return r ? std::optional<Reason>(r->reason) : std::nullopt;
  };

  EXPECT_EQ(refusal("a.png", false), Reason::NotGranted);
  // A limit of 0 is raised to 1, and 100 is cut to the 48 allowed for pictures. Without a request
  // the kind's own limit holds, and 7 is within range and stays.
  EXPECT_EQ(effective_write_limit(FolderExportKind::Pictures, 0), 1u);
  EXPECT_EQ(effective_write_limit(FolderExportKind::Pictures, 100), 48u);
  EXPECT_EQ(effective_write_limit(FolderExportKind::Sizes, std::nullopt), 24u);
  EXPECT_EQ(effective_write_limit(FolderExportKind::BuyerCopies, 7), 7u);

  grant.grant(folder, FolderExportKind::Pictures, 3);
  // Unlike the single-file "jpg" kind, a picture batch does not take ".jpeg".
  EXPECT_EQ(refusal("a.jpeg", false), Reason::BadName);
  EXPECT_EQ(refusal("a.pdf", false), Reason::BadName);
  EXPECT_EQ(refusal("a.png", false, tmp / "other"), Reason::NotGranted);
  EXPECT_EQ(refusal("a.PNG", false), std::nullopt);  // granted: 2 left

  put(tmp / "present.png", "old");
  fs::create_symlink(tmp / "nowhere", tmp / "dangling.png");
  EXPECT_EQ(refusal("present.png", true), Reason::Exists);  // never reported, so not confirmable
  // The answer keeps the order and the repeats of the question, but drops names that are absent or
  // not of the granted kind.
  auto present = grant.existing(folder, {"present.png", "dangling.png", "absent.png", "x.pdf", "present.png"}, "quillora");
  EXPECT_EQ(present, (std::vector<std::string>{"present.png", "present.png"}));
  // Being reported does not replace by itself; the caller must also ask for it.
  EXPECT_EQ(refusal("present.png", false), Reason::Exists);
  EXPECT_EQ(refusal("dangling.png", true), Reason::Exists);  // present to a write, absent to the question
  auto d = grant.take(folder, "present.png", "quillora", true);
  ASSERT_TRUE(std::holds_alternative<GrantedFolderWrite>(d));
  EXPECT_TRUE(std::get<GrantedFolderWrite>(d).replace_confirmed);

  // The third and last write, after "a.PNG" and "present.png"; the refusals were not counted, so
  // "c.png" is the first over the limit.
  auto third = grant.take(folder, "b.png", "quillora", false);
  ASSERT_TRUE(std::holds_alternative<GrantedFolderWrite>(third));
  auto over = grant.take(folder, "c.png", "quillora", false);
  ASSERT_TRUE(std::holds_alternative<FolderWriteRefusal>(over));
  EXPECT_EQ(std::get<FolderWriteRefusal>(over).into_error().to_json(),
            failure("limitReached", "this batch is over the limit of 3 files for one save; nothing more was written"));
  EXPECT_EQ(grant.existing(folder, {"present.png"}, "quillora"), std::nullopt);  // used up

  // A new grant starts a fresh count after the used-up one.
  grant.grant(folder, FolderExportKind::Sizes, 24);
  put(tmp / "S.quillora", "size");
  EXPECT_EQ(grant.existing(folder, {"S.quillora"}, "quillora"), std::vector<std::string>{"S.quillora"});
  EXPECT_EQ(refusal("S.quillora", true), Reason::Exists);  // sizes never replace
  grant.revoke();
  EXPECT_EQ(refusal("T.quillora", false), Reason::NotGranted);
}

TEST(ExportFolderGrant, ANewFileNeverReplacesOneThatAppeared) {
  TempDir tmp;
  AtomicWriter writer;
  // No value means success. With the flag false the name must still be free when the file is put
  // in place; true lets it replace.
  EXPECT_EQ(write_new_or_confirmed(writer, tmp / "a.png", bytes_of("new"), false), std::nullopt);
  EXPECT_EQ(get(tmp / "a.png"), "new");
  auto clash = write_new_or_confirmed(writer, tmp / "a.png", bytes_of("again"), false);
  ASSERT_TRUE(clash.has_value());
  EXPECT_EQ(clash->to_json(), failure("exists", kFolderNameTaken));
  EXPECT_EQ(get(tmp / "a.png"), "new");
  EXPECT_EQ(write_new_or_confirmed(writer, tmp / "a.png", bytes_of("confirmed"), true), std::nullopt);
  EXPECT_EQ(get(tmp / "a.png"), "confirmed");
  // The missing folder is reported and not created.
  auto gone = write_new_or_confirmed(writer, tmp / "gone/a.png", bytes_of("x"), false);
  ASSERT_TRUE(gone.has_value());
  EXPECT_EQ(gone->to_json()["kind"], "locationGone");
}
