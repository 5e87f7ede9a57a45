#pragma once

// Discrete Fourier transforms of real data of one size, over FFTW3's real-to-complex plans.
// Plans are estimated, not measured, so that results never depend on timing; each size is
// planned once per process, under a lock, since FFTW's planner is not thread-safe.
//
// The correlation search and velmaris-cli's spectrum picture share it. It stands in the
// diagnosis's target, the one that links FFTW, which the window program never links.

#include <complex>
#include <cstddef>

namespace velmaris {

struct FftPlans;  // of one size, shared by every Fft of that size

class Fft {
 public:
  explicit Fft(std::size_t points);  // points >= 1
  ~Fft();
  Fft(const Fft&) = delete;
  Fft& operator=(const Fft&) = delete;

  std::size_t Points() const { return points_; }
  std::size_t Bins() const { return points_ / 2 + 1; }
  // Points() values: what Forward transforms, and what Inverse leaves.
  double* Samples() { return samples_; }
  // Bins() values: the spectrum from bin 0 to Points() / 2; the rest mirror these.
  std::complex<double>* Spectrum() { return spectrum_; }

  // Samples() to Spectrum(), without scaling.
  void Forward();
  // Spectrum() back to Samples(), scaled by 1 / Points() so that it undoes Forward. The spectrum
  // is overwritten on the way.
  void Inverse();

 private:
  std::size_t points_;
  double* samples_;
  std::complex<double>* spectrum_;
  const FftPlans* plans_;
};

}  // namespace velmaris
