// The page's resource table, shared by every area that hands the page an id.
#include "lib/resource_table.hpp"

#include <gtest/gtest.h>

using namespace quillora_lib;

namespace {

struct FileLike {};
struct UpdateLike {};

// A resource whose closing asks the table again, as a closing watch or
// download may: closing must not happen under the table's lock.
struct Reentrant {
  ResourceTable* table = nullptr;
  ~Reentrant() {
    if (table) table->size();
  }
};

}  // namespace

TEST(ResourceTable, OneIdSpaceWhereKindsDoNotMix) {
  ResourceTable table;
  ResourceId file = table.add(std::make_shared<FileLike>());
  ResourceId update = table.add(std::make_shared<UpdateLike>());
  EXPECT_NE(file, update);
  EXPECT_TRUE(table.get<FileLike>(file));
  EXPECT_FALSE(table.get<UpdateLike>(file));
  EXPECT_FALSE(table.take<FileLike>(update));
  EXPECT_EQ(table.size(), 2u);
  EXPECT_TRUE(table.take<UpdateLike>(update));
  EXPECT_FALSE(table.close(update));
  EXPECT_TRUE(table.close(file));
  // Ids are never handed out again, so a stale id never names a newer resource.
  EXPECT_GT(table.add(std::make_shared<FileLike>()), update);
}

TEST(ResourceTable, ClosingRunsOutsideTheLock) {
  ResourceTable table;
  auto one = std::make_shared<Reentrant>();
  one->table = &table;
  ResourceId rid = table.add(std::move(one));
  EXPECT_TRUE(table.close(rid));
  for (int i = 0; i < 3; ++i) {
    auto r = std::make_shared<Reentrant>();
    r->table = &table;
    table.add(std::move(r));
  }
  table.close_all();
  EXPECT_EQ(table.size(), 0u);
}
