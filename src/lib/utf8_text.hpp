#pragma once
// The one check and the one sanitiser of UTF-8 text: whatever travels to the
// page as a JSON string (paths, lines, web answers) passes through here.
#include <string>
#include <string_view>

namespace quillora_lib {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// Each ill-formed sequence becomes U+FFFD, one per maximal ill-formed subpart
// (as the Unicode standard recommends): "a\xE2\x82" gives "a" and one mark.
std::string to_text_lossy(std::string_view bytes);

// The code points of the text; each ill-formed subpart becomes U+FFFD, as in
// to_text_lossy.
std::u32string code_points(std::string_view bytes);

}  // namespace quillora_lib
