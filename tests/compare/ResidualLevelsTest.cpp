// The residual's master level, taken from the pieces the comparison hands on: the same figure the
// master's samples give added one by one in frame order, also where that sum of doubles rounds.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "compare/ComparisonResult.h"
#include "compare/ResidualLevels.h"
#include "core/LittleEndian.h"
#include "support/WavWriter.h"

namespace velmaris::testing {
namespace {

constexpr std::size_t kBlockFrames = 1024;

// Past 2^53 a sum of doubles rounds at each step; a sum of whole pieces rounds elsewhere.
TEST(ResidualMasterLevel, IsTheSumOneByOneEvenPastWhereDoublesRound) {
  const SampleFormat format = MakeFormat(SampleType::Int, 16, 2);
  std::vector<std::uint8_t> master(4 * kBlockFrames);
  for (std::size_t i = 0; i < 2 * kBlockFrames; ++i) {
    const auto value = static_cast<std::uint16_t>(i % 3 == 0 ? 32767 - i % 7 : 0x8000 + i % 5);
    master[2 * i] = static_cast<std::uint8_t>(value);
    master[2 * i + 1] = static_cast<std::uint8_t>(value >> 8);
  }
  std::vector<std::uint8_t> copy = master;
  copy[0] ^= 1;
  // 2^53 / 2^30 squares per channel and more: about 8.4 million frames.
  constexpr std::size_t kBlocks = 9000;
  ResidualLevels residual;
  residual.Start(format, kBlocks * kBlockFrames, kBlocks * kBlockFrames);
  ComparedPiece piece(format);
  double sum[2] = {};
  for (std::size_t block = 0; block < kBlocks; ++block) {
    const bool differs = block == kBlocks / 2;
    const auto frame = static_cast<std::int64_t>(block * kBlockFrames);
    piece.SetCompared(master.data(), differs ? copy.data() : master.data(), kBlockFrames, differs, frame, frame);
    residual.Piece(piece);
    for (std::size_t i = 0; i < 2 * kBlockFrames; ++i) {
      const double value = le::S16(master.data() + 2 * i);
      sum[i % 2] += value * value;
    }
  }
  ComparisonResult comparison;
  comparison.firstNonZero = false;
  comparison.framesCompared = static_cast<std::int64_t>(kBlocks * kBlockFrames);
  residual.Finish(comparison, {});
  const ResidualFigures& figures = residual.Figures();
  ASSERT_FALSE(figures.exact);
  EXPECT_EQ(figures.channels[0].masterSumOfSquares, sum[0]);
  EXPECT_EQ(figures.channels[1].masterSumOfSquares, sum[1]);
  EXPECT_EQ(figures.all.masterSumOfSquares, sum[0] + sum[1]);
}

}  // namespace
}  // namespace velmaris::testing
