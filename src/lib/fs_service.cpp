/*
 * Carries out the page's file operations on the dispatcher's pool. A handler reads its path from
 * the request, passes it through scoped_path, which applies the base folder and asks the
 * capability, and touches the disk only with the path that comes back. Problems found on the way
 * are thrown as Failure and become a plain text reply in add; argument errors pass on to the
 * dispatcher. A new operation that takes a path must go through scoped_path too, as nothing later
 * checks it.
 */
#include "fs_service.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "capability.hpp"

namespace quillora_lib {

namespace fs = std::filesystem;

namespace {

// Turns each "%" followed by two hex digits into one byte, so "a%20b" becomes "a b". An incomplete
// or non-hex sequence such as "%2" or "%zz" is copied as it stands, which also keeps std::stoi
// from ever seeing text it would throw on.
std::string percent_decode(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// "AppData" and "AppLocalData" name the same folder here. An unknown name gives nothing, and the
// callers turn that into a Failure.
std::optional<std::string> base_dir(const AppPaths& paths, const std::string& name) {
  if (name == "AppConfig") return paths.config_dir;
  if (name == "AppLocalData" || name == "AppData") return paths.local_data_dir;
  if (name == "Document") return paths.documents_dir;
  return std::nullopt;
}

// An operation's own refusal or error, whose text goes to the page as it is. A separate type lets
// add catch these and leave argument errors to the dispatcher.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A raw request uses its body for file bytes, so its options travel as percent-encoded JSON in a
// header; other requests carry them among the arguments. The parse is told not to throw, and
// malformed or non-object options count as none, so callers can always look up keys in the result.
Json options_of(const CommandRequest& r) {
  if (r.raw) {
    if (auto o = r.header("options")) {
      Json j = Json::parse(percent_decode(*o), nullptr, false);
      if (j.is_object()) return j;
    }
    return Json::object();
  }
  if (r.args.contains("options") && r.args.at("options").is_object()) return r.args.at("options");
  return Json::object();
}

// The absolute path an operation works on, checked against the scope.
std::string scoped_path(const AppContext& ctx, const CommandRequest& r, const std::string& given) {
  // With baseDir "Document" and path "a/b.txt" this becomes the documents folder followed by
  // "/a/b.txt". An absolute path together with a base folder is refused instead of being glued on.
  std::string path = given;
  Json options = options_of(r);
  if (options.contains("baseDir") && options.at("baseDir").is_string()) {
    auto base = base_dir(ctx.paths, options.at("baseDir").get<std::string>());
    if (!base) throw Failure("unknown base folder");
    if (!path.empty() && path[0] == '/') throw Failure("path must be relative to its base folder");
    path = *base + "/" + path;
  }
  // The check comes after the base folder is applied, so the capability judges the full path that
  // will be used, under the name of the operation asked for. Without a capability every path is
  // refused. The error quotes the path as the page gave it.
  if (!ctx.capability || !ctx.capability->path_allowed(r.name, path))
    throw Failure("forbidden path: " + given);
  return path;
}

// Like the options, the path comes from a percent-encoded header on a raw request and from the
// JSON arguments otherwise.
std::string path_arg(const CommandRequest& r, const char* key) {
  if (r.raw) {
    auto h = r.header(key);
    if (!h) throw ArgumentError(r.name, key, "missing header " + std::string(key));
    return percent_decode(*h);
  }
  return arg_string(r, key);
}

// An option counts as set only when it is a JSON true; a missing key, the string "true" or the
// number 1 all read as false.
bool flag(const Json& options, const char* key) {
  return options.contains(key) && options.at(key).is_boolean() && options.at(key).get<bool>();
}

[[noreturn]] void io_failure(const std::string& what, const std::error_code& ec) {
  throw Failure(what + ": " + ec.message());
}

// Reads the whole file into memory as bytes, without any text conversion.
Bytes read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Failure("failed to open file at path: " + path + " with error: " + std::strerror(errno));
  std::ostringstream s;
  s << in.rdbuf();
  std::string text = s.str();
  return Bytes(text.begin(), text.end());
}

// Without append, opening already empties an existing file, so a write that fails later does not
// leave the old contents in place.
void write_all(const std::string& path, const Bytes& data, bool append) {
  std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  if (!out) throw Failure("failed to open file at path: " + path + " with error: " + std::strerror(errno));
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  // Flushing before the check brings out errors, such as a full disk, that would otherwise stay
  // hidden in the stream's buffer until the destructor, which reports nothing.
  out.flush();
  if (!out) throw Failure("failed to write file at path: " + path);
}

// With follow set a link is described by its target, so isSymlink can be true only without it.
Json stat_record(const std::string& path, bool follow) {
  struct stat st{};
  int rc = follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  if (rc != 0) throw Failure("failed to get metadata of path: " + path + " with error: " + std::strerror(errno));
  // Milliseconds since the epoch with a fraction: 1 s and 500,000,000 ns give 1000 + 500 = 1500.
  double mtime = double(st.st_mtim.tv_sec) * 1000.0 + double(st.st_mtim.tv_nsec) / 1e6;
  return Json{{"isFile", S_ISREG(st.st_mode)}, {"isDirectory", S_ISDIR(st.st_mode)},
              {"isSymlink", S_ISLNK(st.st_mode)}, {"size", static_cast<std::uint64_t>(st.st_size)},
              {"mtime", mtime}};
}

using Body = std::function<CommandReply(const AppContext&, const CommandRequest&)>;

// The stored command refers to the context instead of copying it, so the context must live as long
// as commands can run.
void add(Dispatcher& d, AppContext& ctx, const std::string& name, Body body) {
  d.add(name, CommandMode::Async, [&ctx, body = std::move(body)](const CommandRequest& r) {
    try {
      return body(ctx, r);
    } catch (const Failure& f) {
      return CommandReply::failure(Json(f.what()));
    }
  });
}

}  // namespace

// Written by hand next to the registrations below; an operation added or dropped there needs the
// same change here.
const std::vector<std::string>& fs_service_operations() {
  static const std::vector<std::string> ops = {
      "plugin:fs|read_file", "plugin:fs|read_text_file", "plugin:fs|write_file", "plugin:fs|write_text_file",
      "plugin:fs|exists",    "plugin:fs|mkdir",          "plugin:fs|read_dir",   "plugin:fs|remove",
      "plugin:fs|rename",    "plugin:fs|copy_file",      "plugin:fs|stat",       "plugin:fs|lstat",
      "plugin:fs|truncate",  "plugin:path|resolve_directory"};
  return ops;
}

void register_fs_service(Dispatcher& d, AppContext& ctx) {
  for (const char* name : {"plugin:fs|read_file", "plugin:fs|read_text_file"})
    add(d, ctx, name, [](const AppContext& c, const CommandRequest& r) {
      return CommandReply::raw(read_all(scoped_path(c, r, path_arg(r, "path"))));
    });
  for (const char* name : {"plugin:fs|write_file", "plugin:fs|write_text_file"})
    add(d, ctx, name, [](const AppContext& c, const CommandRequest& r) {
      std::string path = scoped_path(c, r, path_arg(r, "path"));
      Bytes data = r.body;
      // A raw request brings the file's bytes as its body; otherwise the text in "contents" is
      // written byte for byte.
      if (!r.raw) {
        std::string text = arg_string(r, "contents");
        data.assign(text.begin(), text.end());
      }
      write_all(path, data, flag(options_of(r), "append"));
      return CommandReply::value();
    });
  add(d, ctx, "plugin:fs|exists", [](const AppContext& c, const CommandRequest& r) {
    std::error_code ec;
    // A lookup error such as a denied folder reads as false, while a path outside the scope still
    // answers with a failure.
    return CommandReply::value(fs::exists(scoped_path(c, r, arg_string(r, "path")), ec));
  });
  add(d, ctx, "plugin:fs|mkdir", [](const AppContext& c, const CommandRequest& r) {
    std::string path = scoped_path(c, r, arg_string(r, "path"));
    std::error_code ec;
    // The recursive form accepts a folder that is already there. The plain form returns false with
    // no error in that case, so the error is set by hand to make it fail.
    if (flag(options_of(r), "recursive")) fs::create_directories(path, ec);
    else if (!fs::create_directory(path, ec) && !ec) ec = std::make_error_code(std::errc::file_exists);
    if (ec) io_failure("failed to create directory " + path, ec);
    return CommandReply::value();
  });
  add(d, ctx, "plugin:fs|read_dir", [](const AppContext& c, const CommandRequest& r) {
    std::string path = scoped_path(c, r, arg_string(r, "path"));
    std::error_code ec;
    Json entries = Json::array();
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
      // The type queries get an error code of their own: an entry that vanishes during the listing
      // reports false instead of ending the loop. They follow links, so a link to a folder has
      // both isDirectory and isSymlink true.
      std::error_code e2;
      entries.push_back({{"name", it->path().filename().string()},
                         {"isDirectory", it->is_directory(e2)},
                         {"isFile", it->is_regular_file(e2)},
                         {"isSymlink", it->is_symlink(e2)}});
    }
    if (ec) io_failure("failed to read directory " + path, ec);
    return CommandReply::value(entries);
  });
  add(d, ctx, "plugin:fs|remove", [](const AppContext& c, const CommandRequest& r) {
    std::string path = scoped_path(c, r, arg_string(r, "path"));
    std::error_code ec;
    // As with mkdir, a missing target is an error only in the plain form; remove_all treats it as
    // nothing to do.
    if (flag(options_of(r), "recursive")) fs::remove_all(path, ec);
    else if (!fs::remove(path, ec) && !ec) ec = std::make_error_code(std::errc::no_such_file_or_directory);
    if (ec) io_failure("failed to remove " + path, ec);
    return CommandReply::value();
  });
  add(d, ctx, "plugin:fs|rename", [](const AppContext& c, const CommandRequest& r) {
    // Both ends are checked before anything moves, and each must be allowed for this operation. An
    // existing file at the new path is replaced.
    std::string from = scoped_path(c, r, arg_string(r, "oldPath"));
    std::string to = scoped_path(c, r, arg_string(r, "newPath"));
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) io_failure("failed to rename " + from, ec);
    return CommandReply::value();
  });
  add(d, ctx, "plugin:fs|copy_file", [](const AppContext& c, const CommandRequest& r) {
    std::string from = scoped_path(c, r, arg_string(r, "fromPath"));
    std::string to = scoped_path(c, r, arg_string(r, "toPath"));
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) io_failure("failed to copy " + from, ec);
    return CommandReply::value();
  });
  add(d, ctx, "plugin:fs|stat", [](const AppContext& c, const CommandRequest& r) {
    return CommandReply::value(stat_record(scoped_path(c, r, arg_string(r, "path")), true));
  });
  add(d, ctx, "plugin:fs|lstat", [](const AppContext& c, const CommandRequest& r) {
    return CommandReply::value(stat_record(scoped_path(c, r, arg_string(r, "path")), false));
  });
  add(d, ctx, "plugin:fs|truncate", [](const AppContext& c, const CommandRequest& r) {
    std::string path = scoped_path(c, r, arg_string(r, "path"));
    std::error_code ec;
    // Without "len" the file is emptied; a length beyond the current size extends it with zero
    // bytes.
    fs::resize_file(path, r.args.contains("len") ? arg_u64(r, "len") : 0, ec);
    if (ec) io_failure("failed to truncate " + path, ec);
    return CommandReply::value();
  });
  add(d, ctx, "plugin:path|resolve_directory", [](const AppContext& c, const CommandRequest& r) {
    // Gives out a known folder's path without touching the disk, so no scope check is involved.
    auto dir = base_dir(c.paths, arg_string(r, "directory"));
    if (!dir) throw Failure("unknown folder");
    return CommandReply::value(*dir);
  });
}

}  // namespace quillora_lib
