#pragma once
// Throwaway minisign keys made with Debian's minisign program, for signing
// test archives; nothing secret is kept past the test.
#include <sodium.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace quillora_test {

inline std::string read_whole(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline std::string base64_of(const std::string& bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}

class MinisignKey {
 public:
  MinisignKey() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ql-minisign-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    ok_ = run("minisign -G -W -p '" + (dir_ / "key.pub").string() + "' -s '" + (dir_ / "key.sec").string() + "'");
  }
  ~MinisignKey() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  bool ok() const { return ok_; }

  // The public-key file, base64 (as the configuration holds it).
  std::string public_key() const { return base64_of(read_whole(dir_ / "key.pub")); }

  // The signature file of `data`, base64 (as a release document holds it).
  std::string sign(const std::string& data, const std::string& trusted_comment, bool legacy = false) const {
    std::ofstream(dir_ / "data", std::ios::binary) << data;
    std::filesystem::remove(dir_ / "data.minisig");
    std::string cmd = "minisign -S " + std::string(legacy ? "-l " : "") + "-s '" + (dir_ / "key.sec").string() +
                      "' -m '" + (dir_ / "data").string() + "' -t '" + trusted_comment + "'";
    if (!run(cmd)) return "";
    return base64_of(read_whole(dir_ / "data.minisig"));
  }

 private:
  static bool run(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1 </dev/null").c_str()) == 0; }
  std::filesystem::path dir_;
  bool ok_ = false;
};

}  // namespace quillora_test
