/*
 * Parses RFC 3339 date-times into DateTime fields and writes them back as text. The parser moves a
 * cursor through the text from left to right and checks each field's range as soon as it is read,
 * so the first fault found decides the reason given. The offset is kept beside the fields and not
 * applied to them, so a value is written back in the zone it was read in.
 */
#include "updater/date_time.hpp"

#include <cstdio>

namespace quillora_lib::updater {

namespace {

// Century years count only when 400 divides them: 2000 is a leap year, 1900 is not.
bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, since it indexes the table; the parser checks the month before it asks for
// the day's limit.
int days_in(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : days[m - 1];
}

// A cursor over the text. A failed digits or literal leaves the position unchanged, so the parser
// can try another form, as it does with Z before a signed offset.
class Reader {
 public:
  explicit Reader(const std::string& s) : s_(s) {}
  bool digits(std::size_t n, int& out) {
    if (pos_ + n > s_.size()) return false;
    int v = 0;
    for (std::size_t i = 0; i < n; ++i) {
      char c = s_[pos_ + i];
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    pos_ += n;
    out = v;
    return true;
  }
  bool literal(const char* any_of) {
    if (pos_ >= s_.size()) return false;
    for (const char* c = any_of; *c; ++c)
      if (s_[pos_] == *c) {
        ++pos_;
        return true;
      }
    return false;
  }
  char peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }
  bool done() const { return pos_ == s_.size(); }
  std::size_t pos() const { return pos_; }
  void skip() { ++pos_; }

 private:
  const std::string& s_;
  std::size_t pos_ = 0;
};

}  // namespace

std::optional<DateTime> parse_rfc3339(const std::string& text, std::string* why) {
  auto fail = [why](const std::string& reason) -> std::optional<DateTime> {
    if (why) *why = reason;
    return std::nullopt;
  };
  auto component = [&fail](const char* name) { return fail(std::string("the '") + name + "' component could not be parsed"); };
  Reader r(text);
  DateTime t;
  if (!r.digits(4, t.year)) return component("year");
  if (!r.literal("-")) return fail("a character literal was not valid");
  if (!r.digits(2, t.month)) return component("month");
  if (t.month < 1 || t.month > 12) return fail("the 'month' component is out of range");
  if (!r.literal("-")) return fail("a character literal was not valid");
  if (!r.digits(2, t.day)) return component("day");
  if (t.day < 1 || t.day > days_in(t.year, t.month)) return fail("the 'day' component is out of range");
  // A bare date such as 2026-01-02 is reported as lacking its hour, not as having a wrong
  // separator.
  if (r.done()) return fail("the 'hour' component could not be parsed");
  if (!r.literal("Tt")) return fail("a character literal was not valid");
  if (!r.digits(2, t.hour)) return component("hour");
  if (t.hour > 23) return fail("the 'hour' component is out of range");
  if (!r.literal(":")) return fail("a character literal was not valid");
  if (!r.digits(2, t.minute)) return component("minute");
  if (t.minute > 59) return fail("the 'minute' component is out of range");
  if (!r.literal(":")) return fail("a character literal was not valid");
  if (!r.digits(2, t.second)) return component("second");
  if (t.second > 59) return fail("the 'second' component is out of range");
  if (r.peek() == '.') {
    r.skip();
    int digits = 0;
    long nanos = 0;
    while (r.peek() >= '0' && r.peek() <= '9') {
      // Digits past the ninth are consumed but dropped, so the fraction is cut off, not rounded,
      // and nanos stays below 1000000000.
      if (digits < 9) nanos = nanos * 10 + (r.peek() - '0');
      ++digits;
      r.skip();
    }
    if (digits == 0) return component("subsecond");
    // Scales a short fraction up to nanoseconds: .25 leaves 25 after two digits, and seven more
    // factors of ten make 250000000.
    for (int i = digits; i < 9; ++i) nanos *= 10;
    t.nanosecond = nanos;
  }
  if (r.literal("Zz")) {
    t.offset_minutes = 0;
  } else {
    char sign = r.peek();
    if (sign != '+' && sign != '-') return component("offset hour");
    r.skip();
    int oh = 0, om = 0;
    if (!r.digits(2, oh) || oh > 23) return component("offset hour");
    if (!r.literal(":")) return fail("a character literal was not valid");
    if (!r.digits(2, om) || om > 59) return component("offset minute");
    // The sign covers hours and minutes together: -05:30 gives -(5 * 60 + 30) = -330.
    t.offset_minutes = (sign == '-' ? -1 : 1) * (oh * 60 + om);
  }
  if (!r.done()) return fail("unexpected trailing characters; the end of input was expected");
  return t;
}

std::optional<std::string> format_rfc3339(const DateTime& t) {
  if (t.year < 0 || t.year > 9999 || t.offset_minutes <= -24 * 60 || t.offset_minutes >= 24 * 60) return std::nullopt;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  std::string out = buf;
  // A zero fraction is left out whole. A nonzero one has a digit other than 0 for the trimming to
  // stop at: .250000000 becomes .25.
  if (t.nanosecond > 0) {
    std::snprintf(buf, sizeof buf, ".%09ld", t.nanosecond);
    std::string frac = buf;
    while (frac.back() == '0') frac.pop_back();
    out += frac;
  }
  if (t.offset_minutes == 0) {
    out += "Z";
  } else {
    int m = t.offset_minutes < 0 ? -t.offset_minutes : t.offset_minutes;
    std::snprintf(buf, sizeof buf, "%c%02d:%02d", t.offset_minutes < 0 ? '-' : '+', m / 60, m % 60);
    out += buf;
  }
  return out;
}

}  // namespace quillora_lib::updater
