// Winding the random source forward to a saved count of draws, and opening a whole memory
// whose random source has drawn the most that the reader accepts: what "Open memory…" does.
// Also the generator's discard and its jump-ahead on both sides of discard's crossover, where
// the two take the same time.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "patterns/noise.h"
#include "session/memory_file.h"
#include "session/script.h"
#include "session/session.h"

namespace mnemora {
namespace {

namespace fs = std::filesystem;

// The generator's discard(count): one step at a time below the jump's crossover, the jump
// from it on.
void BM_Discard(benchmark::State& st, std::uint64_t count) {
    MersenneTwister generator;
    for (auto _ : st) {
        generator.discard(count);
        benchmark::DoNotOptimize(generator);
    }
}

// The jump-ahead alone, at any count.
void BM_JumpAhead(benchmark::State& st, std::uint64_t count) {
    MersenneTwister generator;
    for (auto _ : st) {
        generator.JumpAhead(count);
        benchmark::DoNotOptimize(generator);
    }
}

// RestoreRandomSource at `draws`.
void BM_RestoreRandomSource(benchmark::State& st, std::uint64_t draws) {
    RandomSource random;
    for (auto _ : st) {
        RestoreRandomSource(random, draws);
        benchmark::DoNotOptimize(random);
        benchmark::ClobberMemory();
    }
}

// OpenMemory on a file written by SaveMemory: the letters A and B stored, A with 20 % noise,
// and the random source at the largest count the reader accepts.
void BM_OpenLargestMemory(benchmark::State& st) {
    auto saved = std::make_unique<session::SessionRecords>();
    session::StartSession(*saved, MNEMORA_PATTERN_FILE);
    session::Session session = saved->Refs();
    std::istringstream script("letter A\nlearn\nletter B\nlearn\nletter A\nnoise 20\n");
    std::ostringstream out;
    std::ostringstream err;
    if (session::RunScript(script, out, err, session) != 0) {
        st.SkipWithError(err.str().c_str());
        return;
    }
    RestoreRandomSource(session.Random, static_cast<std::uint64_t>(session::MostRandomDraws));
    std::string folder = (fs::temp_directory_path() / "mnemora-bench-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        st.SkipWithError("cannot make a folder for the memory");
        return;
    }
    const fs::path file = fs::path(folder) / "largest.memory";
    if (const auto problem = session::SaveMemory(session, file)) {
        st.SkipWithError(problem->c_str());
        return;
    }
    auto opened = std::make_unique<session::SessionRecords>();
    session::StartSession(*opened, MNEMORA_PATTERN_FILE);
    session::Session into = opened->Refs();
    for (auto _ : st) {
        if (const auto problem = session::OpenMemory(into, file)) {
            st.SkipWithError(problem->c_str());
            break;
        }
        benchmark::ClobberMemory();
    }
    fs::remove_all(folder);
}

}  // namespace

void RegisterMemoryBenchmarks() {
    // discard steps below its crossover and jumps from it on: the two sides of it, and the
    // jump at counts of every size.
    constexpr std::uint64_t Crossover = MersenneTwister::FewestToJump;
    for (const std::uint64_t count : {std::uint64_t{100'000}, Crossover / 2, Crossover - 1}) {
        benchmark::RegisterBenchmark(("Discard/Count:" + std::to_string(count)).c_str(), BM_Discard,
                                     count)
            ->Unit(benchmark::kMillisecond);
    }
    for (const std::uint64_t count :
         {std::uint64_t{100'000}, Crossover / 2, Crossover - 1, std::uint64_t{1'000'000},
          std::uint64_t{1'000'000'000}, std::uint64_t{1} << 63, ~std::uint64_t{0}}) {
        benchmark::RegisterBenchmark(("JumpAhead/Count:" + std::to_string(count)).c_str(),
                                     BM_JumpAhead, count)
            ->Unit(benchmark::kMillisecond);
    }
    const std::uint64_t counts[] = {1'000, 1'000'000, 1'000'000'000,
                                    static_cast<std::uint64_t>(session::MostRandomDraws)};
    for (const std::uint64_t draws : counts) {
        benchmark::RegisterBenchmark(("RestoreRandomSource/Draws:" + std::to_string(draws)).c_str(),
                                     BM_RestoreRandomSource, draws)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("OpenMemory/LargestDraws", BM_OpenLargestMemory)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace mnemora
