/*
 * Checks that raising RLIMIT_NOFILE lifts the soft limit to the hard limit and leaves the hard
 * limit alone. It also checks that a second call changes nothing. The test starts from a soft
 * limit of 1024 and restores the original limits at the end.
 */
#include "kv/core/open_file_limit.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

namespace kv {
namespace {

TEST(OpenFileLimit, RaisesTheSoftLimitToTheHardOneAndNeverLowersIt) {
  rlimit original{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
  // With a finite hard limit at or below 1024, there is nothing above the usual soft limit to
  // raise to.
  if (original.rlim_max != RLIM_INFINITY && original.rlim_max <= 1024) GTEST_SKIP() << "hard limit too low to raise";
  // A desktop session's usual soft limit.
  const rlimit usual{1024, original.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &usual), 0);
  EXPECT_EQ(OpenFileLimit::soft(), 1024u);

  const std::size_t raised = OpenFileLimit::raiseToHardLimit();
  rlimit now{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &now), 0);
  EXPECT_GT(raised, 1024u);
  EXPECT_EQ(raised, OpenFileLimit::soft());
  EXPECT_EQ(now.rlim_max, original.rlim_max) << "the hard limit stays";
  // With an unlimited hard limit, the exact soft value is not pinned down here, only that it rose
  // above 1024.
  if (original.rlim_max != RLIM_INFINITY) {
    EXPECT_EQ(now.rlim_cur, original.rlim_max);
  }
  EXPECT_EQ(OpenFileLimit::raiseToHardLimit(), raised) << "a second call changes nothing";
  ::setrlimit(RLIMIT_NOFILE, &original);
}

}  // namespace
}  // namespace kv
