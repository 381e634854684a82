/*
 * Checks the scan for system fonts and the two commands on top of it, one listing families and one
 * answering a font's bytes, against fixture fonts and temporary folders. Tests of the commands go
 * through Commands, which joins a FontScans to a dispatcher and counts the scans; the classifying,
 * assembling and extracting functions are also called directly. Expected keys are computed when
 * needed, because a key depends on path, face index, size and modification time. A refused call
 * carries its message in the reply's json.
 */
#include "system_fonts/system_fonts.hpp"

#include <fcntl.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>

#include "lib/dispatcher.hpp"
#include "plugins/calls.hpp"

using namespace quillora_lib;
using namespace quillora_lib::system_fonts;
namespace fs = std::filesystem;

namespace {

const std::string kFixtures = QUILLORA_FONT_FIXTURES;
const std::string kFirst = kFixtures + "/first";
const std::string kSecond = kFixtures + "/second";

// Just whole seconds are kept, so two states of a file with the same size and second have the same
// stamp. EXPECT is used because ASSERT cannot return from a function that answers a value.
FileStamp stamp_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return {static_cast<std::uint64_t>(st.st_size), static_cast<std::uint64_t>(st.st_mtim.tv_sec)};
}

// The key describes the file as it is at this moment. Call it after the file has its final size
// and time, or keep the earlier result when the old key is wanted.
std::string key_of(const std::string& path, std::uint32_t index = 0) {
  FileStamp s = stamp_of(path);
  return face_key(path, index, s.size, s.mtime);
}

Bytes bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

struct TempDir {
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "quillora-fonts-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string path;
};

// Sets access and modification time alike, with zero nanoseconds, so a test can choose the stamp
// instead of waiting for the clock.
void set_mtime(const std::string& path, std::time_t seconds) {
  struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Calls a command through the dispatcher and waits for its answer.
struct Commands {
  // The closure stands in for the lookup of font folders and runs once for each scan, which is how
  // scans_run counts them. It holds this, so the object must stay in place while scans can still
  // run.
  explicit Commands(std::vector<std::string> dirs)
      : scans(std::make_shared<FontScans>([this, dirs] {
          ++scans_run;
          return dirs;
        })) {
    register_system_fonts_commands(dispatcher, scans);
  }
  CommandReply call(const char* name, Json args) {
    return quillora_test::answer_of(dispatcher, quillora_test::json_call(name, std::move(args)));
  }
  CommandReply list(bool refresh = false) { return call(kListCommand, Json{{"refresh", refresh}}); }
  CommandReply bytes(const std::string& key) { return call(kBytesCommand, Json{{"key", key}}); }

  // Declaration order matters: the dispatcher is built on the pool and goes away before it, and
  // the counter exists before the scans whose closure raises it.
  WorkerPool pool{2};
  Dispatcher dispatcher{pool};
  std::atomic<int> scans_run{0};
  std::shared_ptr<FontScans> scans;
};

Json face(const std::string& key, const char* style, int weight, int stretch = 5) {
  return Json{{"key", key}, {"style", style}, {"weight", weight}, {"stretch", stretch}};
}

Json family(const char* name, const char* kind, const char* embedding, bool variable, Json faces) {
  return Json{{"family", name}, {"kind", kind}, {"embedding", embedding}, {"variable", variable}, {"faces", faces}};
}

// For families with one upright face of weight 400 in the first fixture folder; other shapes are
// spelled out with family and face.
Json single(const char* name, const char* file, const char* kind, const char* embedding = "installable",
            bool variable = false) {
  return family(name, kind, embedding, variable, Json::array({face(key_of(kFirst + "/" + file), "normal", 400)}));
}

}  // namespace

