#pragma once
// Release dates: RFC 3339 date-times with an offset, read and written back.
#include <optional>
#include <string>

namespace quillora_lib::updater {

struct DateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  long nanosecond = 0;
  int offset_minutes = 0;  // east of UTC
};

// "2026-01-02T03:04:05Z", "2026-01-02t03:04:05.25+01:00", …; the reason in
// `why` when the text is not one.
std::optional<DateTime> parse_rfc3339(const std::string& text, std::string* why);

// The RFC 3339 form ("Z" for a zero offset, fractions without trailing
// zeros); nothing when the value cannot be written so.
std::optional<std::string> format_rfc3339(const DateTime& t);

}  // namespace quillora_lib::updater
