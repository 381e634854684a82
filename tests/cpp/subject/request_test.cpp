// Picture requests and answer frames of background removal and the image tools.
#include <gtest/gtest.h>

#include "ai/ai.hpp"
#include "subject/subject.hpp"

using namespace quillora_lib;

namespace {

// Header values are given as text so that malformed ones can be sent. The fill byte has no
// meaning; these tests look only at the body's length.
CommandRequest picture(std::map<std::string, std::string> headers, std::size_t body_length) {
  CommandRequest r;
  r.name = "subject_find";
  r.raw = true;
  r.headers = std::move(headers);
  r.body.assign(body_length, 7);
  return r;
}

// The numbers are 64 bits wide so that a job just past 32 bits can be sent, and the body length is
// separate so that it can disagree with the size.
CommandRequest sized(std::uint64_t job, std::uint64_t width, std::uint64_t height, std::size_t body_length) {
  return picture({{"x-ql-job", std::to_string(job)}, {"x-ql-width", std::to_string(width)},
                  {"x-ql-height", std::to_string(height)}},
                 body_length);
}

// Gives the refusal's message, or an empty string when the request was accepted, so a table can
// list both outcomes as text. It also checks that a refusal has the kind Invalid.
template <typename T>
std::string refusal(const std::variant<T, CommandError>& result) {
  if (auto* e = std::get_if<CommandError>(&result)) {
    EXPECT_EQ(e->kind, CommandError::Kind::Invalid);
    return e->message;
  }
  return "";
}

}  // namespace

TEST(PictureRequest, ReadsPlainUnsignedDecimalHeaders) {
  struct Case {
    std::string value;
    // Empty when the header must be refused.
    std::optional<std::uint64_t> read;
  };
  // Blanks around the number and one leading plus are accepted; signs alone, units, inner blanks,
  // hex and fractions are not. The two long values are the largest 64-bit number and the one after
  // it, which must be refused instead of wrapping to 0.
  const std::vector<Case> cases = {
      {"42", 42},    {" 42 ", 42},       {"\t42", 42},    {"+42", 42},
      {"-42", {}},   {"42px", {}},        {"", {}},        {"   ", {}},
      {"+", {}},     {"-", {}},           {"4 2", {}},     {"0x10", {}},
      {"4.0", {}},   {"++4", {}},         {"18446744073709551615", 18446744073709551615ull},
      {"18446744073709551616", {}},       {"4\x7f", {}},   {"\xc3\xa9", {}},
  };
  for (const auto& c : cases) {
    auto n = subject::header_number(picture({{"x-ql-width", c.value}}, 0), "x-ql-width");
    if (c.read)
      EXPECT_EQ(std::get<std::uint64_t>(n), *c.read) << c.value;
    else
      EXPECT_EQ(refusal(n), "missing or bad x-ql-width header") << c.value;
  }
  // Header names are compared without regard to case.
  EXPECT_EQ(std::get<std::uint64_t>(subject::header_number(picture({{"x-ql-job", "9"}}, 0), "X-QL-Job")), 9u);
}

TEST(PictureRequest, SubjectFindChecksInItsOrder) {
  // All three headers are absent, and the job is the one named.
  EXPECT_EQ(refusal(subject::parse_request(picture({}, 0))), "missing or bad x-ql-job header");
  EXPECT_EQ(refusal(subject::parse_request(picture({{"x-ql-job", "1"}, {"x-ql-width", "1"}}, 4))),
            "missing or bad x-ql-height header");
  CommandRequest json = sized(1, 1, 1, 4);
  json.raw = false;
  EXPECT_EQ(refusal(subject::parse_request(json)), "expected raw picture bytes");

  // The job is one past the 32-bit range and the size is bad too, so this fixes that the job is
  // reported first.
  EXPECT_EQ(refusal(subject::parse_request(sized(4294967296ull, 0, 0, 0))), "bad job id");
  EXPECT_EQ(refusal(subject::parse_request(sized(1, 0, 0, 0))), "picture must be 1\u20133000 px a side");
  // The body length fits 3001 × 1, which leaves the side as the only reason to refuse.
  EXPECT_EQ(refusal(subject::parse_request(sized(1, 3001, 1, 3001 * 4))), "picture must be 1\u20133000 px a side");
  // 2 × 2 pixels need 16 bytes; this is one short.
  EXPECT_EQ(refusal(subject::parse_request(sized(1, 2, 2, 15))), "picture bytes do not match its size");

  auto max_job = subject::parse_request(sized(4294967295ull, 2, 1, 8));
  ASSERT_TRUE(std::holds_alternative<subject::PictureRequest>(max_job));
  const auto& ok = std::get<subject::PictureRequest>(max_job);
  EXPECT_EQ(ok.job, 4294967295u);
  EXPECT_EQ(ok.width, 2u);
  EXPECT_EQ(ok.pixels.size(), 8u);
  // The largest picture allowed: 3000 × 3000 × 4 = 36,000,000 bytes.
  EXPECT_TRUE(std::holds_alternative<subject::PictureRequest>(subject::parse_request(sized(1, 3000, 3000, 36000000))));
}

