#include "Query.h"

#include <gtest/gtest.h>

namespace Installer {
TEST(Query, Placeholder) { EXPECT_TRUE(ParseQuery("SELECT Feature FROM Feature")); }
}
