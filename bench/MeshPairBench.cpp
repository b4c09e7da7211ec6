// Whole steps of the scenes where mesh pairs cost most: argument 0 runs them with
// the plain forms of the search (every pair of bodies, every triangle pair of
// two meshes), where that is affordable, 1 with the library's; the second
// argument sets the meshes' triangle counts (or the bodies').
// Each iteration runs the same sub-steps from the same settled bodies; the time
// shown is per sub-step, worst_ms the dearest sub-step seen.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "MeshScenes.h"
#include "RandomRotation.h"
#include "sim/rigidbody/SearchContext.h"

using namespace testing_support;

namespace {

template <class Scene, class Step>
void run(benchmark::State& state, Scene& scene, int steps, Step step)
{
    scene.snapshot();
    scene.sim.searchContext().setForms(state.range(0) == 0 ? SearchForms::plain() : SearchForms::library());
    double worst = 0;
    long contacts = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.restore();
        state.ResumeTiming();
        for (int i = 0; i < steps; ++i) {
            const auto start = std::chrono::steady_clock::now();
            step();
            worst = std::max(worst, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            contacts += long(scene.sim.mContacts.size());
        }
    }
    state.counters["per_step"] =
        benchmark::Counter(double(steps), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["worst_ms"] = 1e3 * worst;
    state.counters["contacts"] = double(contacts) / double(state.iterations() * steps);
}

// The tumble of two blobs (168, 720 or 2,880 triangles), ten spheres and a box
// in the walled enclosure at 1/120 s, after 10 s: the blobs rest on the floor
// beside each other, among the spheres.
void BM_TwoBlobsResting(benchmark::State& state)
{
    TumbleScene scene(blob(int(state.range(1)), 0.3f));
    for (int i = 0; i < 1200; ++i) scene.step(TumbleScene::STEP);
    run(state, scene, 20, [&] { scene.step(TumbleScene::STEP); });
    state.counters["triangles"] = double(scene.lower->meshTree->triangleCount);
}
BENCHMARK(BM_TwoBlobsResting)->Args({0, 168})->Args({0, 720})->ArgsProduct({{1}, {168, 720, 2880}})->Unit(benchmark::kMicrosecond);

void BM_BlobSlidingOnTerrain(benchmark::State& state)
{
    BlobOnTerrainScene scene(int(state.range(1)));
    run(state, scene, 120, [&] { scene.step(BlobOnTerrainScene::STEP); });
    state.counters["triangles"] = double(scene.terrain->meshTree->triangleCount);
}
BENCHMARK(BM_BlobSlidingOnTerrain)->Args({0, 13})->ArgsProduct({{1}, {13, 25, 49}})->Unit(benchmark::kMicrosecond);

void BM_StackedGrids(benchmark::State& state)
{
    StackedGridsScene scene(int(state.range(1)));
    run(state, scene, 120, [&] { scene.step(StackedGridsScene::STEP); });
    state.counters["triangles"] = double(scene.lower->meshTree->triangleCount);
}
BENCHMARK(BM_StackedGrids)->ArgsProduct({{1}, {23, 63}})->Iterations(1)->Unit(benchmark::kMillisecond);

// 120 steps an iteration, not the 1,200 of a full comparison, to keep forty
// blobs to seconds.
void BM_MeshPile(benchmark::State& state)
{
    MeshPileScene scene(int(state.range(1)));
    run(state, scene, 120, [&] { scene.step(MeshPileScene::STEP); });
}
BENCHMARK(BM_MeshPile)->ArgsProduct({{1}, {10, 40}})->Unit(benchmark::kMicrosecond);

// One rattle only: at 7,938 triangles a step may take seconds.
void BM_StackedGridsResting(benchmark::State& state)
{
    GridOnGridScene scene(int(state.range(1)));
    run(state, scene, 8, [&] { scene.step(GridOnGridScene::STEP); });
    state.counters["triangles"] = double(scene.lower->meshTree->triangleCount);
}
BENCHMARK(BM_StackedGridsResting)->Args({0, 22})->ArgsProduct({{1}, {22, 63}})->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CoincidentTriangles(benchmark::State& state)
{
    CoincidentTrianglesScene scene(int(state.range(1)));
    run(state, scene, 1, [&] { scene.step(CoincidentTrianglesScene::STEP); });
}
BENCHMARK(BM_CoincidentTriangles)->ArgsProduct({{0, 1}, {250, 1000}})->Unit(benchmark::kMillisecond);

}  // namespace
