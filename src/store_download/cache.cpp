/*
 * Keeps a flat folder of downloaded files within a size and a count limit, and hands back bytes
 * only after checking them against a descriptor. The sweep lists the folder, drops partial files,
 * plans which regular files must go and unlinks them. A partial file becomes a cached one through
 * a check, a rename and a folder sync. Cached reads and promotions share the same checked read,
 * and the functions hold no state in common but the folder itself.
 */
#include "store_download/cache.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "lib/unique_fd.hpp"

namespace quillora_lib::store_download {

namespace {

// Stops at the largest 64-bit value instead of wrapping, so a huge sum compares as too large and
// not as small.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

std::string cached_path(const std::string& dir, const DownloadDescriptor& d) { return dir + "/" + cache_key(d); }

std::string partial_path(const std::string& dir, const DownloadDescriptor& d) {
  return cached_path(dir, d) + std::string(kPartialSuffix);
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

std::string failure(std::string_view reason) { return "store_download:" + std::string(reason); }

Eviction plan_eviction(std::vector<CacheEntry> entries, std::uint64_t incoming) {
  std::stable_sort(entries.begin(), entries.end(), [](const CacheEntry& a, const CacheEntry& b) {
    // An undated entry sorts before a dated one and two undated ones count as equal, which keeps
    // the ordering valid for the sort; ties stay in listing order.
    if (!a.mtime || !b.mtime) return !a.mtime && b.mtime;
    return *a.mtime < *b.mtime;
  });
  std::uint64_t total = 0;
  for (const auto& e : entries) total = saturating_add(total, e.size);
  Eviction plan;
  std::size_t remaining = entries.size();
  for (const auto& e : entries) {
    // Both limits must hold before the loop stops. With 4,096 small files, the first one goes,
    // 4,095 remain and the loop ends, leaving room for the incoming file.
    if (saturating_add(total, incoming) <= kCacheBytes && remaining <= kKeptFiles) break;
    plan.paths.push_back(e.path);
    // After a saturated sum, total can be less than the sizes still to be taken off, so the
    // subtraction stops at zero instead of wrapping.
    total = e.size > total ? 0 : total - e.size;
    --remaining;
  }
  plan.fits = saturating_add(total, incoming) <= kCacheBytes;
  return plan;
}

std::optional<std::string> prepare_cache(const std::string& cache_dir, std::uint64_t incoming) {
  DIR* dir = ::opendir(cache_dir.c_str());
  if (!dir) return failure("storage");
  std::vector<CacheEntry> entries;
  bool listed = true;
  while (true) {
    // readdir returns null both at the end and on an error; only errno tells them apart, so it is
    // cleared before each call.
    errno = 0;
    dirent* entry = ::readdir(dir);
    if (!entry) {
      listed = errno == 0;
      break;
    }
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = cache_dir + "/" + name;
    // A partial file goes whatever its key, so a finished download that was not promoted is lost
    // when the next one sweeps.
    if (ends_with(name, kPartialSuffix)) {
      ::unlink(path.c_str());
      continue;
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      listed = false;
      break;
    }
    if (!S_ISREG(st.st_mode)) continue;  // links and folders are left alone
    entries.push_back(CacheEntry{path, static_cast<std::uint64_t>(st.st_size), std::int64_t{st.st_mtim.tv_sec}});
  }
  ::closedir(dir);
  // A listing cut short evicts nothing, since its sizes would not add up to the folder's real
  // total.
  if (!listed) return failure("storage");
  Eviction plan = plan_eviction(std::move(entries), incoming);
  for (const auto& path : plan.paths)
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return failure("storage");
  if (!plan.fits) return failure("storage");
  return std::nullopt;
}

std::variant<Bytes, std::string> read_checked(const std::string& path, const DownloadDescriptor& d) {
  // O_NONBLOCK keeps the open from waiting on a pipe without a writer. The type and size are then
  // taken from the open descriptor, so the file checked is the file read.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  struct stat st {};
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return failure("storage");
  if (static_cast<std::uint64_t>(st.st_size) != d.byte_count) return failure("integrity");
  // One byte more than expected, to notice a file that grew after the size check: for 10 expected
  // bytes the buffer holds 11, and reading 11 is refused.
  Bytes bytes(static_cast<std::size_t>(d.byte_count) + 1);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failure("storage");
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (done != d.byte_count) return failure("integrity");
  bytes.resize(done);
  if (sha256_hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())) != d.sha256)
    return failure("integrity");
  return bytes;
}

std::variant<std::optional<Bytes>, std::string> read_cached(const std::string& cache_dir, const DownloadDescriptor& d) {
  const std::string path = cached_path(cache_dir, d);
  struct stat st {};
  // A failed stat counts as not cached; a file that is there but fails its check is an error
  // instead, and stays on disk.
  if (::stat(path.c_str(), &st) != 0) return std::optional<Bytes>();
  auto checked = read_checked(path, d);
  if (auto* error = std::get_if<std::string>(&checked)) return *error;
  return std::optional<Bytes>(std::move(std::get<Bytes>(checked)));
}

std::optional<std::string> promote(const std::string& cache_dir, const DownloadDescriptor& d) {
  const std::string partial = partial_path(cache_dir, d);
  const std::string cached = cached_path(cache_dir, d);
  auto checked = read_checked(partial, d);
  std::optional<std::string> error;
  if (auto* e = std::get_if<std::string>(&checked)) {
    error = *e;
  } else if (::rename(partial.c_str(), cached.c_str()) != 0) {
    // One rename replaces the old cached file: it is the old one or the new
    // one, never none.
    error = failure("storage");
  }
  if (error) {
    ::unlink(partial.c_str());
    return error;
  }
  // The rename has already happened here, so a failed sync is reported while the new file is in
  // place.
  if (!sync_folder(cache_dir)) return failure("storage");
  return std::nullopt;
}

void discard(const std::string& cache_dir, const DownloadDescriptor& d) {
  ::unlink(partial_path(cache_dir, d).c_str());
}

bool sync_folder(const std::string& dir) {
  UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return fd.get() >= 0 && ::fsync(fd.get()) == 0;
}

}  // namespace quillora_lib::store_download
