#include "files/record_file.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "lib/path_text.hpp"

namespace quillora_lib::files {

std::optional<std::string> read_record(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

namespace {
// The records folder is the user's alone.
void make_records_folder(const std::string& folder) {
  std::error_code ignored;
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
  if (::lstat(to.c_str(), &st) == 0) return;
  make_records_folder(parent_of(to));
  if (::rename(from.c_str(), to.c_str()) == 0) return;
  if (errno != EXDEV) {
    std::fprintf(stderr, "[quillora] could not move %s to the records folder: %s\n", from.c_str(), std::strerror(errno));
    return;
  }
  auto text = read_record(from);
  if (!text) return;
  if (auto e = writer.write_new_atomic(to, bytes_of(*text))) {
    std::fprintf(stderr, "[quillora] could not copy %s to the records folder: %s\n", from.c_str(), e->display().c_str());
    return;
  }
  ::unlink(from.c_str());
}

}  // namespace quillora_lib::files
