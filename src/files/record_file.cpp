#include "files/record_file.hpp"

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

IoResult write_record(AtomicWriter& writer, const std::string& path, const std::string& text) {
  std::error_code ignored;
  std::filesystem::create_directories(parent_of(path), ignored);
  return writer.write_atomic_retrying(path, bytes_of(text), 3);
}

}  // namespace quillora_lib::files
