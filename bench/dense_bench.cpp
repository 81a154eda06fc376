// Speed of the dense memories at N = 156 and P = 26, 1,000 and 100,000 on every level of
// kernels, beside the limit of the memory traffic they can't avoid:
//
//   build/bench/mnemora_bench --benchmark_filter=Dense --benchmark_repetitions=5
//       --benchmark_report_aggregates_only  (one line)
//
// DenseField is one neuron's decision (the field of a polynomial memory, the rounded sums and
// their bound for the exponential one) over the overlaps of a recall from 25 % noise; DenseFlip
// brings the P overlaps up to date after one neuron flips (and, for the exponential, its P
// weights); DenseSweep is a whole Update of 156 neurons from 25 % noise on a stored pattern
// (the recall restored before each, its copy included in the time).
//
// DenseLimit is the limit. ReadOverlaps reads what a field must read, the P overlaps (32-bit)
// and the P bits of the neuron's row, and adds up the overlaps signed by the bits (one sign and
// one addition an overlap, in AVX2's eight lanes: the least arithmetic any rule does with an
// overlap); ReadWeights reads the exponential's P weights (64-bit) and bits and adds them up
// on two sides; AddOverlaps is a flip's least work, reading the bits and adding +-2 to each of
// the P overlaps in place. These loops do no more than that, so a kernel within 2x of them is
// within 2x of the machine's limit for the same data. (The exponential's flip also rewrites
// its P weights, a table lookup each, which no limit loop here does.)
#include <benchmark/benchmark.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "dense_kernels.h"
#include "engine/dense_memory.h"
#include "lanes.h"

