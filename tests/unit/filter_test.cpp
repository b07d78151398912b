#include "system/filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorelda {
namespace {

struct NameFilterCase {
  const char* filter;
  std::vector<std::string> expected;
};

class NameFiltersTest : public testing::TestWithParam<NameFilterCase> {};

TEST_P(NameFiltersTest, ReadsTheListLikeTheWindowsDialog) {
  const NameFilterCase& c = GetParam();
  EXPECT_EQ(NameFilters(c.filter), c.expected) << "filter: \"" << c.filter << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NameFiltersTest,
    testing::Values(
        NameFilterCase{"", {}},
        NameFilterCase{"|", {}},
        NameFilterCase{"Videos|*.avi|", {"Videos (*.avi)"}},
        // The last bar may be left out.
        NameFilterCase{"Videos|*.avi", {"Videos (*.avi)"}},
        NameFilterCase{"Videos|*.avi;*.flv|All files|*.*|",
                       {"Videos (*.avi *.flv)", "All files (*)"}},
        NameFilterCase{"Videos|*.avi; *.flv ;;*.mp4|", {"Videos (*.avi *.flv *.mp4)"}},
        NameFilterCase{"视频文件|*.flv|", {"视频文件 (*.flv)"}},
        // A description already naming its patterns keeps them in its text.
        NameFilterCase{"Videos (*.avi)|*.avi|", {"Videos (*.avi) (*.avi)"}},
        // A description without a pattern is dropped.
        NameFilterCase{"Videos|*.avi|All files|", {"Videos (*.avi)"}},
        NameFilterCase{"Videos", {}},
        // An empty text ends the list, as a double NUL does on Windows.
        NameFilterCase{"Videos|*.avi||All|*.*|", {"Videos (*.avi)"}},
        NameFilterCase{"|*.avi|All|*.*|", {}},
        NameFilterCase{"Videos||All|*.*|", {}},
        // Blanks only match nothing; the entry is left out.
        NameFilterCase{"Videos| ; |All|*.*|", {"All (*)"}}));

TEST(SplitFilterTest, KeepsDescriptionsAndPatternsApart) {
  std::vector<FilterEntry> entries = SplitFilter("Videos|*.avi;*.flv|Audio|*.mp3|");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].description, "Videos");
  EXPECT_EQ(entries[0].patterns, (std::vector<std::string>{"*.avi", "*.flv"}));
  EXPECT_EQ(entries[1].description, "Audio");
  EXPECT_EQ(entries[1].patterns, (std::vector<std::string>{"*.mp3"}));
}

}  // namespace
}  // namespace vorelda
