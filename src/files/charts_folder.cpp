/*
 * Settles which folder new charts go to and keeps the user's choice as one JSON string in a
 * record. current() tries read_chosen first and falls back to the folder under Documents. The
 * folder rule is applied again at every read, so a record that has stopped fitting it counts as no
 * choice. write_chosen checks nothing about the folder itself: pick_charts_folder runs
 * charts_folder_refusal and probe_folder before calling it.
 */
#include "files/charts_folder.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "lib/path_resolve.hpp"
#include "lib/path_text.hpp"
#include "lib/utf8_text.hpp"
#include "files/record_file.hpp"
#include "lib/bounded_json.hpp"
#include "lib/json.hpp"

namespace quillora_lib::files {

std::optional<std::string> charts_folder_refusal(const std::string& folder, const OwnFolders& own) {
  // real_path gives nothing for a folder it cannot resolve; the rules below then judge the path as
  // it was spelled.
  std::string plain = real_path(folder).value_or(folder);
  // Compares whole path parts rather than text, so /a/bc is not taken to be inside /a/b.
  auto same_or_inside = [](const std::string& path, const std::string& base) {
    auto p = path_components(path), b = path_components(base);
    return p.size() >= b.size() && std::equal(b.begin(), b.end(), p.begin());
  };
  if (own.home && same_path(plain, real_path(*own.home).value_or(*own.home)))
    return "the home folder cannot be the charts folder";
  // Every part of the path is looked at, so /u/.cfg/charts is refused for its middle part. The
  // size test keeps a lone "." from counting as hidden.
  for (const auto& part : path_components(plain))
    if (part.size() > 1 && part[0] == '.') return "a hidden folder cannot be the charts folder";
  for (const auto& mine : own.program) {
    // An empty entry must not reach the comparison, where a base without parts would match every
    // folder.
    if (mine.empty()) continue;
    std::string plain_mine = real_path(mine).value_or(mine);
    if (same_or_inside(plain, plain_mine) || same_or_inside(plain_mine, plain))
      return "the charts folder cannot hold or be inside the program's own folders";
  }
  return std::nullopt;
}

ChartsFolder::ChartsFolder(std::optional<std::string> records, std::optional<std::string> documents,
                           AtomicWriter& writer, OwnFolders own)
    : records_(std::move(records)), documents_(std::move(documents)), writer_(writer), own_(std::move(own)) {}

std::optional<std::string> ChartsFolder::record_path() const {
  if (!records_) return std::nullopt;
  return join_path(*records_, kChartsFolderRecord);
}

std::optional<std::string> ChartsFolder::read_chosen() const {
  auto record = record_path();
  if (!record) return std::nullopt;
  auto text = read_record(*record);
  if (!text) return std::nullopt;
  // Text that does not parse becomes a JSON null and fails the string test, so a damaged record
  // reads as no choice rather than as an error.
  Json value = parse_bounded_json(*text).value_or(Json());
  if (!value.is_string()) return std::nullopt;
  std::string folder = value.get<std::string>();
  if (!is_absolute(folder) || has_parent_dir(folder)) return std::nullopt;
  if (auto why = charts_folder_refusal(folder, own_)) {
    std::fprintf(stderr, "[quillora] the recorded charts folder is not used: %s\n", why->c_str());
    return std::nullopt;
  }
  return folder;
}

std::optional<std::string> ChartsFolder::default_folder() const {
  if (!documents_) return std::nullopt;
  return join_path(*documents_, kProductName);
}

std::optional<std::string> ChartsFolder::current() const {
  if (auto chosen = read_chosen()) return chosen;
  return default_folder();
}

IoResult ChartsFolder::write_chosen(const std::string& folder) {
  auto record = record_path();
  if (!record) return IoError::own("app data unavailable");
  return write_record(writer_, *record, Json(to_text_lossy(folder)).dump());
}

std::optional<FileErrorKind> probe_folder(const std::string& folder) {
  std::error_code ec;
  // Missing parent folders are made too, and what was made stays even when a later step fails.
  std::filesystem::create_directories(folder, ec);
  if (ec) return classify(IoError::from_errno(ec.value()));
  std::string probe = join_path(folder, kProbeFileName);
  // O_TRUNC lets a probe file left by an interrupted run be used again instead of failing the
  // test.
  int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return classify(IoError::from_errno(errno));
  // Real bytes flushed to the device: an empty file can be made on a full
  // disk, and a write may only fail when its blocks are allocated at the flush.
  static const std::string block(4096, 'q');
  std::size_t done = 0;
  int error = 0;
  // A write may take only part of the block: after 1000 of 4096 bytes the next one offers the
  // remaining 3096. EINTR is not an error here and simply leads to another try.
  while (done < block.size() && error == 0) {
    ssize_t n = ::write(fd, block.data() + done, block.size() - done);
    if (n < 0 && errno != EINTR) error = errno;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  ::close(fd);
  ::unlink(probe.c_str());
  // Reported only after the close and unlink, so a failed probe tries to remove its file as well.
  if (error != 0) return classify(IoError::from_errno(error));
  return std::nullopt;
}

}  // namespace quillora_lib::files
