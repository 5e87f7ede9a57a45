#pragma once

namespace velmaris::testing {

// The offscreen screen every window test runs on, in pixels (1280 x 1024 is 19200 x 15360 twips).
inline constexpr int kScreenWidth = 1280;
inline constexpr int kScreenHeight = 1024;

}  // namespace velmaris::testing
