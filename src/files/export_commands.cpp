// The export doors: one granted write of a file picked in a save dialog, and
// a bounded batch of writes into a folder picked in a folder dialog.
#include <sys/stat.h>

#include <exception>
#include <limits>

#include "files/chart_paths.hpp"
#include "files/command_support.hpp"
#include "files/export_folder_grant.hpp"
#include "files/export_grant.hpp"
#include "files/file_commands.hpp"
#include "lib/path_text.hpp"
#include "lib/percent_text.hpp"
#include "lib/utf8_text.hpp"

namespace quillora_lib::files {

namespace {

using K = FileErrorKindOrPolicy;

// Reads a record given as an object by its keys or as an array in field order.
class OptionsReader {
 public:
  // Settles the outer shape once, so the getters deal with single fields only. An array must have
  // exactly one element per field, which keeps every later index in range; an object may lack keys
  // or carry others, which are ignored. The reader points into the request's arguments, so it must
  // not outlive the request.
  OptionsReader(const CommandRequest& req, std::vector<const char*> fields) : req_(req), fields_(std::move(fields)) {
    if (!req.args.is_object() || !req.args.contains("options") || req.args.at("options").is_null())
      throw ArgumentError(req.name, "options", "command " + req.name + " missing required key options");
    record_ = &req.args.at("options");
    if (record_->is_array() && record_->size() != fields_.size())
      fail("invalid length " + std::to_string(record_->size()) + ", expected " + std::to_string(fields_.size()) +
           " elements");
    if (!record_->is_array() && !record_->is_object()) fail(std::string("invalid type: ") + record_->type_name());
  }

  // Null for a missing or null field.
  const Json& field(std::size_t index) const {
    // Static, because the getter returns a reference that has to stay valid after the call.
    static const Json kNull = nullptr;
    if (record_->is_array()) return record_->at(index);
    auto it = record_->find(fields_[index]);
    return it == record_->end() ? kNull : *it;
  }
  // A missing field and an explicit null are the same error. An empty string passes, which is why
  // pick_export_path tests the suggested name for emptiness itself.
  std::string required_string(std::size_t index) const {
    const Json& v = field(index);
    if (v.is_null()) fail(std::string("missing field `") + fields_[index] + "`");
    if (!v.is_string()) fail(std::string("invalid type for `") + fields_[index] + "`, expected a string");
    return v.get<std::string>();
  }
  std::optional<std::string> optional_string(std::size_t index) const {
    const Json& v = field(index);
    if (v.is_null()) return std::nullopt;
    if (!v.is_string()) fail(std::string("invalid type for `") + fields_[index] + "`, expected a string");
    return v.get<std::string>();
  }
  std::optional<std::uint32_t> optional_u32(std::size_t index) const {
    const Json& v = field(index);
    if (v.is_null()) return std::nullopt;
    // 4294967295 is the largest value taken and 4294967296 is refused. -1 fails the sign test, and
    // 3.0 fails because it is held as a floating-point number, not an integer.
    bool in_range = v.is_number_integer() && (v.is_number_unsigned() || v.get<std::int64_t>() >= 0) &&
                    v.get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max();
    if (!in_range) fail(std::string("invalid value for `") + fields_[index] + "`, expected a u32");
    return static_cast<std::uint32_t>(v.get<std::uint64_t>());
  }

