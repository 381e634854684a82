/*
 * Reads model files into memory and hands them out only when size and SHA-256 digest match what
 * the caller expects, and supplies the manifest texts. read_verified checks the size from the
 * metadata, reads with a hard limit, then hashes the bytes it holds. With test hooks built in, an
 * environment variable redirects manifest_text from the compiled-in text to a folder. No state is
 * kept between calls.
 */
#include "model_files/model_files.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "lib/path_text.hpp"
#include "lib/unique_fd.hpp"
#include "lib/utf8_text.hpp"

namespace quillora_lib::model_files {

namespace {

CommandError unavailable(const std::string& text) { return {CommandError::Kind::Unavailable, text}; }

// The kind of an I/O error in the words people read ("permission denied").
std::string io_error_kind(int err) {
  char buffer[256];
  // This is the GNU strerror_r, which may return a fixed string and leave the buffer untouched, so
  // the text is taken from its result.
  std::string text = ::strerror_r(err, buffer, sizeof buffer);
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

bool digests_equal(std::string_view a, std::string_view b) {
  // The computed digest has 64 characters, so an expected one that is empty or cut short never
  // matches.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

std::string sha256_hex(const std::uint8_t* data, std::size_t size) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, data, size);
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(2 * sizeof digest);
  // High half of the byte first: 0xAF becomes "af".
  for (unsigned char b : digest) {
    out.push_back(hex[b >> 4]);
    out.push_back(hex[b & 15]);
  }
  return out;
}

std::variant<Bytes, CommandError> read_verified(const std::string& path, std::string_view expected_sha256,
                                                std::uint64_t cap) {
  const std::string name = to_text_lossy(file_name(path).value_or(""));
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return unavailable(name + " is missing");
  if (static_cast<std::uint64_t>(st.st_size) > cap) return unavailable(name + " is larger than expected");

  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return unavailable(name + " could not be read: " + io_error_kind(errno));
  // At most cap + 1 bytes: one byte past the cap proves the file grew.
  const std::uint64_t limit = cap + 1;
  Bytes bytes;
  // One byte more than the reported size leaves room for the read that finds the end: a 10-byte
  // file gets 11 bytes, and the second read returns 0 without the buffer growing.
  bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size) + 1, limit)));
  std::uint64_t total = 0;
  for (;;) {
    // A full buffer has to grow before the next read, since a read of zero bytes returns 0 and
    // would pass for the end of the file. Growth is by up to 4 MiB and stops at the limit.
    if (total == bytes.size()) {
      if (total >= limit) break;
      bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(limit, total + 4 * kMiB)));
    }
    ssize_t n = ::read(fd.get(), bytes.data() + total, bytes.size() - total);
    if (n < 0) {
      // A signal interrupted the read before any data came; it is simply repeated.
      if (errno == EINTR) continue;
      return unavailable(name + " could not be read: " + io_error_kind(errno));
    }
    if (n == 0) break;
    total += static_cast<std::uint64_t>(n);
  }
  if (total > cap) return unavailable(name + " is larger than expected");
  bytes.resize(static_cast<std::size_t>(total));
  // The digest is taken over the very bytes that are returned, so a later change to the file on
  // disk has no effect on them.
  if (!digests_equal(sha256_hex(bytes), expected_sha256)) return unavailable(name + " failed its checksum");
  return bytes;
}

std::optional<std::string> test_resource_folder() {
#ifdef QUILLORA_TEST_HOOKS
  const char* folder = std::getenv("QUILLORA_TEST_RESOURCES");
  // A variable set to nothing counts as not set.
  if (folder && *folder) return std::string(folder);
#endif
  return std::nullopt;
}

std::string manifest_text(std::string_view folder) {
  if (auto test_folder = test_resource_folder()) {
    // A file that can't be opened throws nothing here: the text comes out empty, and it is left to
    // the parser to object.
    std::ifstream in(*test_folder + "/" + std::string(folder) + "/MANIFEST.json", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  return std::string(compiled_manifest(folder));
}

void manifest_defect(std::string_view folder, const std::string& why) {
  // A string_view need not end in a NUL, so its length is passed along with the pointer.
  std::fprintf(stderr, "[quillora] resources/%.*s/MANIFEST.json is valid: %s\n", static_cast<int>(folder.size()),
               folder.data(), why.c_str());
  std::abort();
}

}  // namespace quillora_lib::model_files
