/*
 * Checks, repairs and decodes UTF-8 with one scanner, sequence_at, whose signed result drives the
 * three public functions: a positive length is a good sequence to take, a negative one an
 * ill-formed part to refuse or replace. As the length is never 0, each loop moves forward and
 * ends.
 */
#include "lib/utf8_text.hpp"

namespace quillora_lib {

namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed sequence at s[i], or, negated, the length of
// the maximal ill-formed subpart there (at least 1).
long sequence_at(std::string_view s, std::size_t i) {
  auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) return 1;
  int more;
  // Only the first continuation byte has a narrower range: after E0 and F0 the raised lower bound
  // shuts out overlong forms, after ED the lowered upper bound shuts out surrogates, and after F4
  // it shuts out values past U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    more = 1;
  } else if (b >= 0xE0 && b <= 0xEF) {
    more = 2;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    more = 3;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return -1;
  }
  for (int k = 1; k <= more; ++k) {
    // A sequence cut off by the end counts the bytes that fitted so far: "\xE2\x82" fails at k = 2
    // and gives -2, so both bytes share one mark.
    if (i + k >= s.size()) return -k;
    auto c = static_cast<unsigned char>(s[i + k]);
    if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return -k;
  }
  return more + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    long n = sequence_at(bytes, i);
    if (n < 0) return false;
    i += static_cast<std::size_t>(n);
  }
  return true;
}

std::string to_text_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    long n = sequence_at(bytes, i);
    if (n > 0) {
      out.append(bytes.substr(i, static_cast<std::size_t>(n)));
      i += static_cast<std::size_t>(n);
    } else {
      out += kReplacement;
      i += static_cast<std::size_t>(-n);
    }
  }
  return out;
}

std::u32string code_points(std::string_view bytes) {
  std::u32string out;
  for (std::size_t i = 0; i < bytes.size();) {
    long n = sequence_at(bytes, i);
    if (n < 0) {
      out.push_back(U'\uFFFD');
      i += static_cast<std::size_t>(-n);
      continue;
    }
    auto lead = static_cast<unsigned char>(bytes[i]);
    // The mask strips the length bits of the lead byte, then each further byte adds six bits: E2
    // 82 AC goes from 0x2 to 0x82 to 0x20AC.
    char32_t cp = n == 1 ? lead : n == 2 ? (lead & 0x1F) : n == 3 ? (lead & 0x0F) : (lead & 0x07);
    for (long k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
    out.push_back(cp);
    i += static_cast<std::size_t>(n);
  }
  return out;
}

}  // namespace quillora_lib
