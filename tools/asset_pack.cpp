// Build step: packs the built web interface into the program's asset table.
// Each file becomes one brotli stream in a blob that the assembler includes
// with .incbin (no giant C arrays to compile); a small generated C++ file
// holds the sorted keys, offsets and sizes, the script hashes of the content
// security policy, and the texts of the scripts the shell injects.
//
// usage: asset_pack --out DIR --dist DIR [--extra DIR=/prefix]... [--inject NAME=FILE]...
#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_if_changed(const fs::path& p, const std::string& content) {
  if (fs::exists(p) && read_file(p) == content) return;
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

std::string compress(const std::string& data) {
  std::size_t size = BrotliEncoderMaxCompressedSize(data.size());
  if (size == 0) size = data.size() + 1024;
  std::string out(size, '\0');
  // Quality 9 keeps the build quick; any level decodes the same way.
  if (!BrotliEncoderCompress(9, 22, BROTLI_MODE_GENERIC, data.size(),
                             reinterpret_cast<const uint8_t*>(data.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data())))
    throw std::runtime_error("brotli failed");
  out.resize(size);
  return out;
}

std::string csp_hash(const std::string& script) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(script.data()), script.size());
  char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(b64) + "'";
}

std::string c_string(const std::string& s) {
  std::string out = "\"";
  char buf[8];
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n\"\n\""; break;
      case '\t': out += "\\t"; break;
      case '?': out += "\\?"; break;  // no trigraphs
      default:
        if (c < 0x20 || c >= 0x7f) {
          std::snprintf(buf, sizeof buf, "\\%03o", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

void collect(const fs::path& root, const std::string& prefix, std::map<std::string, fs::path>& files) {
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    std::string rel = fs::relative(e.path(), root).generic_string();
    files[prefix + "/" + rel] = e.path();
  }
}

}  // namespace

int main(int argc, char** argv) try {
  if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");
  fs::path out_dir, dist;
  std::vector<std::pair<std::string, fs::path>> extras;
  std::vector<std::pair<std::string, fs::path>> injected;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i], value = argv[i + 1];
    auto split = [&](const std::string& v) {
      auto eq = v.find('=');
      if (eq == std::string::npos) throw std::runtime_error("expected NAME=VALUE: " + v);
      return std::pair{v.substr(0, eq), v.substr(eq + 1)};
    };
    if (flag == "--out") out_dir = value;
    else if (flag == "--dist") dist = value;
    else if (flag == "--extra") { auto [d, p] = split(value); extras.emplace_back(p, d); }
    else if (flag == "--inject") { auto [n, f] = split(value); injected.emplace_back(n, f); }
    else throw std::runtime_error("unknown flag " + flag);
  }
  if (out_dir.empty() || dist.empty()) throw std::runtime_error("--out and --dist are required");
  if (!fs::exists(dist / "index.html"))
    throw std::runtime_error(dist.string() + "/index.html is missing: build the web interface first");

  std::map<std::string, fs::path> files;  // sorted by key: the lookup is a binary search
  collect(dist, "", files);
  for (const auto& [prefix, dir] : extras) collect(dir, prefix, files);

  fs::create_directories(out_dir);
  std::string blob;
  std::ostringstream entries;
  std::size_t raw_total = 0;
  for (const auto& [key, path] : files) {
    std::string data = read_file(path);
    raw_total += data.size();
    std::string packed = compress(data);
    entries << "    {" << c_string(key) << ", quillora_asset_blob + " << blob.size() << ", "
            << packed.size() << "},\n";
    blob += packed;
    // Keep entries 16-byte aligned; decoding never reads past an entry's size.
    blob.append((16 - blob.size() % 16) % 16, '\0');
  }
  write_if_changed(out_dir / "assets.bin", blob);

  std::ostringstream s;
  s << "// Generated by tools/asset_pack. Do not edit.\n"
       "    .section .rodata\n"
       "    .balign 16\n"
       "    .global quillora_asset_blob\n"
       "quillora_asset_blob:\n"
       "    .incbin \""
    << (out_dir / "assets.bin").string()
    << "\"\n    .byte 0\n    .section .note.GNU-stack,\"\",@progbits\n";
  write_if_changed(out_dir / "assets_blob.S", s.str());

  std::ostringstream hashes, scripts;
  for (const auto& [name, file] : injected) {
    std::string text = read_file(file);
    hashes << "    " << c_string(csp_hash(text)) << ",\n";
    scripts << "    {" << c_string(name) << ", " << c_string(text) << "},\n";
  }

  std::ostringstream c;
  c << "// Generated by tools/asset_pack. Do not edit.\n"
       "#include <string_view>\n#include <utility>\n\n#include \"assets/embedded.hpp\"\n\n"
       "extern \"C\" const unsigned char quillora_asset_blob[];\n\n"
       "namespace quillora_lib::assets {\nnamespace {\n"
       "const AssetEntry kEntries[] = {\n"
    << entries.str()
    << "};\n"
       "constexpr std::string_view kGlobalHashes[] = {\n"
    << hashes.str() << "    \"\"};\n"
    << "constexpr std::pair<std::string_view, std::string_view> kScripts[] = {\n"
    << scripts.str() << "    {\"\", \"\"}};\n"
    << "// The page's own inline-script hashes: index.html carries none.\n"
       "const PageHashes kPages[] = {{\"/index.html\", {}}};\n"
       "}  // namespace\n\n"
       "const AssetTable& embedded_assets() {\n"
       "  static const AssetTable table(kEntries, std::span(kGlobalHashes).first(std::size(kGlobalHashes) - 1), kPages);\n"
       "  return table;\n}\n\n"
       "std::string_view injected_script(std::string_view name) {\n"
       "  for (const auto& [n, text] : kScripts)\n"
       "    if (!n.empty() && n == name) return text;\n"
       "  return {};\n}\n\n"
       "}  // namespace quillora_lib::assets\n";
  write_if_changed(out_dir / "assets_table.cpp", c.str());
  std::cerr << "[asset_pack] " << files.size() << " files, " << raw_total << " bytes -> "
            << blob.size() << " bytes, " << injected.size() << " injected scripts\n";
  return 0;
} catch (const std::exception& e) {
  std::cerr << "[asset_pack] " << e.what() << "\n";
  return 1;
}
