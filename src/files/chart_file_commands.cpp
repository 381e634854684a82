// Saves, recovery copies, the charts folder, remembered access, chart paths
// and renaming.
#include <sys/stat.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>

#include "files/chart_paths.hpp"
#include "files/command_support.hpp"
#include "files/launch_sweep.hpp"
#include "files/file_commands.hpp"
#include "lib/path_resolve.hpp"
#include "lib/path_text.hpp"
#include "lib/percent_text.hpp"
#include "lib/utf8_text.hpp"

namespace quillora_lib::files {

namespace {

using K = FileErrorKindOrPolicy;
constexpr const char* kNotInScope = "path is not in the allowed scope";
constexpr const char* kNameTaken = "a file with that name already exists";

bool valid_recovery_name(const std::string& name) {
  if (name.empty() || name.size() > 128 || name.front() == '.' || name.back() == '.') return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
              c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

bool is_symlink(const std::string& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

Json folder_info(const std::string& folder, bool chosen, std::optional<FileErrorKind> problem) {
  Json info = Json::object();
  info["path"] = to_text_lossy(folder);
  info["chosen"] = chosen;
  info["writable"] = !problem.has_value();
  info["problem"] = problem ? Json(kind_word(*problem)) : Json(nullptr);
  return info;
}

// A chart saved outside the charts folder has no launch sweep of its own:
// each save there clears what interrupted saves of any process left beside it.
void sweep_beside(const std::string& path) {
  sweep_leftover_temporaries(parent_of(path), std::chrono::system_clock::now(), kLeftoverAge);
}

CommandReply save_file_atomic(FilesContext& ctx, const CommandRequest& req) {
  auto path = decode_path_header(req.header("path"));
  if (!path) return refuse(K::Invalid, "missing or malformed path header");
  if (!req.raw) return refuse(K::Invalid, "expected a raw byte body");
  if (!has_chart_extension(*path) || !ctx.chart_path_allowed(*path)) return refuse(K::Forbidden, kNotInScope);
  if (header_is_one(req, "exclusive")) {
    if (auto e = ctx.writer.write_new_atomic(*path, body_of(req))) {
      if (e->already_exists()) return refuse(K::Exists, kNameTaken);
      return fail(FileError::io(*e));
    }
    sweep_beside(*path);
    return CommandReply::value();
  }
  if (auto e = ctx.writer.write_atomic_retrying(*path, body_of(req), 3)) return fail(FileError::io(*e));
  sweep_beside(*path);
  return CommandReply::value();
}

CommandReply save_recovery_atomic(FilesContext& ctx, const CommandRequest& req) {
  auto name = req.header("name");
  if (!name || !valid_recovery_name(*name)) return refuse(K::Invalid, "invalid recovery name");
  if (!req.raw) return refuse(K::Invalid, "expected a raw byte body");
  auto folder = ctx.recovery_folder();
  if (!folder) return refuse(K::Invalid, "app data unavailable");
  std::string target = join_path(*folder, *name);
  if (is_symlink(*folder) || is_symlink(target)) return refuse(K::Invalid, "recovery symlink refused");
  try {
    std::error_code ec;
    std::filesystem::create_directories(*folder, ec);
    if (ec) return fail(FileError::io(IoError::from_errno(ec.value())));
    if (auto e = ctx.writer.write_atomic_retrying(target, body_of(req), 5)) return fail(FileError::io(*e));
  } catch (const std::exception&) {
    return refuse(K::Invalid, "recovery write did not finish");
  }
  return CommandReply::value();
}

CommandReply charts_folder_info(FilesContext& ctx, const CommandRequest& req) {
  bool probe = arg_bool(req, "probe");
  auto chosen = ctx.charts.read_chosen();
  auto folder = chosen ? chosen : ctx.charts.default_folder();
  if (!folder) return refuse(K::Invalid, "no charts folder on this platform");
  std::optional<FileErrorKind> problem = probe ? probe_folder(*folder) : std::nullopt;
  return CommandReply::value(folder_info(*folder, chosen.has_value(), problem));
}

CommandReply pick_charts_folder(FilesContext& ctx, const CommandRequest& req) {
  DialogRequest dialog;
  dialog.kind = DialogRequest::Kind::PickFolder;
  dialog.title = arg_optional_string(req, "title").value_or("");
  if (auto current = ctx.charts.current(); current && is_directory(*current)) dialog.default_folder = current;
  auto answer = ask_dialog(ctx.dialogs, dialog);
  if (answer.empty()) return CommandReply::value(nullptr);
  const std::string& picked = answer.front();
  if (!is_local_path_answer(picked)) return refuse(K::Invalid, "the dialog returned a non-file location");
  if (!is_absolute(picked) || has_parent_dir(picked))
    return refuse(K::Invalid, "the picked folder is not a plain absolute path");

  // The same rule the start-up restore applies, so a folder taken here is
  // never dropped at the next start.
  if (auto why = charts_folder_refusal(picked, ctx.charts.own())) return refuse(K::Invalid, *why);

  auto problem = probe_folder(picked);
  if (problem) return CommandReply::value(folder_info(picked, false, problem));
  // A choice that could not be recorded would be gone at the next question,
  // so it is answered as not chosen and the former record stays in force.
  if (ctx.charts.write_chosen(picked)) return CommandReply::value(folder_info(picked, false, std::nullopt));
  if (ctx.scope) {
    try {
      ctx.scope->allow_directory(picked, /*recursive=*/false);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "[quillora] could not add the chosen charts folder to the scope: %s\n", e.what());
    }
  }
  return CommandReply::value(folder_info(picked, true, std::nullopt));
}

// Only resolved places are remembered and granted: what comes back at the
// next start is the chart that was admitted, never where a link points then.
CommandReply remember_file_access(FilesContext& ctx, const CommandRequest& req) {
  std::vector<std::string> accepted, targets;
  for (auto& path : arg_string_list(req, "paths")) {
    auto target = ctx.chart_target(path);
    if (!target) continue;
    targets.push_back(std::move(*target));
    accepted.push_back(std::move(path));
  }
  if (!targets.empty()) ctx.access.remember(targets);
  Json answer = Json::array();
  for (const auto& path : accepted) answer.push_back(to_text_lossy(path));
  return CommandReply::value(std::move(answer));
}

CommandReply forget_file_access(FilesContext& ctx, const CommandRequest& req) {
  std::vector<std::string> paths = arg_string_list(req, "paths");
  // Entries are kept resolved: the page's spelling and its resolved form both go.
  std::size_t given = paths.size();
  for (std::size_t i = 0; i < given; ++i)
    if (auto resolved = resolve_path(paths[i]); resolved && *resolved != paths[i]) paths.push_back(*resolved);
  ctx.access.forget(paths);
  return CommandReply::value();
}

CommandReply canonical_chart_path(FilesContext& ctx, const CommandRequest& req) {
  std::string path = arg_string(req, "path");
  return CommandReply::value(to_text_lossy(canonical_chart_answer(path, ctx.scope_check, ctx.charts)));
}

CommandReply rename_chart(FilesContext& ctx, const CommandRequest& req) {
  std::string path = arg_string(req, "path");
  std::string new_name = arg_string(req, "newName");
  auto target = has_chart_extension(path) ? ctx.chart_target(path) : std::nullopt;
  if (!target) return refuse(K::Forbidden, kNotInScope);
  if (!valid_new_name(new_name, extension_of(path).value_or("")))
    return refuse(K::Invalid, "invalid file name");
  std::string new_path = join_path(parent_of(path), new_name);
  // Where the new name will lead: the same chart. A link (admitted, so its
  // target is in scope) moves and still points there; a file keeps its
  // resolved folder.
  struct stat st {};
  bool is_link = ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  std::string renamed = is_link ? *target : join_path(parent_of(*target), new_name);
  if (auto e = rename_without_replacing(path, new_path)) {
    if (e->already_exists()) return refuse(K::Invalid, kNameTaken);
    return fail(FileError::io(*e));
  }
  // Granted only when the new name leads where it should; a folder swapped
  // for a link in the meantime gets no grant.
  if (resolve_path(new_path) == std::optional(renamed)) {
    if (ctx.scope) {
      try {
        ctx.scope->allow_file(renamed);
      } catch (const std::exception&) {
        // A refusal does not undo the rename; the answer is the new path all the same.
      }
    }
    ctx.access.remember({renamed});
  }
  return CommandReply::value(to_text_lossy(new_path));
}

}  // namespace

void register_chart_file_commands(Dispatcher& dispatcher, FilesContext& ctx) {
  using M = CommandMode;
  auto bind = [&ctx](CommandReply (*body)(FilesContext&, const CommandRequest&)) {
    return [&ctx, body](const CommandRequest& req) { return body(ctx, req); };
  };
  dispatcher.add("save_file_atomic", M::Async, bind(save_file_atomic));
  dispatcher.add("save_recovery_atomic", M::Async, bind(save_recovery_atomic));
  dispatcher.add("charts_folder_info", M::Async, bind(charts_folder_info));
  dispatcher.add("pick_charts_folder", M::Async, bind(pick_charts_folder));
  dispatcher.add("remember_file_access", M::Async, bind(remember_file_access));
  dispatcher.add("forget_file_access", M::Async, bind(forget_file_access));
  dispatcher.add("canonical_chart_path", M::Async, bind(canonical_chart_path));
  dispatcher.add("rename_chart", M::Async, bind(rename_chart));
}

void register_file_commands(Dispatcher& dispatcher, FilesContext& context, const ManagedStates& states) {
  register_chart_file_commands(dispatcher, context);
  register_export_commands(dispatcher, context, states);
}

}  // namespace quillora_lib::files
