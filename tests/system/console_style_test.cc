/*
 * Checks on the pending text, without a flush, that WriteStyle adds the escape sequence when its
 * second argument is false and adds nothing when it is true.
 */
#include "system/console_style.h"

#include <gtest/gtest.h>

namespace kalvo::system {
namespace {

TEST(WriteStyle, WritesTheSequenceWithColour) {
  ConsoleOut out;
  Write(out, "a");
  WriteStyle(out, false, kHighlight);
  Write(out, "b");
  EXPECT_EQ("a\x1b[5;33;44mb", out.Pending);
}

TEST(WriteStyle, NoColorLeavesEveryTextAndDropsOnlyTheSequence) {
  ConsoleOut out;
  Write(out, "a");
  WriteStyle(out, true, kHighlight);
  Write(out, "b");
  EXPECT_EQ("ab", out.Pending);
}

}  // namespace
}  // namespace kalvo::system