TEST(SystemFontsScan, ListsTheFixtureFoldersByEveryRuleOfTheScan) {
  // The third folder does not exist: it must add nothing and must not make the list fail.
  Commands commands({kFirst, kSecond, kFixtures + "/missing"});
  CommandReply reply = commands.list();
  ASSERT_TRUE(reply.ok()) << reply.json.dump();

  // Left out: the hidden ".Hidden Fixture", the symbol map, the pictorial
  // and symbolic classes, and the Hebrew-only face.
  const std::string pair = kSecond + "/pair.ttc";
  // Arrays compare in order, so this also pins the sorting: families by name, and faces by style
  // before weight. In Fixture Family both italics, 400 and 700, come before the upright 300 and
  // 400. The two faces of pair.ttc share a path and differ in index, and land in separate
  // families.
  Json expected = Json::array({
      single("Fixture Brush", "brush-name.ttf", "script"),
      single("Fixture Display Class", "display-class.ttf", "display"),
      single("Fixture Embed Four", "embed-four.ttf", "sans", "unknown"),
      single("Fixture Embed Two", "embed-two.ttf", "sans", "previewAndPrint"),
      family("Fixture Family", "sans", "installable", false,
             Json::array({face(key_of(kFirst + "/family-italic.ttf"), "italic", 400),
                          face(key_of(kFirst + "/family-bold-italic.ttf"), "italic", 700),
                          face(key_of(kFirst + "/nested/family-light.ttf"), "normal", 300),
                          face(key_of(kFirst + "/family-regular.ttf"), "normal", 400)})),
      single("Fixture Fixed", "fixed.ttf", "mono"),
      single("Fixture Old Style", "old-style.ttf", "serif"),
      family("Fixture Pair Sans", "sans", "installable", false, Json::array({face(key_of(pair, 0), "normal", 400)})),
      family("Fixture Pair Serif", "serif", "installable", false, Json::array({face(key_of(pair, 1), "normal", 400)})),
      single("Fixture Script Panose", "script-panose.ttf", "script"),
      single("Fixture Twin", "twin.ttf", "sans"),
      single("Fixture Variable", "variable.ttf", "sans", "installable", true),
  });
  EXPECT_EQ(reply.json, expected) << reply.json.dump(1);

  // The twin in the second folder is folded away but keeps its key.
  auto scan = commands.scans->current_scan(false);
  // The scan's faces are looked up directly, because the listed families no longer show the twin.
  // A font left out of the list for being hidden has no key at all.
  EXPECT_EQ(scan->faces.count(key_of(kSecond + "/twin.ttf")), 1u);
  EXPECT_EQ(scan->faces.count(key_of(kFirst + "/hidden.ttf")), 0u);
  // The list command and current_scan(false) must have shared one scan.
  EXPECT_EQ(commands.scans_run.load(), 1);
}

TEST(SystemFontsScan, AnEmptyScanIsAnEmptyArrayAndOneScanServesUntilARefresh) {
  TempDir empty;
  Commands commands({empty.path, empty.path + "/not-there"});
  EXPECT_EQ(commands.list().json.dump(), "[]");
  EXPECT_EQ(commands.list().json.dump(), "[]");
  EXPECT_EQ(commands.scans_run.load(), 1);
  // The new font appears after the scan, so the next plain list must still answer the old result;
  // the refresh then finds it and brings the count to 2.
  fs::copy_file(kFirst + "/twin.ttf", empty.path + "/twin.ttf");
  EXPECT_EQ(commands.list().json.dump(), "[]");
  EXPECT_EQ(commands.list(true).json.size(), 1u);
  EXPECT_EQ(commands.scans_run.load(), 2);
}

// A link to a parent folder could send the walk round without end, and opening a pipe for reading
// blocks until someone writes to it. A failure here may therefore show as a test that hangs.
TEST(SystemFontsScan, LinksBackUpTheTreeAndPipesDoNotHoldTheScan) {
  TempDir dir;
  fs::create_directories(dir.path + "/fonts/deep");
  fs::copy_file(kFirst + "/twin.ttf", dir.path + "/fonts/deep/twin.ttf");
  fs::create_directory_symlink(dir.path + "/fonts", dir.path + "/fonts/deep/loop");
  ASSERT_EQ(::mkfifo((dir.path + "/fonts/pipe.ttf").c_str(), 0600), 0);
  // The deep folder is reached twice, as a root of its own and from inside fonts, yet its font
  // must come out as one family with one face.
  Commands commands({dir.path + "/fonts", dir.path + "/fonts/deep"});
  CommandReply list = commands.list();
  ASSERT_EQ(list.json.size(), 1u) << list.json.dump();
  EXPECT_EQ(list.json[0]["faces"].size(), 1u);
}

