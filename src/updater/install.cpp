#include "updater/install.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "lib/unique_fd.hpp"

namespace quillora_lib::updater {

namespace fs = std::filesystem;

namespace {

// Bounds on what one archive may unpack to.
constexpr std::uint64_t kMaxUnpackedBytes = 8ull << 30;
constexpr std::size_t kMaxEntries = 200000;

std::string place_failure(const std::string& detail) { return "Failed to move the new app into place: " + detail; }

Error io(std::string text) { return error(ErrorKind::Io, std::move(text)); }

std::error_code errno_code(int e = errno) { return std::error_code(e, std::generic_category()); }

void remove_quietly(const fs::path& p) {
  std::error_code ec;
  fs::remove_all(p, ec);
}

bool entry_exists(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

struct ArchiveDeleter {
  void operator()(archive* a) const { archive_read_free(a); }
};

// The path below the top folder, or why the entry is refused.
std::optional<fs::path> inner_path(const char* name, std::string& why) {
  if (!name || !*name) {
    why = "an archive entry has no name";
    return std::nullopt;
  }
  std::string text = name;
  if (text[0] == '/') {
    why = "an archive entry has an absolute path: " + text;
    return std::nullopt;
  }
  fs::path rest;
  bool first = true;
  for (const auto& part : fs::path(text)) {
    const std::string p = part.string();
    if (p.empty() || p == ".") continue;
    if (p == "..") {
      why = "an archive entry leaves its folder: " + text;
      return std::nullopt;
    }
    if (first) {
      first = false;  // the release's top folder, whatever its name
      continue;
    }
    rest /= p;
  }
  return rest;
}

std::optional<Error> write_file(archive* a, const fs::path& path, mode_t mode, std::uint64_t& total) {
  // Exclusive and link-free: an entry never writes through an earlier one.
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!fd) return io(io_text(errno_code()) + ": " + path.string());
  const void* block;
  size_t size;
  la_int64_t offset;
  for (;;) {
    int rc = archive_read_data_block(a, &block, &size, &offset);
    if (rc == ARCHIVE_EOF) break;
    if (rc != ARCHIVE_OK) return io(std::string("the update archive is damaged: ") + archive_error_string(a));
    total += size;
    if (total > kMaxUnpackedBytes) return io("the update archive unpacks to more than its limit");
    if (::lseek(fd.get(), offset, SEEK_SET) < 0) return io(io_text(errno_code()));
    const char* p = static_cast<const char*>(block);
    while (size > 0) {
      ssize_t n = ::write(fd.get(), p, size);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return io(io_text(errno_code()) + ": " + path.string());
      p += n;
      size -= static_cast<size_t>(n);
    }
  }
  // The permission bits as the archive gives them, without set-id or sticky bits.
  if (::fchmod(fd.get(), mode) != 0) return io(io_text(errno_code()));
  // On disk before the swap, so a crash never leaves a half-written program in place.
  if (::fsync(fd.get()) != 0) return io(io_text(errno_code()) + ": " + path.string());
  return std::nullopt;
}

// Unpacks `bytes` into `into` (an empty folder), dropping the top folder.
std::optional<Error> unpack(std::string_view bytes, const fs::path& into) {
  std::unique_ptr<archive, ArchiveDeleter> a(archive_read_new());
  archive_read_support_filter_gzip(a.get());
  archive_read_support_format_tar(a.get());
  if (archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK)
    return io(std::string("the update archive is not a gzip tar archive: ") + archive_error_string(a.get()));
  std::uint64_t total = 0;
  std::size_t entries = 0;
  archive_entry* entry;
  for (;;) {
    int rc = archive_read_next_header(a.get(), &entry);
    if (rc == ARCHIVE_EOF) break;
    if (rc != ARCHIVE_OK) return io(std::string("the update archive is damaged: ") + archive_error_string(a.get()));
    if (++entries > kMaxEntries) return io("the update archive has more entries than its limit");
    std::string why;
    auto rest = inner_path(archive_entry_pathname(entry), why);
    if (!rest) return io(why);
    const mode_t type = archive_entry_filetype(entry);
    const mode_t mode = archive_entry_perm(entry) & 0777;
    if (archive_entry_hardlink(entry) || (type != AE_IFREG && type != AE_IFDIR))
      return io(std::string("the update archive holds an entry that is not a file or folder: ") +
                archive_entry_pathname(entry));
    const fs::path out = into / *rest;
    std::error_code ec;
    if (type == AE_IFDIR) {
      if (rest->empty()) continue;
      fs::create_directories(out, ec);
      if (ec) return io(io_text(ec) + ": " + out.string());
      // Owner access stays, so the rest of the archive can be written inside.
      if (::chmod(out.c_str(), mode | 0700) != 0) return io(io_text(errno_code()));
      continue;
    }
    if (rest->empty()) return io("the update archive's top entry is not a folder");
    fs::create_directories(out.parent_path(), ec);
    if (ec) return io(io_text(ec) + ": " + out.parent_path().string());
    if (auto failed = write_file(a.get(), out, mode, total)) return failed;
  }
  return std::nullopt;
}

std::optional<Error> flush_folder(const fs::path& folder) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd || ::fsync(fd.get()) != 0) return io(io_text(errno_code()) + ": " + folder.string());
  return std::nullopt;
}

