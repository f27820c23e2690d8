#include "platform/json_buffer.h"

#include <gtest/gtest.h>
#include <rapidjson/writer.h>

#include <new>

#include "support/sanitizers.h"

// Memory running out while the buffer grows is a bad_alloc the run can
// report, not a write through a null pointer; what was written stays.
TEST(JsonBuffer, GrowingPastTheMemoryThrowsAndKeepsTheText) {
  if (TFILE_SANITIZER_RESERVES_ADDRESS_SPACE)
    GTEST_SKIP() << "the sanitizer's allocator stops the process on such a request";
  JsonBuffer buffer;
  JsonWriterOf<rapidjson::Writer> writer(buffer);
  writer.StartArray();
  writer.String("kept");
  EXPECT_THROW(buffer.Reserve(size_t{1} << 46), std::bad_alloc);
  writer.EndArray();
  EXPECT_STREQ(buffer.GetString(), "[\"kept\"]");
}
