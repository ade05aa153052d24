// SPDX-License-Identifier: GPL-3.0-or-later
// Throughput of the checksum: the register update over a block in memory, and
// the whole-file checksum of a file whose pages are already cached.
//
//   dupsweep-bench-crc [--benchmark_filter=...]
//   DUPSWEEP_BENCH_FILE=<big file> dupsweep-bench-crc --benchmark_filter=File

#include "pass/CRC32.h"
#include "pass/FastCRC32.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using namespace dupsweep;

namespace {

// Fills the buffer from a fixed seed, so each run and each kernel gets the same bytes for a given
// size.
std::vector<unsigned char> Block(std::size_t size) {
    std::vector<unsigned char> data(size);
    std::uint32_t x = 12345;
    for (auto& b : data) {
        x = x * 1103515245u + 12345u;
        // The low bits of this generator repeat after few steps (the lowest just alternates), so
        // the byte comes from bits 16 to 23.
        b = static_cast<unsigned char>(x >> 16);
    }
    return data;
}

void BM_UpdateCRC32(benchmark::State& state) {
    const auto data = Block(static_cast<std::size_t>(state.range(0)));
    // Set once before the loop, so the register carries on from one iteration to the next.
    std::uint32_t reg = 0xFFFFFFFFu;
    for (auto _ : state) {
        UpdateCRC32(data.data(), static_cast<std::uint32_t>(data.size()), reg);
        benchmark::DoNotOptimize(reg);
    }
    // Total bytes over the run, from which the library derives the rate: 1000 iterations of 4096
    // bytes count as 4,096,000.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_UpdateCRC32)->Arg(64)->Arg(4096)->Arg(1 << 20);

void BM_UpdateCRC32Fast(benchmark::State& state, CRC32Kernel kernel) {
    // SkipWithError only marks the run as failed and does not leave the function, so the return
    // must follow before the kernel is called.
    if (!CRC32KernelAvailable(kernel)) {
        state.SkipWithError("not available on this processor");
        return;
    }
    const auto data = Block(static_cast<std::size_t>(state.range(0)));
    std::uint32_t reg = 0xFFFFFFFFu;
    for (auto _ : state) {
        UpdateCRC32With(kernel, data.data(), data.size(), reg);
        benchmark::DoNotOptimize(reg);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
// The capture passes the kernel as the second argument and puts its label in the name, as in
// BM_UpdateCRC32Fast/Slicing/64, which a filter can match.
BENCHMARK_CAPTURE(BM_UpdateCRC32Fast, Slicing, CRC32Kernel::Slicing)
    ->Arg(64)
    ->Arg(4096)
    ->Arg(1 << 20);
BENCHMARK_CAPTURE(BM_UpdateCRC32Fast, Fold128, CRC32Kernel::Fold128)
    ->Arg(64)
    ->Arg(4096)
    ->Arg(1 << 20);
BENCHMARK_CAPTURE(BM_UpdateCRC32Fast, Fold512, CRC32Kernel::Fold512)
    ->Arg(64)
    ->Arg(4096)
    ->Arg(1 << 20);

// The file named by DUPSWEEP_BENCH_FILE, or a 256 MiB file written in the
// temporary folder for the run.
class BenchFile {
  public:
    BenchFile() {
        // A file named by the user leaves m_owned false, so the destructor does not delete it.
        if (const char* given = std::getenv("DUPSWEEP_BENCH_FILE")) {
            m_path = given;
            return;
        }
        const char* tmp = std::getenv("TMPDIR");
        m_path = std::string(tmp ? tmp : "/tmp") + "/dupsweep-bench-crc.bin";
        m_owned = true;
        // One block of 1 MiB, written 256 times, makes the 256 MiB.
        const auto block = Block(1 << 20);
        std::FILE* f = std::fopen(m_path.c_str(), "wb");
        for (int i = 0; f && i < 256; ++i)
            std::fwrite(block.data(), 1, block.size(), f);
        if (f)
            std::fclose(f);
    }
    ~BenchFile() {
        if (m_owned)
            unlink(m_path.c_str());
    }
    const std::string& Path() const { return m_path; }

  private:
    std::string m_path;
    bool m_owned = false;
};

void BM_FileCRC32(benchmark::State& state) {
    // Static because the library may call this function several times while it settles the
    // iteration count; the file is made once and removed at exit.
    static const BenchFile file;
    std::uint32_t crc = 0;
    std::int16_t flag = 0;
    FileStamp stamp;
    // This untimed call also fills the stamp, whose size the byte count below needs.
    FileCRC32(file.Path(), crc, flag, &stamp); // warm the page cache
    for (auto _ : state) {
        FileCRC32(file.Path(), crc, flag);
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stamp.size));
}
// Wall-clock time also counts waiting for reads, which the main thread's CPU time would miss.
BENCHMARK(BM_FileCRC32)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// The registrations above run during static initialisation, before this main looks them up.
BENCHMARK_MAIN();