namespace mnemora {
namespace {

using detail::Kernels;

struct DenseScene {
    std::vector<std::int16_t> patterns;
    DenseMemory memory;
    DenseRecall recall;
    std::vector<std::int16_t> target;
};

// P random patterns of 156 neurons; the recall starts from the first with every fourth cell
// flipped (39 cells, 25 %).
std::unique_ptr<DenseScene> Scene(const DenseSettings& s, int count, Kernels kernels) {
    auto scene = std::make_unique<DenseScene>();
    std::mt19937 gen(156);
    scene->patterns.resize(static_cast<std::size_t>(count) * NeuronCount);
    for (auto& v : scene->patterns) {
        v = (gen() & 1u) != 0 ? 1 : -1;
    }
    DenseOutcome made = MakeDenseMemory(s, PatternList{scene->patterns, NeuronCount});
    if (!made.Memory) {
        return nullptr;
    }
    scene->memory = std::move(*made.Memory);
    scene->target.assign(scene->patterns.begin(), scene->patterns.begin() + NeuronCount);
    std::vector<std::int16_t> start = scene->target;
    for (int k = 0; k < NeuronCount; k += 4) {
        start[static_cast<std::size_t>(k)] =
            static_cast<std::int16_t>(-start[static_cast<std::size_t>(k)]);
    }
    scene->recall = detail::StartDenseRecall(scene->memory, start, kernels);
    return scene;
}

DenseSettings Rule(DenseFunction f, int degree, double sharpness) {
    DenseSettings s;
    s.Function = f;
    s.Degree = degree;
    s.Sharpness = sharpness;
    s.OneStep = true;
    return s;
}

bool Runs(benchmark::State& st, Kernels kernels) {
    if (kernels == Kernels::Avx512 && detail::BestKernels() != Kernels::Avx512) {
        st.SkipWithError("this processor has no AVX-512");
        return false;
    }
    if (kernels == Kernels::Avx2 && detail::BestKernels() == Kernels::Plain) {
        st.SkipWithError("this processor has no AVX2");
        return false;
    }
    return true;
}

void BM_DenseField(benchmark::State& st, DenseSettings s, Kernels kernels) {
    if (!Runs(st, kernels)) {
        return;
    }
    const auto scene = Scene(s, static_cast<int>(st.range(0)), kernels);
    int i = 0;
    for (auto _ : st) {
        benchmark::DoNotOptimize(detail::DenseDecision(scene->memory, scene->recall, i, kernels));
        i = (i + 1) % NeuronCount;
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

// A flip as a sweep makes it: the overlaps (the kernel Flip without its largest value for the
// polynomials; with it, and the P weights, for the exponential). The neuron is flipped and
// flipped back, two flips an iteration.
void BM_DenseFlip(benchmark::State& st, DenseSettings s, Kernels kernels) {
    if (!Runs(st, kernels)) {
        return;
    }
    const auto scene = Scene(s, static_cast<int>(st.range(0)), kernels);
    const detail::DenseLaneKernels& k = detail::DenseKernelsOf(kernels);
    const DenseMemory& memory = scene->memory;
    DenseRecall& recall = scene->recall;
    const bool exponential = s.Function == DenseFunction::Exponential;
    int i = 0;
    for (auto _ : st) {
        const std::uint64_t* row = memory.Bits.data() + static_cast<std::size_t>(i) *
                                                            static_cast<std::size_t>(memory.Words);
        for (const int delta : {2, -2}) {
            if (exponential) {
                recall.Largest = k.Flip(row, recall.Overlaps.data(), memory.Patterns, delta);
                k.Weights(recall.Overlaps.data(), memory.Patterns, memory.Decay.data(),
                          recall.Largest, recall.Weights.data());
            } else {
                k.FlipOnly(row, recall.Overlaps.data(), memory.Patterns, delta);
            }
        }
        benchmark::DoNotOptimize(recall.Overlaps.data());
        i = (i + 1) % NeuronCount;
    }
    st.SetItemsProcessed(2 * st.iterations() * st.range(0));
}

void BM_DenseSweep(benchmark::State& st, DenseSettings s, Kernels kernels, bool parallel) {
    if (!Runs(st, kernels)) {
        return;
    }
    const auto scene = Scene(s, static_cast<int>(st.range(0)), kernels);
    const DenseRecall start = scene->recall;
    bool recalled = true;
    for (auto _ : st) {
        scene->recall = start;
        if (parallel) {
            detail::UpdateDenseTwoPhase(scene->memory, scene->recall, kernels);
        } else {
            detail::UpdateDenseInPlace(scene->memory, scene->recall, kernels);
        }
        benchmark::DoNotOptimize(scene->recall.State.data());
        recalled = recalled && scene->recall.State == scene->target;
    }
    st.counters["recalled"] = recalled ? 1 : 0;
}

// ---------------------------------------------------------------------------------------
// The limit loops, in AVX2's eight lanes, the patterns after the last whole eight one by one.

#if defined(__x86_64__)
struct LimitData {
    std::vector<std::uint64_t> bits;
    std::vector<std::int32_t> overlaps;
    std::vector<double> weights;
    explicit LimitData(int count)
        : bits(static_cast<std::size_t>((count + 63) / 64)),
          overlaps(static_cast<std::size_t>(count)),
          weights(static_cast<std::size_t>(count)) {
        std::mt19937_64 gen(1);
        for (auto& b : bits) {
            b = gen();
        }
        for (std::size_t k = 0; k < overlaps.size(); ++k) {
            overlaps[k] = static_cast<std::int32_t>(gen() % 157);
            weights[k] = static_cast<double>(gen() % 1000) / 1000.0;
        }
    }
    unsigned Byte(std::size_t mu) const {
        return static_cast<unsigned>(bits[mu / 64] >> (mu % 64)) & 0xFFu;
    }
    bool Bit(std::size_t mu) const { return (bits[mu / 64] >> (mu % 64) & 1u) != 0; }
};

// The signs of a byte of bits as eight 32-bit lanes, from the engine's table.
__attribute__((target("avx2"))) inline __m256i Signs8(unsigned byte) {
    return _mm256_cvtepi8_epi32(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(detail::kEightSigns.Row[byte])));
}

__attribute__((target("avx2"))) std::int64_t ReadOverlaps(const LimitData& d) {
    __m256i acc[2] = {_mm256_setzero_si256(), _mm256_setzero_si256()};
    const std::size_t n = d.overlaps.size();
    std::size_t mu = 0;
    for (; mu + 16 <= n; mu += 16) {
        for (int a = 0; a < 2; ++a) {
            const __m256i m = _mm256_loadu_si256(
                reinterpret_cast<const __m256i*>(d.overlaps.data() + mu + 8 * a));
            acc[a] = _mm256_add_epi32(acc[a], _mm256_sign_epi32(m, Signs8(d.Byte(mu + 8 * a))));
        }
    }
    alignas(32) std::int32_t lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), _mm256_add_epi32(acc[0], acc[1]));
    std::int64_t h = 0;
    for (const std::int32_t x : lanes) {
        h += x;
    }
    for (; mu < n; ++mu) {
        h += d.Bit(mu) ? d.overlaps[mu] : -d.overlaps[mu];
    }
    return h;
}

__attribute__((target("avx2"))) double ReadWeights(const LimitData& d) {
    __m256d plus = _mm256_setzero_pd();
    __m256d minus = _mm256_setzero_pd();
    const std::size_t n = d.weights.size();
    std::size_t mu = 0;
    for (; mu + 4 <= n; mu += 4) {
        const __m256d w = _mm256_loadu_pd(d.weights.data() + mu);
        const __m256d on = _mm256_castsi256_pd(_mm256_cmpgt_epi64(
            _mm256_cvtepi8_epi64(
                _mm_cvtsi32_si128(static_cast<int>(*reinterpret_cast<const std::uint32_t*>(
                    detail::kEightSigns.Row[d.Byte(mu) & 0xF])))),
            _mm256_setzero_si256()));
        plus = _mm256_add_pd(plus, _mm256_and_pd(on, w));
        minus = _mm256_add_pd(minus, _mm256_andnot_pd(on, w));
    }
    alignas(32) double p[4];
    alignas(32) double m[4];
    _mm256_store_pd(p, plus);
    _mm256_store_pd(m, minus);
    double h = ((p[0] + p[1]) + (p[2] + p[3])) - ((m[0] + m[1]) + (m[2] + m[3]));
    for (; mu < n; ++mu) {
        h += d.Bit(mu) ? d.weights[mu] : -d.weights[mu];
    }
    return h;
}

__attribute__((target("avx2"))) void AddOverlaps(LimitData& d) {
    const std::size_t n = d.overlaps.size();
    const __m256i two = _mm256_set1_epi32(2);
    std::size_t mu = 0;
    for (; mu + 8 <= n; mu += 8) {
        auto* at = reinterpret_cast<__m256i*>(d.overlaps.data() + mu);
        const __m256i step = _mm256_sign_epi32(two, Signs8(d.Byte(mu)));
        _mm256_storeu_si256(at, _mm256_add_epi32(_mm256_loadu_si256(at), step));
    }
    for (; mu < n; ++mu) {
        d.overlaps[mu] += d.Bit(mu) ? 2 : -2;
    }
}
#endif

void BM_DenseLimit(benchmark::State& st, int which) {
#if defined(__x86_64__)
    if (detail::BestKernels() == Kernels::Plain) {
        st.SkipWithError("this processor has no AVX2");
        return;
    }
    LimitData d(static_cast<int>(st.range(0)));
    for (auto _ : st) {
        if (which == 0) {
            benchmark::DoNotOptimize(ReadOverlaps(d));
        } else if (which == 1) {
            benchmark::DoNotOptimize(ReadWeights(d));
        } else {
            AddOverlaps(d);
            benchmark::DoNotOptimize(d.overlaps.data());
        }
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
#else
    st.SkipWithError("the limit loops are written for x86-64");
    (void)which;
#endif
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(26)->Arg(1000)->Arg(100000);
}

constexpr Kernels kLevels[] = {Kernels::Plain, Kernels::Avx2, Kernels::Avx512};
const char* LevelName(Kernels k) {
    return k == Kernels::Plain ? "plain" : k == Kernels::Avx2 ? "avx2" : "avx512";
}

struct NamedRule {
    const char* name;
    DenseSettings settings;
};

const NamedRule kRules[] = {
    {"poly2", Rule(DenseFunction::Polynomial, 2, 1.0)},
    {"poly3", Rule(DenseFunction::Polynomial, 3, 1.0)},
    {"rpoly3", Rule(DenseFunction::RectifiedPolynomial, 3, 1.0)},
    {"poly4", Rule(DenseFunction::Polynomial, 4, 1.0)},
    {"exp1", Rule(DenseFunction::Exponential, 2, 1.0)},
    {"modern1", Rule(DenseFunction::Modern, 2, 1.0)},
};

[[maybe_unused]] const bool kRegistered = [] {
    for (const auto& [name, which] :
         {std::pair{"ReadOverlaps", 0}, std::pair{"ReadWeights", 1}, std::pair{"AddOverlaps", 2}}) {
        benchmark::RegisterBenchmark((std::string("DenseLimit/") + name).c_str(), BM_DenseLimit,
                                     which)
            ->Apply(Sizes);
    }
    for (const Kernels k : kLevels) {
        for (const auto& r : kRules) {
            const std::string tail = std::string(r.name) + "/" + LevelName(k);
            if (r.settings.Function != DenseFunction::Modern) {
                benchmark::RegisterBenchmark(("DenseField/" + tail).c_str(), BM_DenseField,
                                             r.settings, k)
                    ->Apply(Sizes);
            }
            if ((r.settings.Function == DenseFunction::Polynomial && r.settings.Degree == 3) ||
                r.settings.Function == DenseFunction::Exponential) {
                benchmark::RegisterBenchmark(("DenseFlip/" + tail).c_str(), BM_DenseFlip,
                                             r.settings, k)
                    ->Apply(Sizes);
            }
            for (const bool parallel : {false, true}) {
                benchmark::RegisterBenchmark(
                    ("DenseSweep/" + tail + (parallel ? "/two_phase" : "/in_place")).c_str(),
                    BM_DenseSweep, r.settings, k, parallel)
                    ->Apply(Sizes)
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
    return true;
}();

}  // namespace
}  // namespace mnemora