// "Microsoft Sans Serif" holds the words of two kinds and must come out as sans, which is why the
// order of the lists counts. Case is ignored, also next to a letter outside ASCII, and a byte that
// is not valid UTF-8 must not stop the match.
TEST(SystemFontsScan, KindFromNameTriesTheListsInOrder) {
  struct Case { const char* name; const char* kind; };
  for (const Case& c : {Case{"Microsoft Sans Serif", "sans"}, Case{"Courier New", "mono"},
                        Case{"Source Code Pro", "mono"}, Case{"Times New Roman", "serif"},
                        Case{"Book Antiqua", "serif"}, Case{"Brush Script", "script"},
                        Case{"Lucida Handwriting", "script"}, Case{"GARAMOND", "serif"},
                        Case{"Futura", "sans"}, Case{"", "sans"}, Case{"ÉCRITURE SCRIPT", "script"},
                        Case{"MONOSPACE \xff broken", "mono"}})
    EXPECT_EQ(kind_from_name(c.name), c.kind) << c.name;
}

TEST(SystemFontsScan, KindAndEmbeddingFollowTheOs2Bytes) {
  // Builds a raw OS/2 table with just the bytes that decide the kind: the family class at offset
  // 30, the PANOSE family at 32 and the serif style at 33. The size checks keep short tables from
  // being written past their end.
  auto os2 = [](int family_class, int panose_family, int serif_style, std::size_t size = 96) {
    std::string raw(size, '\0');
    if (size > 30) raw[30] = static_cast<char>(family_class);
    if (size > 33) {
      raw[32] = static_cast<char>(panose_family);
      raw[33] = static_cast<char>(serif_style);
    }
    return raw;
  };
  struct Case { std::string raw; const char* family; const char* kind; };
  // In the rows decided by the bytes, the name points to a different kind, so a wrong fall back to
  // the name would be noticed. "Handy" alone gives script, but with PANOSE 2/5 it must give serif.
  for (const Case& c : {Case{os2(0, 0, 0), "Handy", "script"},           // by the name
                        Case{os2(0, 2, 5), "Handy", "serif"}, Case{os2(0, 2, 11), "Handy", "sans"},
                        Case{os2(0, 3, 0), "Sans", "script"}, Case{os2(0, 4, 0), "Sans", "display"},
                        Case{os2(7, 2, 1), "Sans", "serif"},               // PANOSE 2/1 falls to the class
                        Case{os2(8, 0, 0), "Serif", "sans"}, Case{os2(9, 1, 0), "Sans", "display"},
                        Case{os2(10, 0, 0), "Sans", "script"}, Case{os2(6, 0, 0), "Serif", "sans"},
                        Case{os2(3, 0, 0, 40), "Sans", "serif"},           // class without PANOSE
                        Case{std::string(), "Georgia", "serif"}})
    EXPECT_EQ(face_kind(false, c.raw, c.family), c.kind) << c.family << " " << c.raw.size();
  // The leading true settles on mono, although the same PANOSE bytes gave serif above.
  EXPECT_EQ(face_kind(true, os2(0, 2, 5), "Serif"), "mono");

  // Version and fsType are big-endian: 0x100 is stored as 1 at offset 8 and 0 at offset 9. A
  // length of 100 bytes is enough for version 5, the longest layout used here.
  auto table = [](int version, int fs_type) {
    std::string raw(100, '\0');
    raw[1] = static_cast<char>(version);
    raw[8] = static_cast<char>(fs_type >> 8);
    raw[9] = static_cast<char>(fs_type);
    return parse_os2(raw);
  };
  struct Embed { int version; int fs_type; const char* embedding; };
  // Bit 2 means restricted, 4 preview and print, 8 editable. Up to version 2 several bits may be
  // set and the most permissive one counts: 0x6 gives previewAndPrint and 0xa gives editable. In
  // version 4 the same 0x6 is a contradiction and gives unknown. Bit 0x100 concerns subsetting and
  // leaves the font installable.
  for (const Embed& e : {Embed{4, 0x6, "unknown"}, Embed{2, 0x6, "previewAndPrint"}, Embed{3, 0, "installable"},
                         Embed{3, 2, "restricted"}, Embed{5, 8, "editable"}, Embed{0, 0xa, "editable"},
                         Embed{1, 2, "restricted"}, Embed{1, 0x100, "installable"}, Embed{6, 0, "unknown"}})
    EXPECT_EQ(embedding_of(table(e.version, e.fs_type)), e.embedding) << e.version << "/" << e.fs_type;
  EXPECT_FALSE(parse_os2(std::string(77, '\0')));  // version 0 needs 78 bytes
}

