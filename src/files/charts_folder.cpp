#include "files/charts_folder.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "lib/path_text.hpp"
#include "lib/utf8_text.hpp"
#include "files/record_file.hpp"
#include "lib/json.hpp"

namespace quillora_lib::files {

ChartsFolder::ChartsFolder(std::optional<std::string> local_data, std::optional<std::string> documents,
                           AtomicWriter& writer)
    : local_data_(std::move(local_data)), documents_(std::move(documents)), writer_(writer) {}

std::optional<std::string> ChartsFolder::record_path() const {
  if (!local_data_) return std::nullopt;
  return join_path(*local_data_, "charts-folder.json");
}

std::optional<std::string> ChartsFolder::read_chosen() const {
  auto record = record_path();
  if (!record) return std::nullopt;
  auto text = read_record(*record);
  if (!text) return std::nullopt;
  Json value = Json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (!value.is_string()) return std::nullopt;
  std::string folder = value.get<std::string>();
  if (!is_absolute(folder) || has_parent_dir(folder)) return std::nullopt;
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
  std::filesystem::create_directories(folder, ec);
  if (ec) return classify(IoError::from_errno(ec.value()));
  std::string probe = join_path(folder, kProbeFileName);
  int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return classify(IoError::from_errno(errno));
  ::close(fd);
  ::unlink(probe.c_str());
  return std::nullopt;
}

}  // namespace quillora_lib::files
