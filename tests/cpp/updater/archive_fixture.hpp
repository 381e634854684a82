#pragma once
// Release archives made in memory for the install tests (gzip tar), hostile
// entries included.
#include <archive.h>
#include <archive_entry.h>

#include <fstream>
#include <string>
#include <vector>

namespace quillora_test {

struct TarEntry {
  std::string path;
  std::string content;          // regular files
  unsigned mode = 0644;
  unsigned type = AE_IFREG;     // AE_IFREG, AE_IFDIR, AE_IFLNK, AE_IFIFO…
  std::string link;             // a symbolic link's target
  std::string hardlink;         // a hard link's target
};

inline std::string make_tar_gz(const std::vector<TarEntry>& entries) {
  std::vector<char> out(8 << 20);
  size_t used = 0;
  archive* a = archive_write_new();
  archive_write_add_filter_gzip(a);
  archive_write_set_format_pax_restricted(a);
  archive_write_open_memory(a, out.data(), out.size(), &used);
  for (const auto& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.path.c_str());
    archive_entry_set_filetype(entry, e.type);
    archive_entry_set_perm(entry, e.mode);
    if (!e.link.empty()) archive_entry_set_symlink(entry, e.link.c_str());
    if (!e.hardlink.empty()) archive_entry_set_hardlink(entry, e.hardlink.c_str());
    archive_entry_set_size(entry, e.type == AE_IFREG && e.hardlink.empty() ? static_cast<la_int64_t>(e.content.size()) : 0);
    archive_write_header(a, entry);
    if (e.type == AE_IFREG && !e.content.empty()) archive_write_data(a, e.content.data(), e.content.size());
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
  return std::string(out.data(), used);
}

// A stand-in program: the ELF header of the running test program (so of
// this machine), with `machine` put in when given (183: AArch64), then text.
inline std::string program_bytes(const std::string& text, int machine = -1) {
  std::string header(64, '\0');
  std::ifstream("/proc/self/exe", std::ios::binary).read(header.data(), 64);
  if (machine >= 0) {
    header[18] = static_cast<char>(machine & 0xff);
    header[19] = static_cast<char>(machine >> 8);
  }
  return header + text;
}

// A release of the install folder: the marker, the program and a data file.
inline std::vector<TarEntry> release_entries(const std::string& top, const std::string& version, int machine = -1) {
  return {{top + "/", "", 0755, AE_IFDIR},
          {top + "/.quillora-install", "", 0644},
          {top + "/bin/", "", 0755, AE_IFDIR},
          {top + "/bin/quillora", program_bytes("echo " + version + "\n", machine), 0755},
          {top + "/share/version.txt", version, 0644}};
}

}  // namespace quillora_test
