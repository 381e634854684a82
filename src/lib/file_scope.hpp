#pragma once
// Run-time additions to the file-system scope of the page: files the user
// handed over, folders the user picked. Implemented by the capability.
#include <string>

namespace quillora_lib {

class FileScope {
 public:
  virtual ~FileScope() = default;
  virtual void allow_file(const std::string& path) = 0;
  virtual void allow_directory(const std::string& path, bool recursive) = 0;
};

}  // namespace quillora_lib
