// The library's mesh-mesh search against the plain walks: the same records, bit
// for bit, in the same order, over many random poses of realistic meshes.
#include "sim/rigidbody/MeshPairSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>

#include "Meshes.h"
#include "PlainComparison.h"
#include "RandomRotation.h"

using namespace testing_support;

namespace {

// Poses of two movable meshes, turned at random, their centres apart by a random
// multiple of the sum of their reaches: from deep inside each other through
// touching to well apart.
void compareMovingMeshes(const MeshData& a, const MeshData& b, int poses, unsigned seed)
{
    PlainComparison sameAsPlain;
    MeshStore meshes;
    TriangleMeshBody* first = meshes.body(a, Vector3{0, 0, 0}, true);
    TriangleMeshBody* second = meshes.body(b, Vector3{0, 0, 0}, true);
    const float reach = reachOf(a) + reachOf(b);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> apart(0.45f, 1.1f), far(1.1f, 4.0f), coin(0, 1);
    int touching = 0;
    for (int pose = 0; pose < poses / POSE_SHARE; ++pose) {
        first->rotation = randomRotation(random);
        second->rotation = randomRotation(random);
        first->position = randomDirection(random) * 0.3f;
        const float distance = reach * (coin(random) < 0.8f ? apart(random) : far(random));
        second->position = first->position + randomDirection(random) * distance;
        std::size_t count = 0;
        ASSERT_TRUE(sameAsPlain(first, second, &count)) << "pose " << pose;
        ASSERT_TRUE(sameAsPlain(second, first)) << "pose " << pose << ", bodies exchanged";
        touching += count > 0;
    }
    EXPECT_GT(touching, poses / POSE_SHARE / 4) << "too few poses in contact to show anything";
}

TEST(MeshPairSearch, ClosedMeshesOf700TrianglesInRandomPoses)
{
    compareMovingMeshes(lumpyMesh(25, 15, 0.3f), lumpyMesh(25, 15, 0.3f), 120, 1);
}

TEST(MeshPairSearch, ClosedMeshesOf360And700TrianglesInRandomPoses)
{
    compareMovingMeshes(lumpyMesh(18, 11, 0.5f), lumpyMesh(25, 15, 0.35f), 250, 2);
}

TEST(MeshPairSearch, RoughSpheresOf360TrianglesInRandomPoses)
{
    // Vertices pushed in and out at random: normals far less regular than a model's.
    compareMovingMeshes(sphereMesh(18, 11, 0.4f, 0.1f), sphereMesh(18, 11, 0.4f, 0.1f), 500, 3);
}

// A closed mesh carrying specks: triangles without area and triangles a
// thousandth of its size, scattered over its surface, whose planes are too
// uncertain to rule out much of anything.
MeshData speckledMesh(int slices, int stacks, float radius, unsigned seed)
{
    MeshData m = lumpyMesh(slices, stacks, radius);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> vertex(0, m.vertexCount() - 1);
    std::uniform_real_distribution<float> jitter(-1e-3f, 1e-3f);
    for (int i = 0; i < 40; ++i) {
        const Vector3 at = m.vertex(vertex(random)) * 1.01f;
        const Vector3 step{jitter(random), jitter(random), jitter(random)};
        if (i % 2 == 0)
            m.addTriangle(at, at + step, at + step * 2.0f);  // collinear: no area
        else
            m.addTriangle(at, at + step, at + Vector3{step.y, step.z, step.x});
    }
    return m;
}

TEST(MeshPairSearch, MeshesWithSpecksInRandomPoses)
{
    compareMovingMeshes(speckledMesh(18, 11, 0.5f, 7), speckledMesh(25, 15, 0.35f, 8), 250, 9);
}

// A closed mesh over the static terrain: resting on it, sunk into it, hovering
// near and far above it, anywhere over it.
void compareOverTerrain(const MeshData& model, int poses, unsigned seed)
{
    PlainComparison sameAsPlain;
    MeshStore meshes;
    TriangleMeshBody* terrain = meshes.body(terrainMesh(13, 50.0f), Vector3{0, 0, 0});
    TriangleMeshBody* mesh = meshes.body(model, Vector3{0, 0, 0}, true);
    const float reach = reachOf(model);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> across(-24, 24), height(-0.8f, 1.5f), coin(0, 1);
    int touching = 0;
    for (int pose = 0; pose < poses / POSE_SHARE; ++pose) {
        mesh->rotation = randomRotation(random);
        const float x = across(random), z = across(random);
        const float lift = coin(random) < 0.8f ? height(random) : 5 * height(random) + 3;
        mesh->position = Vector3{x, float(terrainHeight(x, z)) + reach * lift, z};
        std::size_t count = 0;
        ASSERT_TRUE(sameAsPlain(terrain, mesh, &count)) << "pose " << pose;
        ASSERT_TRUE(sameAsPlain(mesh, terrain)) << "pose " << pose << ", bodies exchanged";
        touching += count > 0;
    }
    EXPECT_GT(touching, poses / POSE_SHARE / 4) << "too few poses in contact to show anything";
}

TEST(MeshPairSearch, Mesh700TrianglesOverTheTerrain) { compareOverTerrain(lumpyMesh(25, 15, 0.75f), 200, 4); }

TEST(MeshPairSearch, Mesh360TrianglesOverTheTerrain) { compareOverTerrain(lumpyMesh(18, 11, 1.0f), 500, 5); }

TEST(MeshPairSearch, FlatPatchesNearlyInOnePlane)
{
    PlainComparison sameAsPlain;
    // Two floors of 128 triangles, side by side or overlapping, tilted against
    // each other by angles from 1e-6 to 1e-2 and a hair apart: the triangle test
    // reports crossings between nearly coplanar triangles well apart from each
    // other here, and the culled walk must keep every one.
    MeshStore meshes;
    TriangleMeshBody* lower = meshes.body(floorMesh(1.0f, 8), Vector3{0, 0, 0}, true);
    TriangleMeshBody* upper = meshes.body(floorMesh(1.0f, 8), Vector3{0, 0, 0}, true);
    std::mt19937 random(6);
    std::uniform_real_distribution<float> shift(-2.5f, 2.5f), exponent(-6, -2), lift(-1e-4f, 1e-4f), turn(-3, 3);
    int touching = 0;
    const int poses = 400 / POSE_SHARE;
    for (int pose = 0; pose < poses; ++pose) {
        const float tilt = std::pow(10.0f, exponent(random));
        const float yaw = turn(random);
        // Tilt about a horizontal axis at angle yaw.
        const float c = std::cos(yaw), s = std::sin(yaw), ct = std::cos(tilt), st = std::sin(tilt);
        upper->rotation = Matrix3{{{c * c + s * s * ct, -s * st, c * s * (1 - ct)},
                                   {s * st, ct, -c * st},
                                   {c * s * (1 - ct), c * st, s * s + c * c * ct}}};
        upper->position = Vector3{shift(random), lift(random), shift(random)};
        std::size_t count = 0;
        ASSERT_TRUE(sameAsPlain(lower, upper, &count)) << "pose " << pose;
        ASSERT_TRUE(sameAsPlain(upper, lower)) << "pose " << pose << ", bodies exchanged";
        touching += count > 0;
    }
    EXPECT_GT(touching, poses / 4);
}

TEST(MeshPairSearch, GridsLyingOnEachOther)
{
    PlainComparison sameAsPlain;
    // A grid of 512 triangles on a copy of itself a quarter cell off, the way a
    // flat mesh comes to rest on another: level to the last bit or tilted by
    // 1e-7 to 1e-3, at heights within, at and beyond the distance the triangle
    // test's plane-value snap reaches (some 2e-4 here). Nearly every triangle pair
    // lies in one plane as far as the test can tell, and it reports crossings
    // between triangles that are far apart.
    MeshStore meshes;
    const float cell = 2.0f / 16;
    TriangleMeshBody* lower = meshes.body(floorMesh(1.0f, 16), Vector3{0, 0, 0});
    TriangleMeshBody* upper = meshes.body(floorMesh(1.0f, 16), Vector3{0, 0, 0}, true);
    const double snap = 1e-6 / (double(cell) * cell);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0, 1), turn(-3, 3);
    const float tilts[] = {0, 1e-7f, 1e-5f, 1e-4f, 1e-3f};
    const float heights[] = {0, 0.5f, 0.99f, 1.01f, 3};
    int touching = 0, poses = 0;
    for (float tilt : tilts)
        for (float height : heights)
            for (int k = 0; k < 8 / POSE_SHARE + 1; ++k, ++poses) {
                const float yaw = turn(random);
                const float c = std::cos(yaw), s = std::sin(yaw), ct = std::cos(tilt), st = std::sin(tilt);
                upper->rotation = tilt == 0 ? Matrix3::identity()
                                            : Matrix3{{{c * c + s * s * ct, -s * st, c * s * (1 - ct)},
                                                       {s * st, ct, -c * st},
                                                       {c * s * (1 - ct), c * st, s * s + c * c * ct}}};
                const float sign = unit(random) < 0.5f ? -1.0f : 1.0f;
                upper->position = Vector3{cell * (0.25f + unit(random) * 0.01f), sign * height * float(snap),
                                          cell * (0.25f + unit(random) * 0.01f)};
                std::size_t count = 0;
                ASSERT_TRUE(sameAsPlain(lower, upper, &count)) << "tilt " << tilt << ", height " << height;
                ASSERT_TRUE(sameAsPlain(upper, lower)) << "tilt " << tilt << ", height " << height;
                touching += count > 0;
            }
    EXPECT_GT(touching, poses / 2);
}

