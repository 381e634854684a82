#pragma once
// Picture requests: a raw body of RGBA pixels with the job number, width and
// height in the headers "x-ql-job", "x-ql-width" and "x-ql-height". Every
// refusal is kind "invalid" and is answered before any state is touched.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "lib/command.hpp"
#include "lib/command_error.hpp"

namespace quillora_lib::subject {

inline constexpr std::uint32_t kLargestSide = 3000;

struct PictureRequest {
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t job = 0;
};

struct CheckedPicture {
  std::uint32_t job = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// A plain unsigned decimal header ("missing or bad {} header" otherwise).
std::variant<std::uint64_t, CommandError> header_number(const CommandRequest& request, const std::string& name);

// Job, then sides of 1 to 3000, then width × height × 4 bytes.
std::variant<CheckedPicture, CommandError> check_request(std::uint64_t job, std::uint64_t width, std::uint64_t height,
                                                         std::uint64_t body_length);

// Reads the three headers and checks them against the body; `check` is the
// command's own size rule.
using PictureCheck = std::variant<CheckedPicture, CommandError> (*)(std::uint64_t job, std::uint64_t width,
                                                                    std::uint64_t height, std::uint64_t body_length,
                                                                    std::uint32_t largest_side, std::uint32_t extra);
std::variant<PictureRequest, CommandError> read_picture(const CommandRequest& request, PictureCheck check,
                                                        std::uint32_t largest_side, std::uint32_t extra);

// The reader of `subject_find`.
std::variant<PictureRequest, CommandError> parse_request(const CommandRequest& request);

}  // namespace quillora_lib::subject