 private:
  // Inside this class the name hides the free fail(), which builds a reply. This one throws, so
  // the getters can return plain values and a command body stops at the first bad field.
  [[noreturn]] void fail(const std::string& reason) const { throw ArgumentError(req_.name, "options", reason); }
  const CommandRequest& req_;
  std::vector<const char*> fields_;
  const Json* record_ = nullptr;
};

// A link counts as something even when its target is gone, since lstat looks at the link itself.
bool something_at(const std::string& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0;
}

// The order of the field names is part of the contract: an array record is read by position, and
// the numbers passed to the getters are indexes into this list. The path returned is the one
// granted, after any added extension, so the page must send that one to save_export_atomic and not
// the name it suggested.
CommandReply pick_export_path(FilesContext& ctx, ExportGrant& grant, const CommandRequest& req) {
  OptionsReader options(req, {"kind", "title", "suggestedName", "filterName", "defaultFolder"});
  std::string kind = options.required_string(0);
  std::string title = options.required_string(1);
  std::string suggested = options.required_string(2);
  std::string filter_name = options.required_string(3);
  auto default_folder = options.optional_string(4);

  // Checked before the dialog opens, so an unknown kind never costs the user a pick.
  auto extensions = export_kind_extensions(kind);
  if (!extensions) return refuse(K::Invalid, "unknown export kind");
  DialogRequest dialog;
  dialog.kind = DialogRequest::Kind::SaveFile;
  dialog.title = title;
  if (!suggested.empty()) dialog.suggested_name = suggested;
  dialog.filters.push_back({filter_name, *extensions});
  // A start folder that is relative or contains ".." is dropped without an error; the dialog still
  // opens, just without that hint.
  dialog.default_folder = usable_start_folder(default_folder);

  auto answer = ask_dialog(ctx.dialogs, dialog);
  // Cancelling is not a failure: the page gets null and no grant is made.
  if (answer.empty()) return CommandReply::value(nullptr);
  if (!is_local_path_answer(answer.front())) return refuse(K::Invalid, "the dialog returned a non-file location");
  // From here on only the finished path is used, because the checks and the grant must concern the
  // file that will be written.
  auto final_path = finalize_export_path(answer.front(), *extensions);
  if (!final_path) return refuse(K::WrongExtension, "the picked name has a different extension");
  if (!is_absolute(final_path->path) || has_parent_dir(final_path->path))
    return refuse(K::Forbidden, "not an absolute path");
  // The dialog asked about replacing the name it showed, not the one with the
  // extension added; a file of that name was never confirmed.
  if (final_path->extension_appended && something_at(final_path->path))
    return refuse(K::Exists, "a file with that name already exists");
  // Comes after every refusal above, so a cancelled or refused pick leaves the grant untouched.
  grant.grant(final_path->path);
  return CommandReply::value(to_text_lossy(final_path->path));
}

CommandReply save_export_atomic(FilesContext& ctx, ExportGrant& grant, const CommandRequest& req) {
  auto path = decode_path_header(req.header("path"));
  if (!path) return refuse(K::Invalid, "missing or malformed path header");
  if (!req.raw) return refuse(K::Invalid, "expected a raw byte body");
  // Asked only once the header and body have proved well formed, so a malformed request does not
  // touch the grant. The path tests that follow apply even to a granted path.
  bool granted = grant.take_if(*path);
  if (!granted || !has_export_extension(*path) || !is_absolute(*path) || has_parent_dir(*path))
    return refuse(K::Forbidden, "path was not picked in the export dialog");
  if (auto e = ctx.writer.write_atomic_retrying(*path, body_of(req), 3)) return fail(FileError::io(*e));
  return CommandReply::value();
}

// Opens a batch: the folder picked here is what export_folder_existing and save_export_in_folder
// later ask the grant about, until release_export_folder revokes it.
CommandReply pick_export_folder(FilesContext& ctx, ExportFolderGrant& grant, const CommandRequest& req) {
  OptionsReader options(req, {"title", "defaultFolder", "kind", "maxWrites"});
  std::string title = options.required_string(0);
  auto default_folder = options.optional_string(1);
  auto kind_word = options.optional_string(2);
  auto max_writes = options.optional_u32(3);

  // A missing or null kind means "pictures"; a word that is present but unknown is refused before
  // any dialog is shown.
  auto kind = parse_folder_export_kind(kind_word.value_or("pictures"));
  if (!kind) return refuse(K::Invalid, "unknown folder export kind");
  DialogRequest dialog;
  dialog.kind = DialogRequest::Kind::PickFolder;
  dialog.title = title;
  dialog.default_folder = usable_start_folder(default_folder);

  auto answer = ask_dialog(ctx.dialogs, dialog);
  if (answer.empty()) return CommandReply::value(nullptr);
  const std::string& folder = answer.front();
  if (!is_local_path_answer(folder)) return refuse(K::Invalid, "the dialog returned a non-folder location");
  // The folder must exist at this moment. A link to a folder is accepted, since is_directory
  // follows links.
  if (!is_absolute(folder) || has_parent_dir(folder) || !is_directory(folder))
    return refuse(K::Forbidden, "not an absolute folder");
  // The write limit is fixed here from the kind and the page's wish; when the page names none,
  // effective_write_limit gets an empty optional and settles the number.
  grant.grant(folder, *kind, effective_write_limit(*kind, max_writes));
  return CommandReply::value(to_text_lossy(folder));
}

CommandReply export_folder_existing(ExportFolderGrant& grant, const CommandRequest& req) {
  std::string folder = arg_string(req, "folder");
  auto names = arg_string_list(req, "names");
  auto present = grant.existing(folder, names, kChartExtension);
  // An empty list is still an answer and goes back to the page; only having no list at all means
  // refusal.
  if (!present) return refuse(K::Forbidden, "folder was not picked for export");
  return CommandReply::value(Json(*present));
}

CommandReply save_export_in_folder(FilesContext& ctx, ExportFolderGrant& grant, const CommandRequest& req) {
  auto folder = decode_path_header(req.header("folder"));
  auto name = decode_path_header(req.header("name"));
  if (!folder || !name) return refuse(K::Invalid, "missing or malformed folder/name header");
  if (!req.raw) return refuse(K::Invalid, "expected a raw byte body");
  // One call puts folder, name and the replace flag to the grant, and replacing is requested only
  // by a header of exactly "1". The result is either a refusal or a granted write, and the target
  // below is taken from that result rather than joined again from the headers, so the file written
  // is the one that was approved.
  auto decision = grant.take(*folder, *name, kChartExtension, header_is_one(req, "replace"));
  if (auto* refusal = std::get_if<FolderWriteRefusal>(&decision)) return fail(refusal->into_error());
  const auto& write = std::get<GrantedFolderWrite>(decision);
  if (auto e = write_new_or_confirmed(ctx.writer, write.target, body_of(req), write.replace_confirmed))
    return fail(*e);
  // Other kinds stop at the write: their files are neither added to the scope nor remembered.
  if (write.kind == FolderExportKind::Sizes) {
    // A size written as a chart file may be opened later like any chart.
    if (ctx.scope) {
      // The file is already written by now, so a scope that refuses it must not turn the answer
      // into a failure. The path is still remembered below.
      try {
        ctx.scope->allow_file(write.target);
      } catch (const std::exception&) {
      }
    }
    ctx.access.remember({write.target});
  }
  return CommandReply::value();
}

}  // namespace

// The handlers hold references to the context and the states, so both must outlive the dispatcher.
// Each grant is looked up when its command runs, not at registration, and a pick and the writes
// after it meet in that shared state.
void register_export_commands(Dispatcher& dispatcher, FilesContext& ctx, const ManagedStates& states) {
  using M = CommandMode;
  dispatcher.add("pick_export_path", M::Async, [&ctx, &states](const CommandRequest& req) {
    return pick_export_path(ctx, states.get<ExportGrant>(), req);
  });
  dispatcher.add("save_export_atomic", M::Async, [&ctx, &states](const CommandRequest& req) {
    return save_export_atomic(ctx, states.get<ExportGrant>(), req);
  });
  dispatcher.add("pick_export_folder", M::Async, [&ctx, &states](const CommandRequest& req) {
    return pick_export_folder(ctx, states.get<ExportFolderGrant>(), req);
  });
  dispatcher.add("export_folder_existing", M::Async, [&states](const CommandRequest& req) {
    return export_folder_existing(states.get<ExportFolderGrant>(), req);
  });
  dispatcher.add("save_export_in_folder", M::Async, [&ctx, &states](const CommandRequest& req) {
    return save_export_in_folder(ctx, states.get<ExportFolderGrant>(), req);
  });
  // Needs neither arguments nor the files context, and answers with the same empty success whether
  // or not a folder was granted.
  dispatcher.add("release_export_folder", M::Sync, [&states](const CommandRequest&) {
    states.get<ExportFolderGrant>().revoke();
    return CommandReply::value();
  });
}

}  // namespace quillora_lib::files