TEST(SystemFontsScan, FamiliesAssembleAndOrderByLowerCasedNameUpToTheCap) {
  auto scanned = [](const char* key, const char* style, std::uint16_t weight, std::uint16_t stretch,
                    const char* kind) {
    return ScannedFace{SystemFontFace{key, style, weight, stretch}, FaceFacts{kind, "installable", false}};
  };
  // Face d repeats the style, weight and stretch of a and is dropped. The rest sort by style, then
  // weight: italic e, normal c at 300, normal a at 500, oblique b. For the kind, b and e weigh
  // exactly 400 but are not upright, so the choice is between c and a. The tie goes to c, first in
  // sorted order although a was scanned earlier.
  SystemFontFamily f = assemble_family(
      "F", {scanned("a", "normal", 500, 5, "serif"), scanned("b", "oblique", 400, 5, "script"),
            scanned("c", "normal", 300, 5, "sans"), scanned("d", "normal", 500, 5, "mono"),
            scanned("e", "italic", 400, 5, "display")});
  std::vector<std::string> keys;
  for (const auto& face : f.faces) keys.push_back(face.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"e", "c", "a", "b"}));
  EXPECT_EQ(f.kind, "sans");  // 300 and 500 are as far from 400: the earlier face wins

  std::vector<SystemFontFamily> families;
  // Names are added from the highest number down, so the sort has real work to do. The loop makes
  // 2,501 pairs, 5,002 families, and the two names below bring them to 5,004, which is more than
  // the cap lets through.
  for (int i = 2500; i >= 0; --i) {
    char name[16];
    std::snprintf(name, sizeof name, "fam%04d", i);
    families.push_back(SystemFontFamily{name, {}, "sans", "unknown", false});
    // The second name of the pair differs just in case. It is pushed after the lower-case one, and
    // the sort must keep that order.
    name[0] = 'F';
    families.push_back(SystemFontFamily{name, {}, "sans", "unknown", false});
  }
  families.push_back(SystemFontFamily{"Ärger", {}, "sans", "unknown", false});
  families.insert(families.begin(), SystemFontFamily{"ärger", {}, "sans", "unknown", false});
  order_families(families);
  ASSERT_EQ(families.size(), kMaxFamilies);
  EXPECT_EQ(families[0].family, "fam0000");  // names that lower-case alike keep their scan order
  EXPECT_EQ(families[1].family, "Fam0000");
  // Each number takes two places, so the second name of pair 2499 stands at 2 × 2499 + 1 = 4999.
  EXPECT_EQ(families[4999].family, "Fam2499");
}

// A key is 24 lower-case hexadecimal digits. The rows break this with capitals, 23 digits, 25
// digits, a letter g in the last place and texts of quite another form.
TEST(SystemFontBytes, MalformedKeysAreRefusedBeforeAnyScan) {
  Commands commands({kFirst});
  for (const char* key : {"0123456789ABCDEF01234567", "0123456789abcdef0123456", "0123456789abcdef012345678",
                          "0123456789abcdef0123456g", "", "__proto__"})
    EXPECT_EQ(commands.bytes(key).json, "not a font key") << key;
  // The form is checked before the fonts are looked up, so none of these calls may start a scan.
  // The well-formed key below can be refused only after one, which raises the count to 1.
  EXPECT_EQ(commands.scans_run.load(), 0);
  EXPECT_EQ(commands.bytes("0123456789abcdef01234567").json, "that font is no longer on this computer");
  EXPECT_EQ(commands.scans_run.load(), 1);
}

