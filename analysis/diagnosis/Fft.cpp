#include "diagnosis/Fft.h"

#include <fftw3.h>

#include <climits>
#include <map>
#include <mutex>
#include <new>
#include <stdexcept>

namespace velmaris {

struct FftPlans {
  fftw_plan forward = nullptr;
  fftw_plan inverse = nullptr;
};

namespace {

// Every size's plans, made on first use and kept for the process. Executing a plan on other
// arrays of the same alignment (fftw_malloc's) is thread-safe; only making one is not.
class PlanTable {
 public:
  ~PlanTable() {
    for (auto& [points, plans] : plans_) {
      fftw_destroy_plan(plans.forward);
      fftw_destroy_plan(plans.inverse);
    }
  }

  const FftPlans& For(std::size_t points, double* samples, fftw_complex* spectrum) {
    const std::lock_guard<std::mutex> lock(mutex_);
    auto found = plans_.find(points);
    if (found != plans_.end()) return found->second;
    // Estimated plans leave the arrays as they are.
    const auto n = static_cast<int>(points);
    FftPlans made{fftw_plan_dft_r2c_1d(n, samples, spectrum, FFTW_ESTIMATE),
                  fftw_plan_dft_c2r_1d(n, spectrum, samples, FFTW_ESTIMATE)};
    if (!made.forward || !made.inverse) throw std::runtime_error("FFTW made no plan");
    return plans_.emplace(points, made).first->second;
  }

 private:
  std::mutex mutex_;
  std::map<std::size_t, FftPlans> plans_;
};

PlanTable& Table() {
  static PlanTable table;
  return table;
}

fftw_complex* AsFftw(std::complex<double>* values) {
  // FFTW documents its complex type as laid out as std::complex<double>.
  return reinterpret_cast<fftw_complex*>(values);
}

}  // namespace

Fft::Fft(std::size_t points) : points_(points) {
  if (points == 0 || points > INT_MAX) throw std::invalid_argument("Fft: points out of range");
  samples_ = fftw_alloc_real(points);
  spectrum_ = reinterpret_cast<std::complex<double>*>(fftw_alloc_complex(Bins()));
  if (!samples_ || !spectrum_) {
    fftw_free(samples_);
    fftw_free(spectrum_);
    throw std::bad_alloc();
  }
  plans_ = &Table().For(points, samples_, AsFftw(spectrum_));
}

Fft::~Fft() {
  fftw_free(samples_);
  fftw_free(spectrum_);
}

void Fft::Forward() { fftw_execute_dft_r2c(plans_->forward, samples_, AsFftw(spectrum_)); }

void Fft::Inverse() {
  fftw_execute_dft_c2r(plans_->inverse, AsFftw(spectrum_), samples_);
  const double scale = 1.0 / static_cast<double>(points_);
  for (std::size_t i = 0; i < points_; ++i) samples_[i] *= scale;
}

}  // namespace velmaris