TEST(MeshPairSearch, RepeatedTrianglesOnACopy)
{
    PlainComparison sameAsPlain;
    // Runs of one triangle repeated, of the same three points under other
    // indices, and of triangles that differ from the first in one coordinate's
    // last bit, lying on a copy of the mesh, level or turned a little: every
    // repetition must add what the first of its run adds, nothing.
    MeshData model;
    const Vector3 a{-0.5f, 0, -0.5f}, b{-0.5f, 0, 0.5f}, c{0.5f, 0, 0.5f};
    const int first = model.addVertex(a), second = model.addVertex(b), third = model.addVertex(c);
    for (int i = 0; i < 30; ++i) {
        model.addTriangle(first, second, third);
        model.addTriangle(a, b, c);
        model.addTriangle(Vector3{std::nextafter(a.x, 1.0f), a.y, a.z}, b, c);
        model.addTriangle(c, a, b);  // the same points in another order
    }
    MeshStore meshes;
    TriangleMeshBody* lower = meshes.body(model, Vector3{0, 0, 0});
    TriangleMeshBody* upper = meshes.body(model, Vector3{0, 0, 0}, true);
    const auto& summaries = lower->meshTree->triangleSummaries;
    // Each run's first triangle in a leaf stays; the points under other indices
    // repeat the first run's.
    EXPECT_GE(std::count_if(summaries.begin(), summaries.end(), [](const TriangleSummary& t) { return t.shadowed; }),
              100);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> small(-0.02f, 0.02f);
    for (int pose = 0; pose < 20; ++pose) {
        upper->rotation = pose == 0 ? Matrix3::identity() : Matrix3::makeRotationX(small(random));
        upper->position = pose == 0 ? Vector3{0, 0, 0} : Vector3{small(random), small(random) * 0.01f, small(random)};
        std::size_t count = 0;
        ASSERT_TRUE(sameAsPlain(lower, upper, &count)) << "pose " << pose;
        ASSERT_TRUE(sameAsPlain(upper, lower)) << "pose " << pose;
        if (pose == 0) {
            EXPECT_GT(count, 0u);
        }
    }
}

