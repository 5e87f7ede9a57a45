#pragma once

#include <gtest/gtest.h>

// After every window test, once the deletions it posted have run, no top-level widget may be
// left, shown or hidden; a popup counts only when its owner is gone. A window that outlives its
// test would otherwise meet the next test's windows and change what that test sees.
class LeftOverWindows : public ::testing::EmptyTestEventListener {
 public:
  void OnTestEnd(const ::testing::TestInfo& test) override;
};
