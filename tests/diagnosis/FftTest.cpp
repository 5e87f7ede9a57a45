#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <thread>
#include <vector>

#include "diagnosis/Fft.h"

namespace velmaris {
namespace {

// A fixed signal with no symmetry that would hide a wrong sign or a swapped bin.
std::vector<double> Signal(std::size_t points) {
  std::vector<double> values(points);
  for (std::size_t i = 0; i < points; ++i) {
    values[i] = std::sin(0.37 * static_cast<double>(i * i) + 1.1) + 0.25 * static_cast<double>(i % 7) - 0.5;
  }
  return values;
}

// Bin k of the discrete Fourier transform, summed directly: sum of x[n] e^(-2 pi i k n / N).
std::complex<double> DirectBin(const std::vector<double>& x, std::size_t k) {
  std::complex<double> sum = 0;
  const auto points = static_cast<double>(x.size());
  for (std::size_t n = 0; n < x.size(); ++n) {
    const double angle = -2 * std::numbers::pi * static_cast<double>(k * n % x.size()) / points;
    sum += x[n] * std::complex<double>(std::cos(angle), std::sin(angle));
  }
  return sum;
}

class FftSizes : public ::testing::TestWithParam<std::size_t> {};

TEST_P(FftSizes, ForwardMatchesTheDirectSumInEveryBin) {
  const std::size_t points = GetParam();
  const std::vector<double> x = Signal(points);
  Fft fft(points);
  ASSERT_EQ(fft.Bins(), points / 2 + 1);
  std::copy(x.begin(), x.end(), fft.Samples());
  fft.Forward();
  for (std::size_t k = 0; k < fft.Bins(); ++k) {
    const std::complex<double> want = DirectBin(x, k);
    EXPECT_NEAR(fft.Spectrum()[k].real(), want.real(), 1e-9 * static_cast<double>(points)) << "bin " << k;
    EXPECT_NEAR(fft.Spectrum()[k].imag(), want.imag(), 1e-9 * static_cast<double>(points)) << "bin " << k;
  }
}

TEST_P(FftSizes, InverseUndoesForward) {
  const std::size_t points = GetParam();
  const std::vector<double> x = Signal(points);
  Fft fft(points);
  std::copy(x.begin(), x.end(), fft.Samples());
  fft.Forward();
  fft.Inverse();
  for (std::size_t i = 0; i < points; ++i) EXPECT_NEAR(fft.Samples()[i], x[i], 1e-12) << "sample " << i;
}

// Powers of two as the search uses them, and odd and composite sizes.
INSTANTIATE_TEST_SUITE_P(Sizes, FftSizes,
                         ::testing::Values(1, 2, 3, 4, 5, 7, 8, 12, 15, 16, 31, 64, 100, 243, 256));

// Two transforms of one size share their plans, and neither disturbs the other's buffers.
TEST(Fft, TwoOfOneSizeKeepTheirOwnData) {
  Fft a(16), b(16);
  const std::vector<double> x = Signal(16);
  std::copy(x.begin(), x.end(), a.Samples());
  std::fill_n(b.Samples(), 16, 1.0);
  a.Forward();
  b.Forward();
  EXPECT_NEAR(b.Spectrum()[0].real(), 16, 1e-12);
  EXPECT_NEAR(std::abs(b.Spectrum()[3]), 0, 1e-12);
  EXPECT_NEAR(a.Spectrum()[3].real(), DirectBin(x, 3).real(), 1e-9);
}

// Workers make transforms of new sizes at once, as folder mode's do: each gets a working plan.
TEST(Fft, PlansMadeOnSeveralThreadsAtOnceAllWork) {
  constexpr std::size_t kThreads = 8;
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &wrong] {
      for (std::size_t points = 40 + t; points < 200; points += kThreads) {
        const std::vector<double> x = Signal(points);
        Fft fft(points);
        std::copy(x.begin(), x.end(), fft.Samples());
        fft.Forward();
        if (std::abs(fft.Spectrum()[1] - DirectBin(x, 1)) > 1e-8) ++wrong[t];
        fft.Inverse();
        if (std::fabs(fft.Samples()[points - 1] - x[points - 1]) > 1e-12) ++wrong[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace velmaris