TEST(SystemFontBytes, AnswersWholeFilesAndCutsCollectionFacesThatFreeTypeOpens) {
  Commands commands({kFirst, kSecond});
  CommandReply twin = commands.bytes(key_of(kFirst + "/twin.ttf"));
  ASSERT_EQ(twin.kind, CommandReply::Kind::Raw) << twin.json.dump();
  // A file that holds a single font is answered byte for byte, without rebuilding.
  EXPECT_EQ(twin.bytes, bytes_of(kFirst + "/twin.ttf"));

  const std::string pair = kSecond + "/pair.ttc";
  // Index 1 is the second face of the collection, so a cut that took the first face by mistake
  // would show in the family name and the tables.
  CommandReply cut = commands.bytes(key_of(pair, 1));
  ASSERT_EQ(cut.kind, CommandReply::Kind::Raw) << cut.json.dump();
  const Bytes collection = bytes_of(pair);

  FT_Library library;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face in_collection = nullptr, alone = nullptr;
  // The same face is opened twice, as face 1 of the collection and as face 0 of the cut file.
  // FreeType does not copy memory fonts, so both byte buffers must live until the faces are
  // closed.
  ASSERT_EQ(FT_New_Memory_Face(library, collection.data(), static_cast<FT_Long>(collection.size()), 1, &in_collection), 0);
  ASSERT_EQ(FT_New_Memory_Face(library, cut.bytes.data(), static_cast<FT_Long>(cut.bytes.size()), 0, &alone), 0);
  EXPECT_EQ(alone->num_faces, 1);
  EXPECT_STREQ(alone->family_name, "Fixture Pair Serif");
  // Collects the content of each table by tag. Asking for an index past the last table returns an
  // error, which ends the loop. Offsets and directory order are left out, since cutting a face may
  // change them.
  auto tables = [](FT_Face face) {
    std::map<FT_ULong, std::string> out;
    for (FT_UInt i = 0;; ++i) {
      FT_ULong tag = 0, length = 0;
      if (FT_Sfnt_Table_Info(face, i, &tag, &length) != 0) break;
      std::string data(length, '\0');
      FT_Load_Sfnt_Table(face, tag, 0, reinterpret_cast<FT_Byte*>(data.data()), &length);
      out[tag] = data;
    }
    return out;
  };
  EXPECT_EQ(tables(alone), tables(in_collection));
  // An sfnt file has its table count at bytes 4 and 5, then 16-byte records from byte 12, each
  // with the table's offset at byte 8. Record 2, for example, starts at 44 and its offset at 52.
  const std::uint16_t count = static_cast<std::uint16_t>((cut.bytes[4] << 8) | cut.bytes[5]);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* record = cut.bytes.data() + 12 + 16 * i;
    const std::uint32_t offset = (record[8] << 24) | (record[9] << 16) | (record[10] << 8) | record[11];
    EXPECT_EQ(offset % 4, 0u) << i;
  }
  EXPECT_EQ(cut.bytes.size() % 4, 0u);
  // Faces are closed before the library that owns them.
  FT_Done_Face(alone);
  FT_Done_Face(in_collection);
  FT_Done_FreeType(library);

  // The location carries the file's true stamp, so the refusals below come from the face index and
  // not from a changed file: 1 is past the end of a single font, and 2 is past the end of a
  // collection of two.
  auto location = [](std::string path, std::uint32_t index) { return FaceLocation{path, index, stamp_of(path)}; };
  EXPECT_EQ(std::get<std::string>(read_face(location(kFirst + "/twin.ttf", 1))), "the font file can't be read");
  EXPECT_EQ(std::get<std::string>(read_face(location(pair, 2))), "the font collection can't be read");
}

