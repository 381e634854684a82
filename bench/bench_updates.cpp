// Updates: the minisign check of a release-sized archive, and unpacking and
// swapping in a release-sized install folder. Figures only.
#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>
#include <sodium.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "updater/install.hpp"
#include "updater/signature.hpp"

namespace {

namespace fs = std::filesystem;
using namespace quillora_lib::updater;

// The length macro includes the closing zero byte and is exact for the padded form, so dropping
// one character leaves just the text: "Ed" gives 5, then 4.
std::string b64(const std::string& bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}

// A throwaway key and a prehashed minisign signature of `data`, made in
// memory the way the release signing makes them.
struct Signed {
  // Each holds the base64 of a complete minisign text with its comment lines, not just of the raw
  // key or signature.
  std::string public_key, signature;
};

Signed sign(const std::string& data, const std::string& comment) {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(pk, sk);
  // The 8-byte key number. It goes into both the key and the signature, since minisign uses it to
  // match the two.
  const std::string id = "01234567";
  unsigned char hash[crypto_generichash_BYTES_MAX];
  // The prehashed form signs a 64-byte BLAKE2b hash instead of the data, so the signing step
  // itself does not depend on the archive's size.
  crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr, 0);
  unsigned char sig[crypto_sign_BYTES];
  crypto_sign_detached(sig, nullptr, hash, sizeof hash, sk);
  std::string signed_comment(reinterpret_cast<char*>(sig), sizeof sig);
  // The second signature covers the first signature's bytes followed by the trusted comment. This
  // ties the version and target in the comment to this one signature.
  signed_comment += comment;
  unsigned char global[crypto_sign_BYTES];
  crypto_sign_detached(global, nullptr, reinterpret_cast<const unsigned char*>(signed_comment.data()),
                       signed_comment.size(), sk);
  Signed s;
  // The inner payload is 2 bytes of algorithm, 8 of key number and 32 of key: 42 bytes, or 56
  // characters of base64.
  s.public_key = b64("untrusted comment: bench key\n" + b64("Ed" + id + std::string(reinterpret_cast<char*>(pk), sizeof pk)) + "\n");
  // Here the letters are "ED", which mark a prehashed signature, while the key keeps "Ed". The
  // payload is 2 + 8 + 64 = 74 bytes. The line order is fixed: comment, signature, trusted
  // comment, second signature.
  s.signature = b64("untrusted comment: bench signature\n" +
                    b64("ED" + id + std::string(reinterpret_cast<char*>(sig), sizeof sig)) + "\ntrusted comment: " +
                    comment + "\n" + b64(std::string(reinterpret_cast<char*>(global), sizeof global)) + "\n");
  return s;
}

void BM_SignatureCheck200MB(benchmark::State& state) {
  if (sodium_init() < 0) return state.SkipWithError("libsodium could not start");
  std::string archive(200u << 20, '\0');
  // Random bytes fill just the first of the 200 MiB, which keeps the preparation short; hashing
  // takes as long for zeros as for random data.
  randombytes_buf(archive.data(), 1 << 20);
  // The version and target named here are the ones passed to verify_signature below.
  const Signed s = sign(archive, "timestamp:1\tversion:1.0.3 target:linux-x86_64");
  for (auto _ : state) {
    auto failure = verify_signature(archive, s.signature, s.public_key, "1.0.3", "linux-x86_64");
    if (failure) state.SkipWithError(failure->text().c_str());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(archive.size()));
}
BENCHMARK(BM_SignatureCheck200MB)->Unit(benchmark::kMillisecond)->Iterations(5);

// A release-sized install folder: 400 files, about 120 MB unpacked.
std::string release_archive() {
  // The output buffer has a fixed size and does not grow. The content is 40 MiB for the program
  // plus 400 × 200 KiB, about 78 MiB, so 118 MiB in all would fit even without compression.
  std::vector<char> out(256u << 20);
  size_t used = 0;
  archive* a = archive_write_new();
  archive_write_add_filter_gzip(a);
  archive_write_set_format_pax_restricted(a);
  archive_write_open_memory(a, out.data(), out.size(), &used);
  auto add = [&](const std::string& path, const std::string& content, unsigned mode) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, path.c_str());
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, mode);
    // Must be set before the header is written, because tar stores the size ahead of the content.
    archive_entry_set_size(e, static_cast<la_int64_t>(content.size()));
    archive_write_header(a, e);
    archive_write_data(a, content.data(), content.size());
    archive_entry_free(e);
  };
  add("quillora/.quillora-install", "", 0644);
  // The running program's own header: the install takes only a program of this machine.
  std::string program(40u << 20, 'x');
  // 64 bytes is the whole ELF header of a 64-bit program; the rest of the 40 MiB stays filled with
  // 'x'.
  std::ifstream("/proc/self/exe", std::ios::binary).read(program.data(), 64);
  add("quillora/bin/quillora", program, 0755);
  std::string piece(200u << 10, '\0');
  for (int i = 0; i < 400; ++i) {
    // Renews the first 4 KiB of the 200 KiB piece, so the files differ from one another while
    // their zero tails compress to very little.
    randombytes_buf(piece.data(), 4096);
    add("quillora/lib/part-" + std::to_string(i) + ".bin", piece, 0644);
  }
  // Closing writes out what the gzip filter still holds and the end of the archive. `used` is
  // final only after this, so the copy below has to come later.
  archive_write_close(a);
  archive_write_free(a);
  return std::string(out.data(), used);
}

void BM_UnpackAndSwapInstallFolder(benchmark::State& state) {
  if (sodium_init() < 0) return state.SkipWithError("libsodium could not start");
  const std::string archive = release_archive();
  std::string pattern = (fs::temp_directory_path() / "ql-bench-install-XXXXXX").string();
  const fs::path root = ::mkdtemp(pattern.data());
  const fs::path target = root / "Quillora";
  fs::create_directories(target / "bin");
  // The marker and an old program make the target look like an installed copy before the first
  // swap.
  std::ofstream(target / kInstallMarker) << "";
  std::ofstream(target / "bin/quillora") << "old";
  fs::permissions(target / "bin/quillora", fs::perms::owner_all);
  std::mutex lock;
  // The target is not reset between iterations: the first swap replaces the tiny folder made
  // above, and the later ones replace a release-sized one.
  for (auto _ : state) {
    auto failure = install_archive({target, target / "bin/quillora", archive}, system_install_steps(), lock);
    if (failure) state.SkipWithError(failure->text().c_str());
  }
  fs::remove_all(root);
  // This is the compressed size in units of 1,048,576 bytes, far below the unpacked 118.
  state.counters["archive_MB"] = static_cast<double>(archive.size()) / (1 << 20);
}
BENCHMARK(BM_UnpackAndSwapInstallFolder)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
