// Cone check and one full layout of the envelope grid (17 × 9 vertices), as laid out for every
// parameter change of the live preview.
#include <benchmark/benchmark.h>

#include "modifiers.h"

namespace {

void BM_checkCone(benchmark::State& state) {
    const plugin::ConeParams params{120, 80, fxpipe::Middle};
    for (auto _ : state) {
        plugin::ConeCheck result;
        plugin::checkCone(200, 50, params, result);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_checkCone);

void BM_curveLayout(benchmark::State& state) {
    const plugin::ConeParams params{120, 80, fxpipe::Top};
    const plugin::Rect R{16, 10, 208, 60};
    const plugin::Rect B{0, 0, 256, 80};
    for (auto _ : state) {
        const plugin::CurveModifier m(params, 16, 8, R, B);
        for (int32_t j = 0; j <= 8; ++j) {
            for (int32_t i = 0; i <= 16; ++i) {
                benchmark::DoNotOptimize(m.vertex(i, j));
            }
            benchmark::DoNotOptimize(m.rowLength(static_cast<float>(j) / 8));
        }
    }
}
BENCHMARK(BM_curveLayout);

}  // namespace