TEST(SystemFontBytes, DamagedCollectionsAreRefused) {
  const Bytes good = bytes_of(kSecond + "/pair.ttc");
  // The undamaged collection must pass first; otherwise the refusals below would prove nothing.
  ASSERT_TRUE(extract_collection_face(good, 0));
  // Font files store numbers big-endian, so the highest byte goes first.
  auto put32 = [](Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
  };
  auto get32 = [](const Bytes& b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
  };
  // In a collection the font count is at byte 8 and the list of face offsets starts at 12. Each
  // offset leads to a table directory with its count at +4 and its first record at +12; within a
  // record, the offset is at +8 and the length at +12.
  const std::uint32_t face0 = get32(good, 12);
  const std::size_t first_record = face0 + 12;
  struct Damage { const char* what; std::function<void(Bytes&)> apply; };
  // The wrapping row needs care in the code under test: 0xfffffff0 + 0x20 is 0x10 in 32 bits,
  // which looks like a place inside the file. The short file ends eight bytes into the first
  // 16-byte record.
  for (const Damage& d : std::vector<Damage>{
           {"no tables", [&](Bytes& b) { b[face0 + 4] = 0; b[face0 + 5] = 0; }},
           {"201 tables", [&](Bytes& b) { b[face0 + 4] = 0; b[face0 + 5] = 201; }},
           {"10,001 fonts", [&](Bytes& b) { put32(b, 8, 10001); }},
           {"face offset past the end", [&](Bytes& b) { put32(b, 12, static_cast<std::uint32_t>(b.size())); }},
           {"table past the end", [&](Bytes& b) { put32(b, first_record + 8, static_cast<std::uint32_t>(b.size() - 2)); }},
           {"offset + length wraps", [&](Bytes& b) { put32(b, first_record + 8, 0xfffffff0u); put32(b, first_record + 12, 0x20); }},
           {"cut short", [&](Bytes& b) { b.resize(face0 + 20); }},
           {"not a collection", [&](Bytes& b) { b[0] = 'x'; }},
       }) {
    // Every row starts from a fresh copy, so one damage cannot hide another.
    Bytes damaged = good;
    d.apply(damaged);
    EXPECT_FALSE(extract_collection_face(damaged, 0)) << d.what;
  }
  // Eleven bytes end inside the font count, which takes bytes 8 to 11, so not even the header can
  // be read whole.
  EXPECT_FALSE(extract_collection_face(Bytes{'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0}, 0));
}

TEST(SystemFontBytes, AChangedFileIsNoLongerThereBeforeAndAfterARefresh) {
  TempDir dir;
  const std::string font = dir.path + "/twin.ttf";
  fs::copy_file(kFirst + "/twin.ttf", font);
  // A fixed time makes the later change certain to show. With the clock's own time, both states
  // could fall in the same second and share a key.
  set_mtime(font, 1700000000);
  Commands commands({dir.path});
  ASSERT_TRUE(commands.list().ok());
  // The key is kept from before the change, because key_of would give the new one afterwards.
  const std::string old_key = key_of(font);
  EXPECT_EQ(commands.bytes(old_key).kind, CommandReply::Kind::Raw);

  // Size and content stay the same; the new time alone must be enough to retire the old key.
  set_mtime(font, 1700000100);
  // The stored scan still knows this key, but the file no longer has the stamp it was scanned
  // with. After the refresh the same message has another cause: the key is gone from the scan.
  EXPECT_EQ(commands.bytes(old_key).json, "that font is no longer on this computer");  // before a refresh
  CommandReply after = commands.list(true);
  const std::string new_key = after.json[0]["faces"][0]["key"];
  EXPECT_NE(new_key, old_key);
  EXPECT_EQ(new_key, key_of(font));
  EXPECT_EQ(commands.bytes(old_key).json, "that font is no longer on this computer");
  EXPECT_EQ(commands.bytes(new_key).kind, CommandReply::Kind::Raw);
}

// There are two limits: one for files the scan takes in, and a lower one for files whose bytes are
// answered. A font between them is listed but cannot be fetched.
TEST(SystemFontBytes, SizeCapsOfTheScanAndOfTheRead) {
  TempDir dir;
  // Sparse files: the caps are about sizes, not about writing 100 MB.
  auto grown = [&](const char* name, const char* family_file, std::uint64_t size) {
    const std::string path = dir.path + "/" + name;
    fs::copy_file(kFirst + "/" + family_file, path);
    // Growing a file adds zeros at the end, so the font's own tables at the front stay readable.
    fs::resize_file(path, size);
    return path;
  };
  // 60 << 20 is 62,914,560 bytes: within the scan's cap, too much for the read.
  const std::string sixty = grown("sixty.ttf", "old-style.ttf", 60ull << 20);
  // One byte over the scan's cap is enough for the font to be missing from the list.
  grown("past-cap.ttf", "fixed.ttf", kMaxScannedFile + 1);
  Commands commands({dir.path});
  CommandReply list = commands.list();
  ASSERT_EQ(list.json.size(), 1u) << list.json.dump();
  EXPECT_EQ(list.json[0]["family"], "Fixture Old Style");
  EXPECT_EQ(commands.bytes(key_of(sixty)).json, "the font file is too large");
}
