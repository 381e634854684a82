/*
 * Turns a raw command request into a picture with known dimensions, or into an error of kind
 * "invalid". The headers are parsed as 64-bit numbers, checked against the limits and the body
 * length, and only then narrowed to 32 bits. The size rule is passed in as a function, so the
 * reading of headers can serve commands with other limits.
 */
#include "subject/request.hpp"

#include <cctype>
#include <string_view>

#include "lib/path_text.hpp"
#include "lib/percent_text.hpp"
#include "lib/utf8_text.hpp"

namespace quillora_lib::subject {

namespace {

CommandError invalid(const std::string& text) { return {CommandError::Kind::Invalid, text}; }

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// Looks the header up in lower case. Blanks around the number and one leading plus are allowed: "
// +7 " is 7, while "+", "++7", "-7" and "+ 7" are refused.
std::variant<std::uint64_t, CommandError> header_number(const CommandRequest& request, const std::string& name) {
  const CommandError bad = invalid("missing or bad " + name + " header");
  auto value = request.header(ascii_lower(name));
  if (!value || !is_header_text(*value)) return bad;
  std::string_view text = *value;
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return bad;
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return bad;
    std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so n can't wrap: 18446744073709551615 still passes, and one more
    // is refused at its last digit.
    if (n > (UINT64_MAX - digit) / 10) return bad;
    n = n * 10 + digit;
  }
  return n;
}

std::variant<CheckedPicture, CommandError> check_request(std::uint64_t job, std::uint64_t width, std::uint64_t height,
                                                         std::uint64_t body_length) {
  if (job > UINT32_MAX) return invalid("bad job id");
  if (width < 1 || width > kLargestSide || height < 1 || height > kLargestSide)
    return invalid("picture must be 1\u20133000 px a side");
  // The sides are checked first, so the product is at most 36000000 and can't overflow.
  if (body_length != width * height * 4) return invalid("picture bytes do not match its size");
  return CheckedPicture{static_cast<std::uint32_t>(job), static_cast<std::uint32_t>(width),
                        static_cast<std::uint32_t>(height)};
}

std::variant<PictureRequest, CommandError> read_picture(const CommandRequest& request, PictureCheck check,
                                                        std::uint32_t largest_side, std::uint32_t extra) {
  if (!request.raw) return invalid("expected raw picture bytes");
  std::uint64_t numbers[3];
  const char* names[3] = {"x-ql-job", "x-ql-width", "x-ql-height"};
  // Read in the order that `check` expects; the first bad header decides the error.
  for (int i = 0; i < 3; ++i) {
    auto n = header_number(request, names[i]);
    if (auto* e = std::get_if<CommandError>(&n)) return *e;
    numbers[i] = std::get<std::uint64_t>(n);
  }
  auto checked = check(numbers[0], numbers[1], numbers[2], request.body.size(), largest_side, extra);
  if (auto* e = std::get_if<CommandError>(&checked)) return *e;
  const auto& c = std::get<CheckedPicture>(checked);
  // The request is const, so the pixels are copied and the job owns its own.
  return PictureRequest{request.body, c.width, c.height, c.job};
}

std::variant<PictureRequest, CommandError> parse_request(const CommandRequest& request) {
  // A lambda without captures converts to the plain function pointer that PictureCheck is. The two
  // ignored values are the side limit and the extra, as check_request has its limit built in.
  return read_picture(
      request,
      [](std::uint64_t job, std::uint64_t width, std::uint64_t height, std::uint64_t length, std::uint32_t,
         std::uint32_t) { return check_request(job, width, height, length); },
      kLargestSide, 0);
}

}  // namespace quillora_lib::subject