TEST(PictureRequest, ImageToolsCheckTheirSideFirstThenTheLength) {
  struct Case {
    std::uint64_t job, width, height, length;
    // `side` is the caller's own limit; `extra` is the number of bytes per pixel expected on top
    // of the four of the picture. With extra 1, a 4 × 4 picture needs 80 bytes and 64 are refused.
    std::uint32_t side, extra;
    std::string refusal;
  };
  // A caller's limit above 3000 does not lift the general one, as the 3001 case shows. In the last
  // case the byte count would not fit 64 bits, and it must still not pass as equal to the length
  // 0.
  const std::vector<Case> cases = {
      {1, 513, 1, 513 * 4, 512, 0, "picture must be at most 512 px a side"},
      // A side too large is refused for its size even with a bad job number.
      {4294967296ull, 513, 1, 513 * 4, 512, 0, "picture must be at most 512 px a side"},
      {1, 512, 512, 512 * 512 * 4, 512, 0, ""},
      {1, 4, 4, 4 * 4 * 4, 3000, 1, "picture bytes do not match its size"},
      {1, 4, 4, 4 * 4 * 5, 3000, 1, ""},
      {1, 0, 0, 0, 3000, 0, "picture must be 1\u20133000 px a side"},
      {4294967296ull, 1, 1, 4, 3000, 0, "bad job id"},
      {1, 3001, 1, 3001 * 4, 4294967295u, 0, "picture must be 1\u20133000 px a side"},
      {1, 4294967295ull, 4294967295ull, 0, 4294967295u, 0, "picture bytes do not match its size"},
  };
  for (const auto& c : cases) {
    auto result = ai::check_picture(c.job, c.width, c.height, c.length, c.side, c.extra);
    EXPECT_EQ(refusal(result), c.refusal) << c.width << " x " << c.height;
  }
  // 2 × 2 pixels of 4 + 1 bytes make 20, and the extra bytes stay in `pixels` with the rest.
  auto parsed = ai::parse_picture(sized(3, 2, 2, 20), 3000, 1);
  ASSERT_TRUE(std::holds_alternative<ai::PictureRequest>(parsed));
  EXPECT_EQ(std::get<ai::PictureRequest>(parsed).pixels.size(), 20u);
}

TEST(AnswerFrames, HaveTheirHeadersAndLengths) {
  subject::prep::SubjectMask mask{{200}, 1, 1, 0.25f, 1.0f};
  const auto qlm = subject::prep::encode_response(mask);
  ASSERT_EQ(qlm.size(), 21u);
  // Numbers are little-endian: two 32-bit sizes, then the two floats, where 0.25 is 0x3e800000 and
  // 1.0 is 0x3f800000. The mask byte follows at offset 20.
  const std::vector<std::uint8_t> qlm_head = {'Q', 'L', 'M', '1', 1, 0, 0, 0, 1, 0, 0, 0,
                                               0,   0,   0x80, 0x3e, 0, 0, 0x80, 0x3f, 200};
  EXPECT_EQ(qlm, qlm_head);

  const auto qli = ai::prep::encode(2, 3, 4, std::vector<std::uint8_t>(24, 9), 0.5f);
  // The 20 header bytes plus 2 × 3 × 4 = 24 bytes of data. The header ends with 0.5, which is
  // 0x3f000000.
  ASSERT_EQ(qli.size(), 44u);
  const std::vector<std::uint8_t> qli_head = {'Q', 'L', 'I', '1', 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0x3f};
  EXPECT_EQ(std::vector<std::uint8_t>(qli.begin(), qli.begin() + 20), qli_head);
  EXPECT_EQ(qli.back(), 9);
}
