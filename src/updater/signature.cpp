/*
 * Checks an archive against its minisign signature with libsodium. verify_signature unwraps the
 * public key and the signature, each base64 of a text whose lines hold base64 again, and compares
 * their key ids. It then verifies the signature over the data and the global signature over that
 * signature and the trusted comment, and after that reads the version and target from the comment.
 * The first failure is returned; nullopt means that every step passed.
 */
#include "updater/signature.hpp"

#include <sodium.h>

#include <cstring>
#include <sstream>
#include <vector>

#include "lib/utf8_text.hpp"

namespace quillora_lib::updater {

namespace {

constexpr std::size_t kKeyIdBytes = 8;
// 2 + 8 + 32 = 42 bytes for the key; the signature below has 2 + 8 + 64 = 74.
constexpr std::size_t kKeyBytes = 2 + kKeyIdBytes + crypto_sign_PUBLICKEYBYTES;  // "Ed", id, key
constexpr std::size_t kSigBytes = 2 + kKeyIdBytes + crypto_sign_BYTES;           // "Ed"/"ED", id, signature
constexpr const char* kUntrusted = "untrusted comment:";
constexpr const char* kTrusted = "trusted comment: ";

Error bad(std::string why) { return error(ErrorKind::BadSignature, std::move(why)); }

std::optional<std::vector<unsigned char>> from_base64(const std::string& text) {
  // Four characters decode to at most three bytes; the extra 3 make up for the division rounding
  // down, so 6 characters get 6 bytes of room.
  std::vector<unsigned char> out(text.size() / 4 * 3 + 3);
  std::size_t len = 0;
  const char* end = nullptr;
  // Given an end pointer, the decoder stops at a foreign character without failing, so comparing
  // `end` is what refuses trailing text. No characters are set to be ignored, so a line break
  // inside the value is refused as well.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(len);
  return out;
}

// The decoded text of a base64 value, or why it is none.
Result<std::string> decode_text(const std::string& given) {
  auto bytes = from_base64(given);
  if (!bytes) return error(ErrorKind::BadBase64, "Invalid symbol or padding in base64 text");
  std::string text(bytes->begin(), bytes->end());
  if (!is_valid_utf8(text)) return error(ErrorKind::SignatureNotText, given);
  return text;
}

// Drops the '\r' of CRLF endings and all empty lines at the end, but keeps empty lines between
// others, which then count: "a\r\nb\n" gives "a" and "b".
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t nl = text.find('\n', start);
    std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// The value of the trusted comment's blank-separated field "<name>:<value>";
// nothing when the field is missing or given twice.
std::optional<std::string> field_of(const std::string& comment, const std::string& name) {
  std::istringstream fields(comment);
  std::optional<std::string> value;
  for (std::string field; fields >> field;)
    if (field.rfind(name + ":", 0) == 0) {
      if (value) return std::nullopt;
      value = field.substr(name.size() + 1);
    }
  return value;
}

}  // namespace

std::optional<Error> verify_signature(std::string_view data, const std::string& signature,
                                      const std::string& public_key, const std::string& expected_version,
                                      const std::string& expected_target) {
  auto key_text = decode_text(public_key);
  if (failed(key_text)) return std::get<Error>(key_text);
  auto key_lines = lines_of(std::get<std::string>(key_text));
  // Exactly two lines: the untrusted comment, then the key.
  if (key_lines.size() != 2 || key_lines[0].rfind(kUntrusted, 0) != 0)
    return bad("the public key is not a minisign public key");
  auto key = from_base64(key_lines[1]);
  if (!key || key->size() != kKeyBytes || (*key)[0] != 'E' || (*key)[1] != 'd')
    return bad("the public key is not a minisign Ed25519 key");

  auto sig_text = decode_text(signature);
  if (failed(sig_text)) return std::get<Error>(sig_text);
  auto sig_lines = lines_of(std::get<std::string>(sig_text));
  // Exactly four lines: untrusted comment, signature, trusted comment, global signature.
  if (sig_lines.size() != 4 || sig_lines[0].rfind(kUntrusted, 0) != 0 || sig_lines[2].rfind(kTrusted, 0) != 0)
    return bad("the signature is not a minisign signature");
  auto sig = from_base64(sig_lines[1]);
  auto global = from_base64(sig_lines[3]);
  // The global signature is the bare 64 bytes, without the algorithm letters and key id that
  // precede the first one.
  if (!sig || sig->size() != kSigBytes || !global || global->size() != crypto_sign_BYTES)
    return bad("the signature is not a minisign signature");
  const bool prehashed = (*sig)[0] == 'E' && (*sig)[1] == 'D';
  const bool legacy = (*sig)[0] == 'E' && (*sig)[1] == 'd';
  if (!prehashed && !legacy) return bad("the signature's algorithm is not one minisign defines");
  // Comparing ids first gives a wrong key its own message, apart from that of an archive that does
  // not match.
  if (std::memcmp(sig->data() + 2, key->data() + 2, kKeyIdBytes) != 0)
    return bad("the signature was made with another key (key ids differ)");

  const unsigned char* pk = key->data() + 2 + kKeyIdBytes;
  const unsigned char* raw_sig = sig->data() + 2 + kKeyIdBytes;
  int verified;
  if (prehashed) {
    unsigned char hash[crypto_generichash_BYTES_MAX];
    // In this form the signature covers the 64-byte BLAKE2b hash of the data, not the data; the
    // hash length must stay at the maximum or valid signatures stop verifying.
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr, 0);
    verified = crypto_sign_verify_detached(raw_sig, hash, sizeof hash, pk);
  } else {
    verified = crypto_sign_verify_detached(raw_sig, reinterpret_cast<const unsigned char*>(data.data()), data.size(), pk);
  }
  if (verified != 0) return bad("signature verification failed: the archive does not match its signature");

  const std::string comment = sig_lines[2].substr(std::strlen(kTrusted));
  // The global signature covers the 64 raw signature bytes followed by the comment without its
  // "trusted comment: " prefix, so the prefix is cut off first.
  std::vector<unsigned char> signed_comment(raw_sig, raw_sig + crypto_sign_BYTES);
  signed_comment.insert(signed_comment.end(), comment.begin(), comment.end());
  if (crypto_sign_verify_detached(global->data(), signed_comment.data(), signed_comment.size(), pk) != 0)
    return bad("signature verification failed: the trusted comment does not match its global signature");
  // Read only now that the global signature vouches for the comment. A missing or repeated field
  // comes back as nullopt, which equals no string, so it is refused like a wrong value.
  if (field_of(comment, "version") != expected_version)
    return bad("the signature's trusted comment does not name version " + expected_version);
  if (field_of(comment, "target") != expected_target)
    return bad("the signature's trusted comment does not name target " + expected_target);
  return std::nullopt;
}

}  // namespace quillora_lib::updater
