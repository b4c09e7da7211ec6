/*
 * Tests the rigid-body initialisers and the checks that `Simulator::addBody` repeats on the bodies
 * it is handed. The first tests trace exact inertia values. Table-driven tests then run each bad
 * or borderline input through `refusal` and match the start of the message it reports, where an
 * empty expected message means the input is accepted. The later tests check that a refused mesh
 * leaves its record untouched. They also check that a record built over NaN-filled memory ends up
 * at rest and falls under two simulator steps.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "Bodies.h"
#include "Meshes.h"
#include "Refusal.h"
#include "sim/rigidbody/MeshTree.h"
#include "sim/rigidbody/RigidBody.h"
#include "sim/rigidbody/Simulator.h"

using namespace physics;
using namespace physics::rigidbody;

namespace {

// Sizes are full edge lengths: 1, 2 and 3 give half extents 0.5, 1 and 1.5. With mass 12, m/12 is
// 1, so the diagonal is 2²+3² = 13, 1²+3² = 10 and 1²+2² = 5, and the inverse diagonal is 1/13,
// 0.1 and 0.2.
TEST(BodyInit, BoxInertiaOfASolidBox)
{
    BoxBody box;
    initBox(&box, 12.0f, 1.0f, 2.0f, 3.0f);
    EXPECT_EQ(box.shapeType, SHAPE_BOX);
    EXPECT_EQ(box.mass, 12.0f);
    EXPECT_EQ(box.inverseMass, 1.0f / 12.0f);
    EXPECT_EQ(box.halfExtents.x, 0.5f);
    EXPECT_EQ(box.halfExtents.y, 1.0f);
    EXPECT_EQ(box.halfExtents.z, 1.5f);
    EXPECT_EQ(box.inertia[0][0], 13.0f);
    EXPECT_EQ(box.inertia[1][1], 10.0f);
    EXPECT_EQ(box.inertia[2][2], 5.0f);
    EXPECT_EQ(box.inertia[0][1], 0.0f);
    EXPECT_FLOAT_EQ(box.inverseInertia[0][0], 1.0f / 13.0f);
    EXPECT_FLOAT_EQ(box.inverseInertia[1][1], 0.1f);
    EXPECT_FLOAT_EQ(box.inverseInertia[2][2], 0.2f);
    EXPECT_EQ(box.inverseInertia[2][0], 0.0f);
}

// The unit inertia does not depend on mass or radius; only the inverse mass follows the mass, and
// it must equal 1/mass exactly.
TEST(BodyInit, SphereInertiaIsAlwaysIdentity)
{
    for (float mass : {0.5f, 1.0f, 40.0f}) {
        SphereBody s;
        initSphere(&s, mass, 3.0f);
        EXPECT_EQ(s.shapeType, SHAPE_SPHERE);
        EXPECT_EQ(s.radius, 3.0f);
        EXPECT_EQ(s.inverseMass, 1.0f / mass);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(s.inertia[r][c], r == c ? 1.0f : 0.0f);
                EXPECT_EQ(s.inverseInertia[r][c], r == c ? 1.0f : 0.0f);
            }
    }
}

// A default-constructed plane record starts with an all-zero plane before any initialiser runs.
TEST(BodyInit, PlaneIsStaticAndCopiedAsGiven)
{
    PlaneBody p;
    EXPECT_EQ(p.plane.normal.x, 0.0f);
    EXPECT_EQ(p.plane.normal.y, 0.0f);
    EXPECT_EQ(p.plane.normal.z, 0.0f);
    EXPECT_EQ(p.plane.d, 0.0f);

    // Length 1.00005 lies within the 0.0001 tolerance checked further down, so it is accepted and
    // stored unscaled.
    initPlane(&p, Plane{Vector3{0.0f, 1.00005f, 0.0f}, -3.0f});  // not normalised, and kept so
    EXPECT_EQ(p.shapeType, SHAPE_PLANE);
    // A plane is static through an inverse mass of 0, while its mass reads 1 and both inertia
    // matrices stay zero.
    EXPECT_EQ(p.mass, 1.0f);
    EXPECT_EQ(p.inverseMass, 0.0f);
    EXPECT_EQ(p.plane.normal.y, 1.00005f);
    EXPECT_EQ(p.plane.d, -3.0f);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(p.inertia[r][c], 0.0f);
            EXPECT_EQ(p.inverseInertia[r][c], 0.0f);
        }
}

}  // namespace

namespace {

// The inertia diagonal is one double expression, mass / 12.0 * (sum of two squares),
// rounded once; float squares or a float mass / 12 would give other floats.
TEST(BodyInit, BoxInertiaIsOneDoubleExpression)
{
    // Counts the cases where the all-float formula would round differently. Without such cases,
    // the exact comparisons below could not tell the double rule from the float one.
    int differsFromFloat = 0;
    for (int i = 1; i <= 100; ++i) {
        const float mass = 0.37f * i, sx = 0.113f * i, sy = 1.7f + 0.071f * i, sz = 2.9f - 0.013f * i;
        BoxBody box;
        initBox(&box, mass, sx, sy, sz);
        const double x2 = double(sx) * sx, y2 = double(sy) * sy, z2 = double(sz) * sz;
        // The squares are formed in double, so the only float rounding is the final cast; the
        // result must match it bit for bit.
        EXPECT_EQ(box.inertia[0][0], float(mass / 12.0 * (y2 + z2)));
        EXPECT_EQ(box.inertia[1][1], float(mass / 12.0 * (x2 + z2)));
        EXPECT_EQ(box.inertia[2][2], float(mass / 12.0 * (x2 + y2)));
        EXPECT_EQ(box.halfExtents.y, float(sy * 0.5));
        // Compares against the float formula only to count differences, not to fail the test.
        if (box.inertia[0][0] != mass / 12.0f * (sy * sy + sz * sz)) ++differsFromFloat;
    }
    EXPECT_GT(differsFromFloat, 0) << "the cases must tell the two rules apart";
}

}  // namespace


namespace {

// Shared by the refusal tables below; NaN also checks that messages print it as "nan".
const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

using testing_support::refusal;

TEST(BodyInit, BadMassesAndSizesAreRefusedNamingTheValue)
{
    testing_support::MeshData cube = testing_support::boxMesh(Vector3{1, 1, 1});
    // Builds a call that initialises a body from the shared cube. It deletes whatever tree an
    // accepted call built; a refused call leaves the zero-initialised tree null.
    auto mesh = [&](float mass, bool dynamic) {
        return [&cube, mass, dynamic] {
            TriangleMeshBody body{};
            initTriangleMesh(&body, mass, cube.vertexCount(), cube.vertices.data(), cube.triangleCount(),
                             cube.indices.data(), dynamic);
            delete body.meshTree;
        };
    };
    // The next float above the reach. The sphere exactly at `MAX_BODY_REACH` is accepted and this
    // one is refused, so the bound is inclusive, although both print as 1e+06.
    const float justAbove = std::nextafter(MAX_BODY_REACH, inf);
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* message;  // "" when the body is taken
    };
    // Worked limits: 1e-39 is accepted as positive, but its inverse, 1e39, exceeds the float
    // range. A 2e6 box has half extents of 1e6, exactly the reach. A heavy box gives 1e30/12·4e12
    // ≈ 3.3e41, so its inertia overflows. An edge of 1e-2 gives an inertia near 1.7e-11, whose
    // inverse fits.
    const Case cases[] = {
        {"sphere of mass NaN", [] { SphereBody s; initSphere(&s, nan, 1); }, "sphere: mass nan is not a finite"},
        {"sphere of mass -1", [] { SphereBody s; initSphere(&s, -1, 1); }, "sphere: mass -1 is not a finite positive"},
        {"sphere of mass 0", [] { SphereBody s; initSphere(&s, 0, 1); }, "sphere: mass 0 is not a finite positive"},
        {"sphere of infinite mass", [] { SphereBody s; initSphere(&s, inf, 1); }, "sphere: mass inf is not"},
        {"sphere whose inverse mass overflows", [] { SphereBody s; initSphere(&s, 1e-39f, 1); },
         "sphere: mass 1e-39 has no float inverse or weight"},
        {"sphere whose weight overflows", [] { SphereBody s; initSphere(&s, 1e38f, 1); },
         "sphere: mass 1e+38 has no float inverse or weight"},
        {"sphere of radius -1", [] { SphereBody s; initSphere(&s, 1, -1); }, "sphere: radius -1 is negative"},
        {"sphere of radius NaN", [] { SphereBody s; initSphere(&s, 1, nan); }, "sphere: radius nan is not finite"},
        {"sphere just beyond the reach", [=] { SphereBody s; initSphere(&s, 1, justAbove); },
         "sphere: radius 1e+06 reaches beyond 1e+06 from the centre"},
        {"sphere at the reach", [] { SphereBody s; initSphere(&s, 1, MAX_BODY_REACH); }, ""},
        {"sphere of radius 0", [] { SphereBody s; initSphere(&s, 1, 0); }, ""},
        {"box of mass NaN", [] { BoxBody b; initBox(&b, nan, 1, 1, 1); }, "box: mass nan"},
        {"box of size y -2", [] { BoxBody b; initBox(&b, 1, 1, -2, 1); }, "box: size y -2 is negative"},
        {"box of infinite size z", [] { BoxBody b; initBox(&b, 1, 1, 1, inf); }, "box: size z inf is not finite"},
        {"box 1e20 across", [] { BoxBody b; initBox(&b, 1, 1e20f, 1e20f, 1e20f); }, "box: size x 1e+20 reaches beyond"},
        {"box flat in y", [] { BoxBody b; initBox(&b, 1, 1, 0, 1); }, ""},
        {"box at the reach", [] { BoxBody b; initBox(&b, 1, 2e6f, 2e6f, 2e6f); }, ""},
        {"heavy box at the reach", [] { BoxBody b; initBox(&b, 1e30f, 2e6f, 1, 1); },
         "box: mass and size give an inertia of inf"},
        // Its inertia is a float, but the determinant of it underflows when the
        // inverse rounds it to one.
        {"box of mass 1e-6 and edge 1e-4", [] { BoxBody b; initBox(&b, 1e-6f, 1e-4f, 1e-4f, 1e-4f); },
         "box: mass and size give an inertia of 1.66667e-15 whose inverse inf is beyond the float range"},
        {"box of mass 1e-6 and edge 1e-2", [] { BoxBody b; initBox(&b, 1e-6f, 1e-2f, 1e-2f, 1e-2f); }, ""},
        {"plane of zero normal", [] { PlaneBody p; initPlane(&p, Plane{Vector3{0, 0, 0}, 1}); },
         "plane: normal (0, 0, 0) is zero"},
        {"plane of a NaN normal", [] { PlaneBody p; initPlane(&p, Plane{Vector3{0, nan, 1}, 1}); },
         "plane: normal (0, nan, 1) is not finite"},
        {"plane of an infinite normal", [] { PlaneBody p; initPlane(&p, Plane{Vector3{-inf, 0, 0}, 1}); },
         "plane: normal (-inf, 0, 0) is not finite"},
        {"plane of an infinite offset", [] { PlaneBody p; initPlane(&p, Plane{Vector3{0, 1, 0}, inf}); },
         "plane: offset d inf is not finite"},
        {"plane of a tiny normal", [] { PlaneBody p; initPlane(&p, Plane{Vector3{0, 1e-30f, 0}, 1}); },
         "plane: normal (0, 1e-30, 0) has length 1e-30, not 1 (within 0.0001); normalise it"},
        {"plane of a normal twice too long", [] { PlaneBody p; initPlane(&p, Plane{Vector3{0, 2, 0}, 0}); },
         "plane: normal (0, 2, 0) has length 2, not 1"},
        {"plane of a normal half too short", [] { PlaneBody p; initPlane(&p, Plane{Vector3{0, 0, -0.5f}, 0}); },
         "plane: normal (0, 0, -0.5) has length 0.5, not 1"},
        {"plane of a normal typed with three decimals",
         [] { PlaneBody p; initPlane(&p, Plane{Vector3{0.707f, 0.707f, 0}, 0}); },
         "plane: normal (0.707, 0.707, 0) has length 0.999849, not 1"},
        {"plane of a normal just beyond the tolerance",
         [] { PlaneBody p; initPlane(&p, Plane{Vector3{0, 0, 1.00011f}, 0}); }, "plane: normal (0, 0, 1.00011) has"},
        {"plane of a normal just within the tolerance",
         [] { PlaneBody p; initPlane(&p, Plane{Vector3{0, 0, 0.99991f}, 0}); }, ""},
        {"plane of a normal typed with four decimals",
         [] { PlaneBody p; initPlane(&p, Plane{Vector3{-0.7071f, 0, 0.7071f}, 0}); }, ""},
        {"plane of a normal normalised in float", [] {
             // A normal normalised in float is rarely of length exactly 1, but it lands within the
             // tolerance.
             Vector3 n{1, 2, 3};
             normalise(n);
             PlaneBody p;
             initPlane(&p, Plane{n, 0});
         }, ""},
        {"movable mesh of mass NaN", mesh(nan, true), "mesh: mass nan"},
        {"static mesh of mass -4", mesh(-4, false), "mesh: mass -4"},
        {"static mesh of mass 4", mesh(4, false), ""},
    };
    // Each case runs in isolation through `refusal`, which returns the message or an empty string
    // when nothing was refused.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message = refusal(c.call);
        // An empty expected message means the body must be taken without complaint.
        if (*c.message == 0) {
            EXPECT_EQ(message, "");
        } else {
            // Expected texts are prefixes: the message must start with them, and any further
            // detail it adds is not checked.
            EXPECT_EQ(message.find(c.message), 0u) << message;
        }
    }
}

TEST(BodyInit, MeshWithAVertexNotFiniteOrTooFarIsRefusedAndTheBodyKept)
{
    // Covers a NaN, an infinity and a finite coordinate beyond the 1e6 reach, each of which must
    // be caught per vertex.
    for (float bad : {nan, -inf, -2e6f}) {
        SCOPED_TRACE(bad);
        testing_support::MeshData m = testing_support::boxMesh(Vector3{1, 1, 1});
        // Vertices are packed as three floats each, so vertex 5's y is at 3·5+1 = 16.
        m.vertices[3 * 5 + 1] = bad;  // vertex 5, y
        TriangleMeshBody body{};
        // A marker value; after the refusal, mass 7 and the null tree show the initialiser wrote
        // nothing before it refused.
        body.mass = 7.0f;
        const std::string message = refusal([&] {
            initTriangleMesh(&body, 1.0f, m.vertexCount(), m.vertices.data(), m.triangleCount(), m.indices.data(),
                             true);
        });
        EXPECT_EQ(message.find("mesh: vertex 5 at "), 0u) << message;
        EXPECT_EQ(body.meshTree, nullptr);
        EXPECT_EQ(body.mass, 7.0f);
    }
}

// What the simulator takes: bodies changed after their initialiser are checked
// again where they are handed over.
TEST(BodyInit, SimulatorRefusesBadBodiesItIsHanded)
{
    testing_support::BodyStore store;
    testing_support::MeshStore meshes;
    // Never passed to an initialiser; its default shape type, -1, is what the simulator reports.
    SphereBody uninitialised;
    struct Case {
        const char* name;
        std::function<RigidBody*()> make;
        const char* message;
    };
    const Case cases[] = {
        {"sphere record that no initialiser filled", [&] { return &uninitialised; },
         "simulator: body of unknown shape type -1"},
        {"sphere whose mass became NaN",
         [&] {
             RigidBody* b = store.sphere(Vector3{0, 1, 0}, 0.5f);
             b->mass = nan;
             return b;
         },
         "sphere: mass nan"},
        {"box of negative inverse mass",
         [&] {
             // Stores hand out valid bodies; each case then spoils one field to test the
             // simulator's own recheck.
             RigidBody* b = store.box(Vector3{0, 1, 0}, Vector3{1, 1, 1});
             b->inverseMass = -1;
             return b;
         },
         "box: inverse mass -1 is negative or not finite"},
        {"sphere grown beyond the reach",
         [&] {
             SphereBody* b = store.sphere(Vector3{0, 1, 0}, 0.5f);
             b->radius = 1e30f;
             return b;
         },
         "sphere: radius 1e+30 reaches beyond"},
        {"box of a NaN half extent",
         [&] {
             BoxBody* b = store.box(Vector3{0, 1, 0}, Vector3{1, 1, 1});
             b->halfExtents.z = nan;
             return b;
         },
         "box: half extent z nan is not finite"},
        {"mesh body without a tree",
         [&] {
             TriangleMeshBody* b = meshes.body(testing_support::boxMesh(Vector3{1, 1, 1}), Vector3{0, 1, 0}, true);
             delete b->meshTree;
             b->meshTree = nullptr;
             return b;
         },
         "mesh: no mesh tree"},
        {"box whose inverse inertia became infinite",
         [&] {
             RigidBody* b = store.box(Vector3{0, 1, 0}, Vector3{1, 1, 1});
             // The message recomputes the inertia of a 1-sized unit-mass box, 1/12·(1+1) ≈
             // 0.166667, and names the bad inverse.
             b->inverseInertia[1][1] = inf;
             return b;
         },
         "box: mass and size give an inertia of 0.166667 whose inverse inf is beyond"},
        {"plane whose normal became zero",
         [&] {
             PlaneBody* b = store.plane(Vector3{0, 1, 0}, 0.0f);
             b->plane.normal = Vector3::zero();
             return b;
         },
         "plane: normal (0, 0, 0) is zero"},
        {"plane whose normal became twice too long",
         [&] {
             PlaneBody* b = store.plane(Vector3{0, 1, 0}, 0.0f);
             b->plane.normal.y = 2.0f;
             return b;
         },
         "plane: normal (0, 2, 0) has length 2, not 1"},
        {"sphere at a NaN position",
         [&] {
             RigidBody* b = store.sphere(Vector3{0, 1, 0}, 0.5f);
             b->position.y = nan;
             return b;
         },
         "sphere: position (0, nan, 0) is not finite"},
        {"mesh at an infinite position",
         [&] {
             RigidBody* b = meshes.body(testing_support::boxMesh(Vector3{1, 1, 1}), Vector3{0, 1, 0}, true);
             b->position.x = -inf;
             return b;
         },
         "mesh: position (-inf, 1, 0) is not finite"},
        {"box of a NaN rotation",
         [&] {
             RigidBody* b = store.box(Vector3{0, 1, 0}, Vector3{1, 1, 1});
             b->rotation[2][1] = nan;
             return b;
         },
         "box: rotation (1, 0, 0; 0, 1, 0; 0, nan, 1) is not finite"},
        {"plane of an infinite rotation",
         [&] {
             RigidBody* b = store.plane(Vector3{0, 1, 0}, 0.0f);
             b->rotation = Matrix3::identity();
             b->rotation[0][2] = inf;
             return b;
         },
         "plane: rotation (1, 0, inf; 0, 1, 0; 0, 0, 1) is not finite"},
        {"box of an infinite linear momentum",
         [&] {
             RigidBody* b = store.box(Vector3{0, 1, 0}, Vector3{1, 1, 1});
             b->linearMomentum = Vector3{0, 0, inf};
             return b;
         },
         "box: linear momentum (0, 0, inf) is not finite"},
        {"sphere of a NaN angular momentum",
         [&] {
             RigidBody* b = store.sphere(Vector3{0, 1, 0}, 0.5f);
             b->angularMomentum = Vector3{nan, 0, 0};
             return b;
         },
         "sphere: angular momentum (nan, 0, 0) is not finite"},
        {"box moving fast and turned",
         [&] {
             // Huge but finite momenta and a turned rotation must still be accepted, since only
             // non-finite values are refused here.
             RigidBody* b = store.box(Vector3{0, 1e5f, 0}, Vector3{1, 1, 1}, 1.0f, Matrix3::makeRotationX(2.0f));
             b->linearMomentum = Vector3{3e30f, 0, -1};
             b->angularMomentum = Vector3{0, -1e20f, 0};
             return b;
         },
         ""},
        {"plane", [&] { return store.plane(Vector3{0, 1, 0}, 0.0f); }, ""},
        {"static box",
         [&] {
             RigidBody* b = store.box(Vector3{0, 1, 0}, Vector3{1, 1, 1});
             // An inverse mass of zero is allowed, making a static box rather than a bad one.
             b->inverseMass = 0;
             return b;
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh simulator per case, so each queue holds at most the one body handed to it.
        Simulator<ODERungeKutta> sim;
        RigidBody* body = c.make();
        const std::string message = refusal([&] { sim.addBody(body); });
        if (*c.message == 0) {
            EXPECT_EQ(message, "");
            // An accepted body waits in the pending queue until `commitBodies`; a refused one must
            // never reach it.
            EXPECT_EQ(sim.mPendingBodies.size(), 1u);
        } else {
            EXPECT_EQ(message.find(c.message), 0u) << message;
            EXPECT_TRUE(sim.mPendingBodies.empty());
        }
    }
}

// The fields of a record that setAtRest writes, in its order.
std::vector<float> atRestFields(const RigidBody& b)
{
    // Flattens the state fields in a fixed order so that two records can be compared with a single
    // vector equality.
    std::vector<float> fields;
    const auto add = [&](const Vector3& v) { fields.insert(fields.end(), {v.x, v.y, v.z}); };
    // Reads nine consecutive floats from the first element, relying on the matrix storing its rows
    // contiguously.
    const auto addMatrix = [&](const Matrix3& m) { fields.insert(fields.end(), &m[0][0], &m[0][0] + 9); };
    add(b.position);
    addMatrix(b.rotation);
    add(b.linearMomentum);
    add(b.angularMomentum);
    addMatrix(b.worldInverseInertia);
    add(b.velocity);
    add(b.angularVelocity);
    add(b.force);
    add(b.torque);
    return fields;
}

// A record made without setAtRest holds what setAtRest gives at the origin,
// whatever its memory held before, and falls from there like one set at rest.
TEST(BodyInit, RecordsStartAtRestWithoutSetAtRest)
{
    testing_support::MeshData cube = testing_support::boxMesh(Vector3{0.5f, 0.5f, 0.5f});
    struct Case {
        const char* name;
        std::function<RigidBody*(void*)> make;  // in the given memory
    };
    const Case cases[] = {
        {"box", [](void* memory) { auto* b = new (memory) BoxBody; initBox(b, 2, 1, 1, 1); return b; }},
        {"sphere", [](void* memory) { auto* b = new (memory) SphereBody; initSphere(b, 2, 0.5f); return b; }},
        {"mesh", [&](void* memory) {
             auto* b = new (memory) TriangleMeshBody;
             initTriangleMesh(b, 2, cube.vertexCount(), cube.vertices.data(), cube.triangleCount(),
                              cube.indices.data(), true);
             return b;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer is aligned and sized for the largest of the three record types, so each case
        // can be placement-constructed in it.
        alignas(TriangleMeshBody) alignas(BoxBody) alignas(SphereBody) unsigned char
            memory[std::max({sizeof(BoxBody), sizeof(SphereBody), sizeof(TriangleMeshBody)})];
        // All-ones bytes give NaN floats; any field the constructor or initialiser leaves unset
        // stays NaN. The comparison below then fails, because NaN never equals itself.
        std::memset(memory, 0xff, sizeof memory);  // NaN in every float
        RigidBody* body = c.make(memory);
        // A copy put at rest explicitly is the reference; setting it at the origin must reproduce
        // what the initialiser alone gave.
        RigidBody atRest = *body;
        setAtRest(&atRest, Vector3::zero());
        EXPECT_EQ(atRestFields(*body), atRestFields(atRest));
        // An id of 0 as well shows the id was written rather than left over from the garbage.
        EXPECT_EQ(body->id, 0);

        Simulator<ODERungeKutta> sim;
        // Goes through the checked `addBody` path and then `commitBodies`, so the body becomes
        // active before stepping.
        sim.addBody(body);
        sim.commitBodies();
        // Two 1/60 steps: the body must drop below 0 in y while x, z and the rotation's y-y entry
        // stay exactly as at rest.
        sim.simulate(0.0f, 1.0f / 60.0f);
        sim.simulate(1.0f / 60.0f, 2.0f / 60.0f);
        EXPECT_LT(body->position.y, 0.0f);
        EXPECT_EQ(body->position.x, 0.0f);
        EXPECT_EQ(body->position.z, 0.0f);
        EXPECT_EQ(body->rotation[1][1], 1.0f);
        // Placement-new records are never destroyed, so the mesh tree is freed by hand; boxes and
        // spheres leave nothing to free.
        if (body->shapeType == SHAPE_TRIANGLE_MESH) delete static_cast<TriangleMeshBody*>(body)->meshTree;
    }
}

}  // namespace
