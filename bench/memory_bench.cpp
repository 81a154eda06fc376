// Winding the random source forward to a saved count of draws, and opening a whole memory
// whose random source has drawn the most that the reader accepts: what "Open memory…" does.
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

// RestoreRandomSource at `draws` (the count is the benchmark's argument).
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
    RestoreRandomSource(session.Random, session::MostRandomDraws);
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
    const std::uint64_t counts[] = {1'000, 1'000'000, 1'000'000'000, session::MostRandomDraws};
    for (const std::uint64_t draws : counts) {
        benchmark::RegisterBenchmark(("RestoreRandomSource/Draws:" + std::to_string(draws)).c_str(),
                                     BM_RestoreRandomSource, draws)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("OpenMemory/LargestDraws", BM_OpenLargestMemory)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace mnemora