std::optional<Error> flush_folders(const fs::path& root) {
  if (auto bad = flush_folder(root)) return bad;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_directory() && !it->is_symlink())
      if (auto bad = flush_folder(it->path())) return bad;
  if (ec) return io(io_text(ec) + ": " + root.string());
  return std::nullopt;
}

}  // namespace

std::string io_text(const std::error_code& ec) {
  std::string text = std::strerror(ec.value());
  return text + " (os error " + std::to_string(ec.value()) + ")";
}

InstallSteps system_install_steps() {
  InstallSteps s;
  s.rename = [](const fs::path& from, const fs::path& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? std::error_code() : errno_code();
  };
  s.make_folder = [](const fs::path& folder) {
    return ::mkdir(folder.c_str(), 0777) == 0 ? std::error_code() : errno_code();
  };
  s.remove_all = [](const fs::path& folder) {
    std::error_code ec;
    fs::remove_all(folder, ec);
    return ec;
  };
  return s;
}

fs::path sibling_path(const fs::path& target, const char* suffix) {
  std::string name = target.filename().string();
  if (name.empty()) name = "app";
  return target.parent_path() / ("." + name + "." + suffix);
}

fs::path numbered_path(const fs::path& path, int n) { return fs::path(path.string() + "-" + std::to_string(n)); }

std::optional<Error> swap_in_new_app(const fs::path& target, const fs::path& staged, const fs::path& parked,
                                     const InstallSteps& steps) {
  if (!entry_exists(target) && entry_exists(parked)) {
    if (auto ec = steps.rename(parked, target)) return io(io_text(ec));
  }
  steps.remove_all(parked);  // a failure shows as the folder still there
  fs::path park = parked;
  if (entry_exists(parked)) {
    // A leftover that cannot be deleted must not stop every later update.
    for (int n = 1; n <= 99; ++n)
      if (!entry_exists(numbered_path(parked, n))) {
        park = numbered_path(parked, n);
        break;
      }
  }
  if (auto ec = steps.rename(target, park)) return io(io_text(ec));
  auto moved = steps.rename(staged, target);
  if (!moved) return std::nullopt;
  if (auto back = steps.rename(park, target))
    return io("could not move the new app into place (" + io_text(moved) + ") and could not put the previous one back (" +
              io_text(back) + "); it is kept at " + park.string());
  return io(io_text(moved));
}

std::optional<Error> install_archive(const InstallRequest& request, const InstallSteps& steps, std::mutex& lock) {
  std::unique_lock<std::mutex> only(lock, std::try_to_lock);
  if (!only.owns_lock()) return io("an update install is already running");

  const fs::path& target = request.target;
  const fs::path parked = sibling_path(target, "update-old");
  // 1. An install cut short left no folder at the target: put the parked one back.
  if (!entry_exists(target)) {
    for (int n = 0; n <= 99; ++n) {
      fs::path candidate = n == 0 ? parked : numbered_path(parked, n);
      if (!entry_exists(candidate)) continue;
      if (auto ec = steps.rename(candidate, target)) return io(io_text(ec));
      break;
    }
  }
  if (!fs::is_regular_file(target / kInstallMarker))
    return io(place_failure("the program is not in its own install folder"));
  std::error_code rel_ec;
  const fs::path relative = fs::relative(request.program, target, rel_ec);
  if (rel_ec || relative.empty() || *relative.begin() == "..")
    return io(place_failure("the program is not in its own install folder"));

  // 2-4. A fresh staged folder.
  const fs::path staged = sibling_path(target, "update-new");
  remove_quietly(staged);
  if (auto ec = steps.make_folder(staged)) {
    if (ec.value() == EACCES || ec.value() == EPERM || ec.value() == EROFS)
      return io(place_failure("the install folder is not writable (permission denied)"));
    return io(io_text(ec));
  }
  // 5. Unpack and check; a half-written tree is never swapped in.
  auto fail = [&](Error e) {
    remove_quietly(staged);
    return std::optional<Error>(std::move(e));
  };
  if (auto bad = unpack(request.archive, staged)) return fail(*bad);
  struct stat st {};
  const fs::path new_program = staged / relative;
  if (::lstat(new_program.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0111) == 0)
    return fail(io("the update archive does not hold the program at " + relative.string()));
  if (!fs::is_regular_file(staged / kInstallMarker))
    return fail(io("the update archive does not carry the install marker " + std::string(kInstallMarker)));
  // The files are flushed as written; their folders' entries now.
  if (auto bad = flush_folders(staged)) return fail(*bad);
  // 6. The swap.
  if (auto bad = swap_in_new_app(target, staged, parked, steps)) return fail(*bad);
  // 8. A fresh modification time for the new folder.
  ::utimensat(AT_FDCWD, target.c_str(), nullptr, 0);
  return std::nullopt;
}

void remove_parked_copies(const fs::path& target) {
  const fs::path parked = sibling_path(target, "update-old");
  for (int n = 0; n <= 99; ++n) {
    fs::path candidate = n == 0 ? parked : numbered_path(parked, n);
    struct stat st {};
    if (::lstat(candidate.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    if (fs::is_regular_file(candidate / kInstallMarker)) remove_quietly(candidate);
  }
}

}  // namespace quillora_lib::updater
