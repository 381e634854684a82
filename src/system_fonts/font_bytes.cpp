/*
 * Answers the bytes of one face by reading its file again and comparing the stamp with the one in
 * its location. A file that starts with the collection tag goes through extract_collection_face,
 * which checks the whole table directory before it builds any output; another file is returned
 * whole. The small big-endian helpers check no bounds, so the checks before each call must stay
 * ahead of it.
 */
#include "system_fonts/font_bytes.hpp"

#include <vector>

namespace quillora_lib::system_fonts {

namespace {

constexpr std::uint64_t kMaxCollectionFonts = 10000;
constexpr std::uint32_t kMaxTables = 200;

std::uint64_t be16(std::span<const std::uint8_t> d, std::uint64_t at) {
  return (std::uint64_t{d[at]} << 8) | d[at + 1];
}

std::uint64_t be32(std::span<const std::uint8_t> d, std::uint64_t at) {
  return (be16(d, at) << 16) | be16(d, at + 2);
}

void put_be32(Bytes& out, std::size_t at, std::uint64_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

struct TableRecord {
  std::uint64_t tag_and_checksum_at;  // where tag and checksum (8 bytes) sit in the collection
  std::uint64_t offset;
  std::uint64_t length;
};

// Rounds up to a multiple of four: 5 becomes 8, and 8 stays 8.
std::uint64_t padded(std::uint64_t n) { return (n + 3) & ~std::uint64_t{3}; }

}  // namespace

bool is_face_key(std::string_view key) {
  if (key.size() != 24) return false;
  for (char c : key)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Every offset and length is added in 64 bits, so no record can wrap
// around past the bounds checks.
std::optional<Bytes> extract_collection_face(std::span<const std::uint8_t> data, std::uint32_t index) {
  const std::uint64_t size = data.size();
  if (size <= 11 || data[0] != 't' || data[1] != 't' || data[2] != 'c' || data[3] != 'f') return std::nullopt;
  const std::uint64_t fonts = be32(data, 8);
  if (fonts > kMaxCollectionFonts || fonts <= index) return std::nullopt;
  // The face's offset entry takes bytes 12 + 4 * index to 15 + 4 * index, so index 0 needs 16
  // bytes and index 2 needs 24.
  if (size < 16 + 4 * std::uint64_t{index}) return std::nullopt;
  const std::uint64_t o = be32(data, 12 + 4 * std::uint64_t{index});
  // Six bytes reach just past the table count at o + 4, the only field read before the records are
  // checked.
  if (size < o + 6) return std::nullopt;
  const std::uint64_t tables = be16(data, o + 4);
  if (tables < 1 || tables > kMaxTables) return std::nullopt;

  std::vector<TableRecord> records;
  records.reserve(tables);
  for (std::uint64_t i = 0; i < tables; ++i) {
    // Records of 16 bytes follow the face's 12-byte header. Table offsets inside them count from
    // the start of the collection, not from o.
    const std::uint64_t at = o + 12 + 16 * i;
    if (at + 16 > size) return std::nullopt;
    TableRecord r{at, be32(data, at + 8), be32(data, at + 12)};
    if (r.offset + r.length > size) return std::nullopt;
    records.push_back(r);
  }
  if (size < o + 12) return std::nullopt;

  std::uint64_t total = 12 + 16 * tables;
  for (const auto& r : records) total += padded(r.length);
  // Header and directory are laid out first, so out.size() is already the offset of the first
  // table. For tables of 5 and 8 bytes, the directory ends at 44, the tables start at 44 and 52,
  // and the total is 60.
  Bytes out(static_cast<std::size_t>(12 + 16 * tables), 0);
  out.reserve(static_cast<std::size_t>(total));
  std::copy(data.begin() + static_cast<std::ptrdiff_t>(o), data.begin() + static_cast<std::ptrdiff_t>(o + 12),
            out.begin());
  for (std::size_t i = 0; i < records.size(); ++i) {
    const auto& r = records[i];
    const std::size_t entry = 12 + 16 * i;
    // Tag and checksum carry over since the table's bytes do not change; only the offset has to be
    // new.
    std::copy(data.begin() + static_cast<std::ptrdiff_t>(r.tag_and_checksum_at),
              data.begin() + static_cast<std::ptrdiff_t>(r.tag_and_checksum_at + 8), out.begin() + entry);
    // Must run before the insert, while the size still marks where this table starts. The length
    // written next is the unpadded one.
    put_be32(out, entry + 8, out.size());
    put_be32(out, entry + 12, r.length);
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(r.offset),
               data.begin() + static_cast<std::ptrdiff_t>(r.offset + r.length));
    out.resize(static_cast<std::size_t>(padded(out.size())), 0);
  }
  return out;
}

std::variant<Bytes, std::string> read_face(const FaceLocation& face) {
  FontFile file = read_font_file(face.path, kMaxReadFile);
  if (file.status == FontFile::Status::Unreadable) return std::string(kCannotRead);
  // The stamp is compared only after Unreadable is ruled out, as it may be unset then. It comes
  // before the size limit, so a font replaced by a huge file is reported as gone, not as too
  // large.
  if (file.stamp != face.stamp) return std::string(kNoLongerHere);
  if (file.status == FontFile::Status::TooLarge) return std::string(kTooLarge);
  const Bytes& bytes = file.bytes;
  if (bytes.size() >= 4 && bytes[0] == 't' && bytes[1] == 't' && bytes[2] == 'c' && bytes[3] == 'f') {
    auto cut = extract_collection_face(bytes, face.index);
    if (!cut) return std::string(kBadCollection);
    return std::move(*cut);
  }
  // A file that is not a collection holds just face 0.
  if (face.index != 0) return std::string(kCannotRead);
  return std::move(file.bytes);
}

}  // namespace quillora_lib::system_fonts
