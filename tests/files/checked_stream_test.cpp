// The checked stream: every failure of a write, a flush or the close is reported and
// kept, and what was written arrives byte for byte.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "files/checked_stream.h"
#include "tests/files/temp_dir.h"

namespace zan {
namespace {

TEST(CheckedStream, WritesArriveAsWritten) {
  testing_files::TempDir tmp;
  const std::string p = tmp.path("report");
  CheckedStream s;
  ASSERT_TRUE(s.open(p, "wb"));
  EXPECT_TRUE(s.write("a\r\n"));
  EXPECT_TRUE(s.print("%5.2f|%s\r\n", 3.14159, "\xE0"));
  EXPECT_TRUE(s.flush());
  EXPECT_TRUE(s.close());
  ASSERT_TRUE(s.open(p, "ab"));
  EXPECT_TRUE(s.write(std::string("\0z", 2)));
  EXPECT_TRUE(s.close());
  EXPECT_EQ(testing_files::read_bytes(p), std::string("a\r\n 3.14|\xE0\r\n\0z", 14));
}

TEST(CheckedStream, AFullDeviceFailsTheFlushAndEveryCallAfterIt) {
  CheckedStream s;
  ASSERT_TRUE(s.open("/dev/full", "wb"));
  EXPECT_TRUE(s.write("row\r\n"));  // still in the buffer
  EXPECT_FALSE(s.flush());
  EXPECT_EQ(s.error(), ENOSPC);
  EXPECT_FALSE(s.ok());
  EXPECT_FALSE(s.write("more"));
  EXPECT_FALSE(s.print("%d", 1));
  EXPECT_FALSE(s.close());
  EXPECT_EQ(s.error(), ENOSPC);  // the first failure is the one kept
}

TEST(CheckedStream, AFailureFoundOnlyAtTheCloseIsReported) {
  CheckedStream s;
  ASSERT_TRUE(s.open("/dev/full", "wb"));
  EXPECT_TRUE(s.write(std::string(100, 'x')));
  EXPECT_FALSE(s.close());
  EXPECT_EQ(s.error(), ENOSPC);
}

TEST(CheckedStream, AStreamThatCannotBeOpenedWritesNothing) {
  testing_files::TempDir tmp;
  CheckedStream s;
  EXPECT_FALSE(s.open(tmp.path("no/such/folder/logout"), "ab"));
  EXPECT_FALSE(s.is_open());
  EXPECT_FALSE(s.write("x"));
  EXPECT_FALSE(s.close());
}

}  // namespace
}  // namespace zan