TEST(MeshPairSearch, KeepsACrossingReportedForNearlyCoplanarTrianglesApart)
{
    PlainComparison sameAsPlain;
    // A thin triangle in the plane z = 1e-4 y and a large one in z = 0 whose
    // nearest vertex is 0.4 beside it: that vertex's plane value snaps to zero and
    // the test reports a crossing between triangles 0.1 apart, which a fixed
    // distance margin would lose. A hundred far triangles in each mesh make trees.
    MeshData thin, wide;
    const float t = 1e-4f;
    thin.addTriangle(Vector3{0, -0.01f, -0.01f * t}, Vector3{1, -0.01f, -0.01f * t}, Vector3{0.5f, 0.01f, 0.01f * t});
    wide.addTriangle(Vector3{0.5f, 0.4f, 0}, Vector3{10, -5, 0}, Vector3{10, 5, 0});
    for (int i = 0; i < 100; ++i) {
        const float x = 50.0f + float(i % 10), y = float(i / 10);
        thin.addTriangle(Vector3{x, y, 1}, Vector3{x + 0.5f, y, 1}, Vector3{x, y + 0.5f, 1.2f});
        wide.addTriangle(Vector3{-x, y, 1}, Vector3{-x - 0.5f, y, 1}, Vector3{-x, y + 0.5f, 1.2f});
    }
    MeshStore meshes;
    TriangleMeshBody* a = meshes.body(std::move(thin), Vector3{0, 0, 0});
    TriangleMeshBody* b = meshes.body(std::move(wide), Vector3{0, 0, 0});
    std::size_t count = 0;
    EXPECT_TRUE(sameAsPlain(a, b, &count));
    EXPECT_EQ(count, 1u) << "the plain walk's contact between triangles 0.1 apart";
    EXPECT_TRUE(sameAsPlain(b, a));
}

}  // namespace
