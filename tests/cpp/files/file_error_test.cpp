/*
 * Checks how system error numbers become the few kinds a caller can tell apart, and the exact JSON
 * in which a failure is sent.
 */
#include "files/file_error.hpp"

#include <gtest/gtest.h>

#include <cerrno>

using namespace quillora_lib;
using namespace quillora_lib::files;

TEST(FileError, LinuxErrorNumbersClassify) {
  struct Case {
    int number;
    const char* kind;
  } cases[] = {
      {ENOSPC, "diskFull"},     {EDQUOT, "diskFull"},     {ENOENT, "locationGone"}, {ENOTDIR, "locationGone"},
      {ENODEV, "locationGone"}, {ENXIO, "locationGone"},  {EACCES, "noPermission"}, {EPERM, "noPermission"},
      {EROFS, "noPermission"},  {EXDEV, "other"},         {EIO, "other"},           {EEXIST, "other"},
      {0, "other"},
  };
  for (const auto& c : cases)
    EXPECT_STREQ(kind_word(classify(IoError::from_errno(c.number))), c.kind) << c.number;
}

TEST(FileError, SentAsKindThenMessageWithTheOsErrorNumber) {
  Json j = FileError::io(IoError::from_errno(ENOENT)).to_json();
  ASSERT_EQ(j.size(), 2u);
  EXPECT_EQ(j.begin().key(), "kind");
  // The raw string needs the delimiter J, since the message has a parenthesis followed by a quote,
  // which would end a plain one.
  EXPECT_EQ(j.dump(), R"J({"kind":"locationGone","message":"No such file or directory (os error 2)"})J");

  // Errors the program words itself have no system number, so they are of kind "other" and get no
  // suffix.
  for (const char* own : {"path has no file name", "atomic write queue unavailable"}) {
    Json e = FileError::io(IoError::own(own)).to_json();
    EXPECT_EQ(e["kind"], "other");
    EXPECT_EQ(e["message"], own);
  }
  Json policy = FileError::policy(FileErrorKindOrPolicy::LimitReached, "x").to_json();
  EXPECT_EQ(policy.dump(), R"({"kind":"limitReached","message":"x"})");
}
