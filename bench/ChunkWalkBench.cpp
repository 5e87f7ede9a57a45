// Times the chunk reading on files of a million tiny chunks, where a walk whose work per chunk
// is not bounded would show at once.
//
//   velmaris_chunk_bench [--chunks N] [--runs R] [--dir FOLDER]

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchFiles.h"
#include "input/FileLayer.h"
#include "input/riff/ChunkLayout.h"
#include "support/ByteLiteral.h"

namespace velmaris::bench {
namespace {

using namespace velmaris::testing::bytes;

// RIFF, fmt, then `chunks` chunks made by `filler`, then a small data chunk.
Bytes File(std::size_t chunks, void (*filler)(Bytes&, std::size_t)) {
  Bytes out = T("RIFF") + U32(0xFFFFFFFF) + T("WAVE") +
              Chunk("fmt ", Cat({U16(1), U16(2), U32(44100), U32(44100 * 4), U16(4), U16(16)}));
  for (std::size_t i = 0; i < chunks; ++i) filler(out, i);
  return out + Chunk("data", Fill(8, 1));
}

void Append(Bytes& out, const Bytes& piece) { out.insert(out.end(), piece.begin(), piece.end()); }

void Empty(Bytes& out, std::size_t) { Append(out, Chunk("JUNK", {})); }

// Every other chunk odd and without its pad byte, followed by an empty one: the walk finds each
// header after the odd chunk a byte early and steps back.
void PadMissing(Bytes& out, std::size_t i) {
  Append(out, i % 2 == 0 ? T("note") + U32(1) + T("x") : Chunk("JUNK", {}));
}

double MedianSeconds(const std::string& path, std::uint64_t length, int runs, std::size_t* listed) {
  std::vector<double> seconds;
  for (int run = 0; run < runs; ++run) {
    WavFile file;
    if (!file.Open(path, nullptr)) std::exit(1);
    const auto start = std::chrono::steady_clock::now();
    const DataLayout layout = ReadChunkLayout(file, length);
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    *listed = layout.chunks.size() + static_cast<std::size_t>(layout.chunksNotListed);
  }
  std::sort(seconds.begin(), seconds.end());
  return seconds[seconds.size() / 2];
}

}  // namespace
}  // namespace velmaris::bench

int main(int argc, char** argv) {
  using namespace velmaris::bench;
  std::size_t chunks = 1000000;
  int runs = 5;
  std::filesystem::path dir = std::filesystem::temp_directory_path();
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--chunks") == 0) chunks = std::strtoul(argv[i + 1], nullptr, 10);
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--dir") == 0) dir = argv[i + 1];
  }
  ScratchFolder folder(dir);
  struct Case {
    const char* name;
    void (*filler)(Bytes&, std::size_t);
  } const cases[] = {{"empty chunks", Empty}, {"odd chunks without pad byte", PadMissing}};
  std::printf("| File | Bytes | Chunks walked | Seconds (median of %d) |\n|---|---|---|---|\n", runs);
  for (const Case& c : cases) {
    const Bytes bytes = File(chunks, c.filler);
    const std::string path = folder.File("chunks.wav");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::size_t walked = 0;
    const double seconds = MedianSeconds(path, bytes.size(), runs, &walked);
    std::printf("| %zu %s | %zu | %zu | %.3f |\n", chunks, c.name, bytes.size(), walked, seconds);
  }
  return 0;
}
