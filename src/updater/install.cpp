#include "updater/install.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <stdio.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <memory>
#include <vector>

#include "lib/unique_fd.hpp"

namespace quillora_lib::updater {

namespace fs = std::filesystem;

namespace {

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

void report(const InstallSteps& steps, std::string_view step) {
  if (steps.reached) steps.reached(step);
}

// A real folder (not a link) holding the marker and the program as an
// executable regular file.
bool holds_whole_program(const fs::path& folder, const fs::path& program) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (::lstat((folder / kInstallMarker).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return ::lstat((folder / program).c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
}

// The parked name and its numbered forms, in the order they are looked at.
std::vector<fs::path> parked_names(const fs::path& target) {
  const fs::path parked = sibling_path(target, "update-old");
  std::vector<fs::path> names{parked};
  for (int n = 1; n <= 99; ++n) names.push_back(numbered_path(parked, n));
  return names;
}

// When an install was cut short before the swap could finish (or by an
// older version that swapped in two steps) and the install folder is gone,
// the first parked copy goes back to it.
std::optional<Error> put_back_parked(const fs::path& target, const InstallSteps& steps) {
  if (entry_exists(target)) return std::nullopt;
  for (const auto& candidate : parked_names(target)) {
    if (!entry_exists(candidate)) continue;
    if (auto ec = steps.rename(candidate, target)) return io(io_text(ec));
    break;
  }
  return std::nullopt;
}

// What kind of program a file is, from its ELF header.
struct ProgramKind {
  unsigned char elf_class = 0;  // 1: 32-bit, 2: 64-bit
  unsigned char byte_order = 0;
  std::uint16_t machine = 0;
  bool operator==(const ProgramKind&) const = default;
};

std::optional<ProgramKind> program_kind(const fs::path& program) {
  UniqueFd fd(::open(program.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  unsigned char header[20];
  if (::pread(fd.get(), header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) return std::nullopt;
  if (std::memcmp(header, "\x7f" "ELF", 4) != 0) return std::nullopt;
  ProgramKind kind{header[4], header[5], 0};
  if (kind.byte_order == 1) kind.machine = static_cast<std::uint16_t>(header[18] | header[19] << 8);
  else if (kind.byte_order == 2) kind.machine = static_cast<std::uint16_t>(header[18] << 8 | header[19]);
  else return std::nullopt;
  return kind;
}

std::string kind_words(const ProgramKind& kind) {
  std::string machine;
  switch (kind.machine) {
    case 3: machine = "x86"; break;
    case 40: machine = "ARM"; break;
    case 62: machine = "x86-64"; break;
    case 183: machine = "AArch64"; break;
    case 243: machine = "RISC-V"; break;
    default: machine = "machine " + std::to_string(kind.machine);
  }
  return machine + (kind.elf_class == 2 ? ", 64-bit" : kind.elf_class == 1 ? ", 32-bit" : "");
}

// The new program runs here only when it is the same kind as the running one.
std::optional<Error> check_program_kind(const fs::path& new_program, const fs::path& running) {
  auto have = program_kind(running);
  if (!have) return io(place_failure("the running program's kind could not be read"));
  auto offered = program_kind(new_program);
  if (!offered) return io(place_failure("the new program is not a program this computer can run"));
  if (!(*offered == *have))
    return io(place_failure("the new program is built for " + kind_words(*offered) + ", and this computer runs " +
                            kind_words(*have)));
  return std::nullopt;
}

struct ArchiveDeleter {
  void operator()(archive* a) const { archive_read_free(a); }
};

// The path below the top folder, or why the entry is refused. Every entry
// must lie under the same top folder, whatever its name.
std::optional<fs::path> inner_path(const char* name, std::optional<std::string>& top, std::string& why) {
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
      first = false;
      if (top && *top != p) {
        why = place_failure("the update archive holds more than one top folder (" + *top + ", " + p + ")");
        return std::nullopt;
      }
      top = p;
      continue;
    }
    rest /= p;
  }
  return rest;
}

// Nobody but the owner may change what the program runs.
constexpr mode_t kNotWritableByOthers = 0755;

struct Unpacking {
  archive* a;
  const InstallSteps& steps;
  std::uint64_t limit;
  std::uint64_t total = 0;
};

std::optional<Error> write_file(Unpacking& u, const fs::path& path, mode_t mode) {
  // Exclusive and link-free: an entry never writes through an earlier one.
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) return io(io_text(errno_code()) + ": " + path.string());
  const void* block;
  size_t size;
  la_int64_t offset;
  for (;;) {
    int rc = archive_read_data_block(u.a, &block, &size, &offset);
    if (rc == ARCHIVE_EOF) break;
    if (rc != ARCHIVE_OK) return io(std::string("the update archive is damaged: ") + archive_error_string(u.a));
    // Checked before anything is written, so a sparse entry counts at its
    // full length too.
    const std::uint64_t end = static_cast<std::uint64_t>(offset) + size;
    if (offset < 0 || end > u.limit || (u.total += size) > u.limit)
      return io(place_failure("the update archive unpacks to more than " + std::to_string(u.limit) + " bytes"));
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
  // The permission bits as the archive gives them, without set-id or sticky
  // bits and without write access for group or others.
  if (::fchmod(fd.get(), mode & kNotWritableByOthers) != 0) return io(io_text(errno_code()));
  // On disk before the swap, so a crash never leaves a half-written program in place.
  if (::fsync(fd.get()) != 0) return io(io_text(errno_code()) + ": " + path.string());
  report(u.steps, "file");
  return std::nullopt;
}

// Unpacks `bytes` into `into` (an empty folder), dropping the top folder.
std::optional<Error> unpack(std::string_view bytes, const fs::path& into, std::uint64_t limit,
                            const InstallSteps& steps) {
  std::unique_ptr<archive, ArchiveDeleter> a(archive_read_new());
  archive_read_support_filter_gzip(a.get());
  archive_read_support_format_tar(a.get());
  if (archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK)
    return io(std::string("the update archive is not a gzip tar archive: ") + archive_error_string(a.get()));
  Unpacking u{a.get(), steps, limit};
  std::optional<std::string> top;
  std::size_t entries = 0;
  archive_entry* entry;
  for (;;) {
    int rc = archive_read_next_header(a.get(), &entry);
    if (rc == ARCHIVE_EOF) break;
    if (rc != ARCHIVE_OK) return io(std::string("the update archive is damaged: ") + archive_error_string(a.get()));
    if (++entries > kMaxEntries) return io("the update archive has more entries than its limit");
    std::string why;
    auto rest = inner_path(archive_entry_pathname(entry), top, why);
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
      if (::chmod(out.c_str(), (mode | 0700) & kNotWritableByOthers) != 0) return io(io_text(errno_code()));
      continue;
    }
    if (rest->empty()) return io("the update archive's top entry is not a folder");
    fs::create_directories(out.parent_path(), ec);
    if (ec) return io(io_text(ec) + ": " + out.parent_path().string());
    if (auto failed = write_file(u, out, mode)) return failed;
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
  s.exchange = [](const fs::path& a, const fs::path& b) {
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0 ? std::error_code()
                                                                                       : errno_code();
  };
  s.make_folder = [](const fs::path& folder) {
    return ::mkdir(folder.c_str(), 0755) == 0 ? std::error_code() : errno_code();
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
  // One step: at every moment the install folder holds a whole program.
  if (auto ec = steps.exchange(staged, target)) return io(io_text(ec));
  report(steps, "exchanged");
  // The previous folder, now at the staged name, is parked until the new
  // version has started. Should that fail, the new version's start-up
  // removes it under the staged name instead.
  if (!steps.rename(staged, park)) report(steps, "parked");
  return std::nullopt;
}

std::optional<Error> install_archive(const InstallRequest& request, const InstallSteps& steps, std::mutex& lock) {
  std::unique_lock<std::mutex> only(lock, std::try_to_lock);
  if (!only.owns_lock()) return io("an update install is already running");

  const fs::path& target = request.target;
  const fs::path parked = sibling_path(target, "update-old");
  // 1. An install cut short left no folder at the target: put the parked one back.
  if (auto failed = put_back_parked(target, steps)) return failed;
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
  report(steps, "staged");
  // 5. Unpack and check; a half-written tree is never swapped in.
  auto fail = [&](Error e) {
    remove_quietly(staged);
    return std::optional<Error>(std::move(e));
  };
  const std::uint64_t limit = std::min<std::uint64_t>(
      request.max_unpacked, static_cast<std::uint64_t>(request.archive.size()) * kMaxUnpackRatio);
  if (auto bad = unpack(request.archive, staged, limit, steps)) return fail(*bad);
  report(steps, "unpacked");
  struct stat st {};
  const fs::path new_program = staged / relative;
  if (::lstat(new_program.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0111) == 0)
    return fail(io("the update archive does not hold the program at " + relative.string()));
  if (!fs::is_regular_file(staged / kInstallMarker))
    return fail(io("the update archive does not carry the install marker " + std::string(kInstallMarker)));
  if (auto bad = check_program_kind(new_program, request.running_program)) return fail(*bad);
  // The files are flushed as written; their folders' entries now.
  if (auto bad = flush_folders(staged)) return fail(*bad);
  // 6. The swap.
  if (auto bad = swap_in_new_app(target, staged, parked, steps)) return fail(*bad);
  // 8. A fresh modification time for the new folder.
  ::utimensat(AT_FDCWD, target.c_str(), nullptr, 0);
  return std::nullopt;
}

void settle_install_folder(const fs::path& target, const fs::path& program, const InstallSteps& steps) {
  const fs::path staged = sibling_path(target, "update-new");
  if (!entry_exists(target)) {
    std::vector<fs::path> copies = parked_names(target);
    copies.push_back(staged);
    for (const auto& copy : copies)
      if (holds_whole_program(copy, program)) {
        if (auto ec = steps.rename(copy, target))
          std::fprintf(stderr, "[quillora] the previous program could not be put back from %s: %s\n",
                       copy.c_str(), io_text(ec).c_str());
        break;
      }
  }
  // Nothing is removed unless the install folder can start the program.
  if (!holds_whole_program(target, program)) return;
  steps.remove_all(staged);
  for (const auto& copy : parked_names(target)) {
    struct stat st {};
    if (::lstat(copy.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    if (fs::is_regular_file(copy / kInstallMarker)) steps.remove_all(copy);
  }
}

}  // namespace quillora_lib::updater
