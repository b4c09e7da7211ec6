// Pairs with closed meshes of 700 triangles: time per call, and triangle tests
// (triangle pairs for two meshes) per second.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "Bodies.h"
#include "Meshes.h"
#include "sim/maths/Matrix4.h"
#include "sim/rigidbody/Collide.h"
#include "sim/rigidbody/SearchContext.h"
#include "sim/rigidbody/TriangleContacts.h"

using namespace testing_support;

namespace {

MeshData closedMesh() { return sphereMesh(25, 15, 1.0f, 0.1f); }

// The mesh bodies are built with this tilt, so the counting walks below must carry each local node
// box through the body's rotation, as transformOf and the oriented box do.
const Matrix3 turned = Matrix3::makeRotationX(0.3f);

// Triangles that the sphere and plane walks reach, counted with the same node
// tests the walks make.
Matrix4 transformOf(const RigidBody* mesh)
{
    // The rotation is applied first and the translation after, so a local point p ends at
    // rotation·p + position.
    return Matrix4::makeTranslation(mesh->position) * Matrix4::fromRotation(mesh->rotation);
}

std::uint64_t trianglesReachedBySphere(const MeshTreeNode* node, const RigidBody* mesh, const Sphere& sphere)
{
    const BoundingBox& b = node->bounds;
    // The midpoint of the local box, mapped into the world; for example, min (-1,-1,-1) and max
    // (1,0.2,1) give the local centre (0,-0.4,0). The half extents stay as they are, because a
    // rotation keeps lengths.
    const Vector3 c = Matrix4::transformAffine(transformOf(mesh), Vector3((b.max - b.min) * 0.5f + b.min));
    const Matrix3& r = mesh->rotation;
    // Axis k of the oriented box is (r[0][k], r[1][k], r[2][k]), so the box turns with the body.
    const OrientedBox box{c, {{r[0][0], r[1][0], r[2][0]}, {r[0][1], r[1][1], r[2][1]}, {r[0][2], r[1][2], r[2][2]}},
                          b.halfExtents()};
    // A node the sphere misses gives 0, so none of its subtree's triangles are counted.
    if (!box.intersectsSphere(sphere)) return 0;
    // A node with no left child counts as a leaf and gives all its triangles; any other node is
    // taken to have both children, and the result is the sum of the two subtrees.
    if (!node->left) return node->triangleCount;
    return trianglesReachedBySphere(node->left, mesh, sphere) + trianglesReachedBySphere(node->right, mesh, sphere);
}

std::uint64_t trianglesReachedByPlane(const MeshTreeNode* node, const RigidBody* mesh, const Plane& plane)
{
    const BoundingBox& b = node->bounds;
    bool behind = false;
    for (int k = 0; k < 8; ++k) {
        // Bit 0 of k picks x, bit 1 picks y and bit 2 picks z; for example, k = 5 gives (max.x,
        // min.y, max.z).
        const Vector3 corner{(k & 1) ? b.max.x : b.min.x, (k & 2) ? b.max.y : b.min.y, (k & 4) ? b.max.z : b.min.z};
        // One corner with a negative distance (or a NaN, because of the negated >=) marks the
        // node. Once behind is true, the short-circuit skips the remaining transforms.
        behind = behind || !(Plane::signedDistance(plane, Matrix4::transformAffine(transformOf(mesh), corner)) >= 0.0f);
    }
    // A box lying wholly on or in front of the plane cannot reach any triangle.
    if (!behind) return 0;
    if (!node->left) return node->triangleCount;
    return trianglesReachedByPlane(node->left, mesh, plane) + trianglesReachedByPlane(node->right, mesh, plane);
}

// Argument 0 searches with the plain forms (the baseline: the plain walks, every
// pair for boxes and meshes, every node test computed for spheres and planes),
// 1 with the library's; "tests" counts the triangle tests the walks reach. Each
// keeps its context from call to call, as a simulator does.
void run(benchmark::State& state, RigidBody* first, RigidBody* second, std::uint64_t tests)
{
    ContactList contacts;
    // Reserved before timing so that growth of the list is not measured in the first iterations.
    contacts.reserve(4096);
    SearchContext context(state.range(0) != 0 ? SearchForms::library() : SearchForms::plain());
    for (auto _ : state) {
        contacts.clear();
        context.collide(first, second, &contacts);
        benchmark::DoNotOptimize(contacts.data());
    }
    // This is the size left by the last iteration only.
    state.counters["contacts"] = double(contacts.size());
    state.counters["tests"] = double(tests);
    // The rate counter multiplies by the iteration count and divides by the elapsed time; for
    // example, 700 tests over 1000 iterations in 0.01 s gives 7e7 per second.
    state.counters["tests_per_s"] = benchmark::Counter(double(tests), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_MeshPlane(benchmark::State& state)
{
    MeshStore meshes;
    BodyStore bodies;
    // Centred 0.95 above the ground plane y = 0, so the radius-1 mesh dips below it, and the plane
    // walk reaches its lowest nodes.
    TriangleMeshBody* mesh = meshes.body(closedMesh(), Vector3{0, 0.95f, 0}, true, 1, turned);
    PlaneBody* ground = bodies.plane(Vector3{0, 1, 0}, 0);
    run(state, mesh, ground, trianglesReachedByPlane(mesh->meshTree->root, mesh, ground->plane));
}
BENCHMARK(BM_MeshPlane)->Arg(0)->Arg(1);

void BM_MeshSphere(benchmark::State& state)
{
    MeshStore meshes;
    BodyStore bodies;
    TriangleMeshBody* mesh = meshes.body(closedMesh(), Vector3{0, 0, 0}, true, 1, turned);
    // About 1.455 from the mesh centre with radius 0.5, so the sphere reaches down to about 0.955,
    // into the bumpy surface.
    SphereBody* sphere = bodies.sphere(Vector3{0.1f, 1.45f, 0.05f}, 0.5f);
    run(state, mesh, sphere,
        trianglesReachedBySphere(mesh->meshTree->root, mesh, Sphere{sphere->position, sphere->radius}));
}
BENCHMARK(BM_MeshSphere)->Arg(0)->Arg(1);

void BM_MeshSphereFar(benchmark::State& state)
{
    MeshStore meshes;
    BodyStore bodies;
    TriangleMeshBody* mesh = meshes.body(closedMesh(), Vector3{0, 0, 0}, true, 1, turned);
    SphereBody* sphere = bodies.sphere(Vector3{0, 5, 0}, 0.5f);
    // Five above the mesh centre, the sphere meets nothing, so 0 is passed without a walk and
    // tests_per_s reads 0.
    run(state, mesh, sphere, 0);
}
BENCHMARK(BM_MeshSphereFar)->Arg(0)->Arg(1);

void BM_MeshBox(benchmark::State& state)
{
    MeshStore meshes;
    BodyStore bodies;
    TriangleMeshBody* mesh = meshes.body(closedMesh(), Vector3{0, 0, 0}, true, 1, turned);
    BoxBody* box = bodies.box(Vector3{0.1f, 1.4f, 0.05f}, Vector3{1, 1, 1});
    // For boxes the count is the tree's whole triangle count, not a walk.
    run(state, mesh, box, std::uint64_t(mesh->meshTree->triangleCount));
}
BENCHMARK(BM_MeshBox)->Arg(0)->Arg(1);

// Two closed meshes of 700 triangles, bumpy spheres (radius 1, 10%) and lumpy
// bodies like scanned models (reach about 1.2), touching or far apart.
void meshMesh(benchmark::State& state, const MeshData& model, float distance)
{
    MeshStore meshes;
    TriangleMeshBody* a = meshes.body(model, Vector3{0, 0, 0}, true, 1, turned);
    // Left unturned, b's centre lies about 1.913 from a's when distance is 1.9. The casts happen
    // before the multiply, so 700 × 700 = 490000 is formed in 64 bits.
    TriangleMeshBody* b = meshes.body(model, Vector3{0.2f, distance, 0.1f}, true);
    run(state, a, b, std::uint64_t(a->meshTree->triangleCount) * std::uint64_t(b->meshTree->triangleCount));
}
void BM_MeshMeshTouching(benchmark::State& state) { meshMesh(state, closedMesh(), 1.9f); }
void BM_MeshMeshFar(benchmark::State& state) { meshMesh(state, closedMesh(), 10.0f); }
void BM_LumpyMeshesTouching(benchmark::State& state) { meshMesh(state, lumpyMesh(25, 15, 1.0f), 1.75f); }
void BM_LumpyMeshesApart(benchmark::State& state) { meshMesh(state, lumpyMesh(25, 15, 1.0f), 3.0f); }
BENCHMARK(BM_MeshMeshTouching)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeshMeshFar)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LumpyMeshesTouching)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LumpyMeshesApart)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Baselines: the single triangle tests the walks are made of.

