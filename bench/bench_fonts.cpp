// Installed fonts: a full scan of this machine's font folders (milliseconds
// and the process's peak memory afterwards), and the bytes of a face cut out
// of a collection made of two of Debian's DejaVu fonts.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/platform.hpp"
#include "system_fonts/system_fonts.hpp"

namespace {

namespace fs = std::filesystem;
using namespace quillora_lib;
using namespace quillora_lib::system_fonts;

// Linux reports ru_maxrss in KiB, so 204,800 becomes 200 MiB. It is the high-water mark of the
// whole process and does not fall, so benchmarks that ran earlier in the same process count too.
double peak_rss_mib() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ScanInstalledFonts(benchmark::State& state) {
  const auto dirs = platform::LinuxPlatform().system_font_dirs();
  std::size_t families = 0, faces = 0;
  for (auto _ : state) {
    // Each iteration scans again from the folders; the two counts kept are those of the last scan.
    auto scan = scan_db(dirs);
    families = scan->families.size();
    faces = scan->faces.size();
    benchmark::DoNotOptimize(scan);
  }
  state.counters["families"] = static_cast<double>(families);
  state.counters["faces"] = static_cast<double>(faces);
  state.counters["peak_rss_MiB"] = peak_rss_mib();
}
BENCHMARK(BM_ScanInstalledFonts)->Unit(benchmark::kMillisecond)->Iterations(3);

Bytes read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Writes the highest byte first: 0x00010203 is stored as 00 01 02 03. The four bytes from `at`
// must already exist, as the buffer is not grown here.
void put_be32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

std::uint32_t be32(const Bytes& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
}

// A collection of whole font files, each table record moved by where its file lands.
Bytes collection_of(const std::vector<Bytes>& fonts) {
  // The header is 12 bytes plus a 4-byte offset for each font, so two fonts need 20 bytes. The
  // offsets stay zero until each font's place is known. Each input must be a complete single font,
  // since its table directory is read below.
  Bytes out(12 + 4 * fonts.size(), 0);
  // The tag "ttcf", then version 1.0 as the big-endian number 0x00010000, of which byte 5 is the
  // only one that is not zero.
  out[0] = 't', out[1] = 't', out[2] = 'c', out[3] = 'f', out[5] = 1;
  put_be32(out, 8, static_cast<std::uint32_t>(fonts.size()));
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    // Rounds the end up to a multiple of 4, so each font starts aligned: 20 stays 20, and 21
    // becomes 24.
    out.resize((out.size() + 3) & ~std::size_t{3}, 0);
    const std::size_t base = out.size();
    put_be32(out, 12 + 4 * i, static_cast<std::uint32_t>(base));
    out.insert(out.end(), fonts[i].begin(), fonts[i].end());
    // A font keeps its table count as a 16-bit big-endian number at byte 4. The table records
    // follow from byte 12, 16 bytes each, with the table's offset at byte 8 of the record.
    const std::size_t tables = (out[base + 4] << 8) | out[base + 5];
    for (std::size_t t = 0; t < tables; ++t) {
      const std::size_t record = base + 12 + 16 * t;
      // A single font counts its offsets from its own start, a collection from the start of the
      // file. With base 20, a table at 300 has to be recorded at 320, or a reader would land in
      // the wrong bytes.
      put_be32(out, record + 8, static_cast<std::uint32_t>(be32(out, record + 8) + base));
    }
  }
  return out;
}

void BM_CollectionFaceBytes(benchmark::State& state) {
  const std::string dejavu = "/usr/share/fonts/truetype/dejavu/";
  const Bytes collection = collection_of({read_all(dejavu + "DejaVuSans.ttf"), read_all(dejavu + "DejaVuSerif.ttf")});
  const std::string path = (fs::temp_directory_path() / ("quillora-bench-" + std::to_string(::getpid()) + ".ttc")).string();
  // The temporary stream closes at the end of this statement, so the file is complete on disk
  // before stat() reads its size and time for the stamp.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(collection.data()),
                                              static_cast<std::streamsize>(collection.size()));
  struct stat st {};
  ::stat(path.c_str(), &st);
  const FaceLocation face{path, 1, FileStamp{static_cast<std::uint64_t>(st.st_size),
                                             static_cast<std::uint64_t>(st.st_mtim.tv_sec)}};
  std::size_t size = 0;
  for (auto _ : state) {
    auto bytes = read_face(face);
    if (auto* text = std::get_if<std::string>(&bytes)) {
      state.SkipWithError(text->c_str());
      // Leaves the loop before std::get<Bytes>, which would throw on the error text. A break
      // instead of a return lets the temporary file be removed below.
      break;
    }
    size = std::get<Bytes>(bytes).size();
  }
  state.counters["face_bytes"] = static_cast<double>(size);
  std::remove(path.c_str());
}
BENCHMARK(BM_CollectionFaceBytes)->Unit(benchmark::kMillisecond);

}  // namespace
