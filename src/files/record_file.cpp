/*
 * Reads, writes and relocates small text records, keeping reads within a size limit and leaving
 * writes to AtomicWriter. Writing and moving both create the target's folder first. A move tries a
 * rename and falls back to read_record plus an exclusive write when the two paths lie on different
 * file systems.
 */
#include "files/record_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "lib/path_text.hpp"
#include "lib/unique_fd.hpp"

namespace quillora_lib::files {

std::optional<std::string> read_record(const std::string& path) {
  // Non-blocking, not through a link, and only a regular file of a sane
  // size: a FIFO or a device put in a record's place is no record and never
  // holds up the start.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return std::nullopt;
  struct stat st {};
  // The checks use the opened descriptor, so they describe the very file that is read below.
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > static_cast<off_t>(kMaxRecordBytes))
    return std::nullopt;
  std::string text;
  char buf[16384];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return text;
    text.append(buf, static_cast<std::size_t>(n));
    // The file may grow after fstat, so the limit is enforced again on the bytes really read.
    if (text.size() > kMaxRecordBytes) return std::nullopt;
  }
}

namespace {
// The records folder is the user's alone.
void make_records_folder(const std::string& folder) {
  std::error_code ignored;
  // create_directories answers true only when it made the folder, so one that already exists keeps
  // its permissions.
  if (std::filesystem::create_directories(folder, ignored))
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ignored);
}
}  // namespace

IoResult write_record(AtomicWriter& writer, const std::string& path, const std::string& text) {
  make_records_folder(parent_of(path));
  return writer.write_atomic_retrying(path, bytes_of(text), 3);
}

void move_record_once(AtomicWriter& writer, const std::string& from, const std::string& to) {
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0) return;
  if (!S_ISREG(st.st_mode)) {
    std::fprintf(stderr, "[quillora] %s is not a plain file; it is not taken as a record\n", from.c_str());
    return;
  }
  // lstat makes even a dangling link at `to` count as existing, so the rename does not replace it.
  if (::lstat(to.c_str(), &st) == 0) return;
  make_records_folder(parent_of(to));
  if (::rename(from.c_str(), to.c_str()) == 0) return;
  if (errno != EXDEV) {
    std::fprintf(stderr, "[quillora] could not move %s to the records folder: %s\n", from.c_str(), std::strerror(errno));
    return;
  }
  auto text = read_record(from);
  if (!text) return;
  // The old record is unlinked only after this write succeeds; a failure leaves it in place for
  // another attempt.
  if (auto e = writer.write_new_atomic(to, bytes_of(*text))) {
    std::fprintf(stderr, "[quillora] could not copy %s to the records folder: %s\n", from.c_str(), e->display().c_str());
    return;
  }
  ::unlink(from.c_str());
}

}  // namespace quillora_lib::files