const Vector3 horizontal[3] = {{0, 0, 0}, {0, 0, 2}, {2, 0, 0}};
// This triangle spans y from -1 to 1 at z 0.5, so it cuts the plane of the horizontal triangle
// along x 0.5 to 0.75, inside that triangle. The above triangle lies wholly at y ≥ 1.
const Vector3 crossing[3] = {{0.5f, -1, 0.5f}, {1, -1, 0.5f}, {0.5f, 1, 0.5f}};
const Vector3 above[3] = {{0, 1, 0}, {0, 1.5f, 2}, {2, 2, 0}};

void triangleTriangle(benchmark::State& state, const Vector3* q)
{
    // The bodies are value-initialised and serve only as the pair's owners for the contacts.
    RigidBody p{}, o{};
    ContactList contacts;
    contacts.reserve(4);
    for (auto _ : state) {
        contacts.clear();
        collideTriangleTriangle(horizontal, q, &p, &o, &contacts);
        benchmark::DoNotOptimize(contacts.data());
    }
}
void BM_TriangleTriangleCrossing(benchmark::State& state) { triangleTriangle(state, crossing); }
void BM_TriangleTriangleApart(benchmark::State& state) { triangleTriangle(state, above); }
BENCHMARK(BM_TriangleTriangleCrossing);
BENCHMARK(BM_TriangleTriangleApart);

void BM_TriangleBox(benchmark::State& state)
{
    RigidBody p{}, o{};
    // Centred 0.4 up with half extents 0.5, the box reaches 0.1 below the horizontal triangle's
    // plane y = 0.
    const OrientedBox box{Vector3{1, 0.4f, 0.5f}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, Vector3{0.5f, 0.5f, 0.5f}};
    ContactList contacts;
    contacts.reserve(16);
    for (auto _ : state) {
        contacts.clear();
        collideTriangleBox(horizontal, box, &p, &o, &contacts);
        benchmark::DoNotOptimize(contacts.data());
    }
}
BENCHMARK(BM_TriangleBox);

}  // namespace
