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

// Closed lumpy meshes of about the given number of triangles (2 s (t - 1) of them
// for s slices and t stacks).
MeshData blob(int triangles, float radius)
{
    const int stacks = triangles <= 200 ? 8 : triangles <= 800 ? 16 : 31;
    const int slices = triangles / (2 * (stacks - 1));
    return lumpyMesh(slices, stacks, radius);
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

// A blob of 700 triangles on the lake's static terrain (13, 25 or 49 samples a
// side over 50 x 50: 288, 1,152 or 4,608 triangles) at 1/60 s: settled for 4 s,
// then pushed along x, it slides and hops across the basin.
struct Slide : SceneBodies {
    static constexpr float STEP = 1.0f / 60.0f;
    TriangleMeshBody* terrain;
    TriangleMeshBody* slider;

    explicit Slide(int samples)
    {
        terrain = meshes.body(terrainMesh(samples, 50.0f), Vector3{0, 0, 0});
        slider = meshes.body(lumpyMesh(25, 15, 0.75f), Vector3{-15, float(terrainHeight(-15, 3)) + 0.6f, 3}, true, 1);
        sim.addBody(terrain);
        sim.addBody(slider);
        sim.commitBodies();
        for (int i = 0; i < 240; ++i) step(STEP);
        slider->linearMomentum = Vector3{2, 0, 0};
        slider->velocity = Vector3{2, 0, 0};
    }
};

void BM_BlobSlidingOnTerrain(benchmark::State& state)
{
    Slide scene(int(state.range(1)));
    run(state, scene, 120, [&] { scene.step(Slide::STEP); });
    state.counters["triangles"] = double(scene.terrain->meshTree->triangleCount);
}
BENCHMARK(BM_BlobSlidingOnTerrain)->Args({0, 13})->ArgsProduct({{1}, {13, 25, 49}})->Unit(benchmark::kMicrosecond);

// Two flat square grids (23 or 63 cells a side: 1,058 or 7,938 triangles each)
// dropped one onto the other onto the floor of the enclosure at 1/120 s: the
// upper one settles flat on the lower one.
struct StackedGrids : SceneBodies {
    static constexpr float STEP = 1.0f / 120.0f;
    TriangleMeshBody* lower;
    TriangleMeshBody* upper;

    explicit StackedGrids(int cells)
    {
        lower = meshes.body(floorMesh(1.5f, cells), Vector3{0, 0.05f, 0}, true, 1);
        upper = meshes.body(floorMesh(1.5f, cells), Vector3{0.1f, 0.2f, 0.05f}, true, 1);
        sim.addBody(lower);
        sim.addBody(upper);
        addEnclosure();
        sim.commitBodies();
    }
};

void BM_StackedGrids(benchmark::State& state)
{
    StackedGrids scene(int(state.range(1)));
    run(state, scene, 120, [&] { scene.step(StackedGrids::STEP); });
    state.counters["triangles"] = double(scene.lower->meshTree->triangleCount);
}
BENCHMARK(BM_StackedGrids)->ArgsProduct({{1}, {23, 63}})->Iterations(1)->Unit(benchmark::kMillisecond);

// A pile of blobs of 720 triangles, a bounding-box diagonal of 1.0, masses in
// [5, 15) and random orientations, dropped from a lattice of 2 x 2 a layer 0.8
// apart (+-0.03 in x and z), layers 0.8 apart upwards from 0.5, between walls at
// +-1; settled for 1 s at 1/120 s. Ten end as one layer on the floor; forty are
// still falling into a pile (highest centre 2.9 at 1 s, 0.9 at 4 s).
struct MeshPile : SceneBodies {
    static constexpr float STEP = 1.0f / 120.0f;

    explicit MeshPile(int count)
    {
        std::mt19937 random(27493);
        std::uniform_real_distribution<float> mass(5.0f, 15.0f), jitter(-0.03f, 0.03f);
        const MeshData model = blob(720, 0.2742f);
        for (int i = 0; i < count; ++i) {
            const float x = (i % 2 == 0 ? -0.4f : 0.4f) + jitter(random);
            const float z = (i / 2 % 2 == 0 ? -0.4f : 0.4f) + jitter(random);
            const float m = mass(random);
            const Matrix3 turn = randomRotation(random);
            sim.addBody(meshes.body(model, Vector3{x, 0.5f + 0.8f * float(i / 4), z}, true, m, turn));
        }
        addEnclosure(1.0f);
        sim.commitBodies();
        for (int i = 0; i < 120; ++i) step(STEP);
    }
};

// 120 steps an iteration, not the 1,200 of a full comparison, to keep forty
// blobs to seconds.
void BM_MeshPile(benchmark::State& state)
{
    MeshPile scene(int(state.range(1)));
    run(state, scene, 120, [&] { scene.step(MeshPile::STEP); });
}
BENCHMARK(BM_MeshPile)->ArgsProduct({{1}, {10, 40}})->Unit(benchmark::kMicrosecond);

// Two flat 4 m square grids (22 or 63 cells a side: 968 or 7,938 triangles each)
// on the floor: the lower static at the floor's height, the upper movable, a
// quarter cell off in x and z, let down onto it from 1 mm above for 0.1 s. The
// floor holds the upper one; it keeps rattling within a few millimetres of the
// lower one, a cycle in about 8 steps, touching it over its whole area at times.
struct GridOnGrid : SceneBodies {
    static constexpr float STEP = 1.0f / 120.0f;
    TriangleMeshBody* lower;

    explicit GridOnGrid(int cells)
    {
        const float quarter = 1.0f / float(cells);
        lower = meshes.body(floorMesh(2.0f, cells), Vector3{0, 0, 0});
        sim.addBody(lower);
        sim.addBody(meshes.body(floorMesh(2.0f, cells), Vector3{quarter, 0.001f, quarter}, true, 1));
        addFloor();
        sim.commitBodies();
        for (int i = 0; i < 12; ++i) step(STEP);
    }
};

// One rattle only: at 7,938 triangles a step may take seconds.
void BM_StackedGridsResting(benchmark::State& state)
{
    GridOnGrid scene(int(state.range(1)));
    run(state, scene, 8, [&] { scene.step(GridOnGrid::STEP); });
    state.counters["triangles"] = double(scene.lower->meshTree->triangleCount);
}
BENCHMARK(BM_StackedGridsResting)->Args({0, 22})->ArgsProduct({{1}, {22, 63}})->Iterations(1)->Unit(benchmark::kMillisecond);

// A mesh of 250 or 1,000 copies of one triangle, movable, lying exactly on a
// static copy of itself: every triangle pair touches over its whole area. The
// first step from there is timed (the movable copy falls through within a few).
struct CoincidentTriangles : SceneBodies {
    static constexpr float STEP = 1.0f / 120.0f;

    explicit CoincidentTriangles(int copies)
    {
        MeshData model;
        model.addVertex(Vector3{-0.5f, 0, -0.5f});
        model.addVertex(Vector3{-0.5f, 0, 0.5f});
        model.addVertex(Vector3{0.5f, 0, 0.5f});
        for (int i = 0; i < copies; ++i) model.addTriangle(0, 1, 2);
        sim.addBody(meshes.body(model, Vector3{0, 0.5f, 0}));
        sim.addBody(meshes.body(model, Vector3{0, 0.5f, 0}, true, 1));
        sim.commitBodies();
    }
};

void BM_CoincidentTriangles(benchmark::State& state)
{
    CoincidentTriangles scene(int(state.range(1)));
    run(state, scene, 1, [&] { scene.step(CoincidentTriangles::STEP); });
}
BENCHMARK(BM_CoincidentTriangles)->ArgsProduct({{0, 1}, {250, 1000}})->Unit(benchmark::kMillisecond);

}  // namespace
