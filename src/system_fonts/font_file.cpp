/*
 * Opens a path, examines the open descriptor and reads as many bytes as it reported. The result
 * starts out Unreadable, so early returns need no status of their own, and only a complete read
 * becomes Read.
 */
#include "system_fonts/font_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "lib/unique_fd.hpp"

namespace quillora_lib::system_fonts {

FontFile read_font_file(const std::string& path, std::uint64_t max_size) {
  FontFile file;
  // Non-blocking, so a pipe put where a font was cannot hold the read up.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) return file;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return file;
  file.stamp.size = static_cast<std::uint64_t>(st.st_size);
  // Times before 1970 would wrap to huge unsigned values, so they become 0.
  file.stamp.mtime = st.st_mtim.tv_sec > 0 ? static_cast<std::uint64_t>(st.st_mtim.tv_sec) : 0;
  if (file.stamp.size > max_size) {
    file.status = FontFile::Status::TooLarge;
    return file;
  }
  file.bytes.resize(static_cast<std::size_t>(file.stamp.size));
  std::size_t done = 0;
  while (done < file.bytes.size()) {
    ssize_t n = ::read(fd.get(), file.bytes.data() + done, file.bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A short read continues from done, but 0 means the file ended early. The partial bytes are
    // dropped while the stamp stays set.
    if (n <= 0) {
      file.bytes.clear();
      return file;
    }
    done += static_cast<std::size_t>(n);
  }
  file.status = FontFile::Status::Read;
  return file;
}

}  // namespace quillora_lib::system_fonts
