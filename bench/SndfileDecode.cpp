// The yardstick of the ALAC benchmark: libsndfile's decode of a file alone, its samples read as
// velmaris-cli reads them (sf_readf_int in batches) and folded into a sum that is printed.

#include <sndfile.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: velmaris_sndfile_decode FILE\n");
    return 2;
  }
  SF_INFO info{};
  SNDFILE* file = sf_open(argv[1], SFM_READ, &info);
  if (!file) {
    std::fprintf(stderr, "%s: %s\n", argv[1], sf_strerror(nullptr));
    return 1;
  }
  constexpr sf_count_t kFrames = 1 << 16;
  std::vector<int> samples(static_cast<std::size_t>(kFrames * info.channels));
  unsigned sum = 0;
  for (sf_count_t got; (got = sf_readf_int(file, samples.data(), kFrames)) > 0;) {
    for (sf_count_t i = 0; i < got * info.channels; ++i)
      sum += static_cast<unsigned>(samples[static_cast<std::size_t>(i)]);
  }
  sf_close(file);
  std::printf("%u\n", sum);
  return 0;
}
