// Bodies whose spin one step cannot follow (see MAX_TURN in Dynamics.h): thin
// rods, flat boxes and flat meshes dropped on a floor, and a box handed an
// angular momentum of 1e25. Each keeps every value finite, lands and comes to rest.
#include "sim/rigidbody/Simulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Bodies.h"
#include "Meshes.h"

using namespace physics;
using namespace physics::rigidbody;
using namespace testing_support;

namespace {

using Sim = Simulator<ODERungeKutta>;
constexpr float H = 1.0f / 60.0f;

// Every float of the body's state and of what is derived from it.
bool allFinite(const RigidBody& b)
{
    for (const Matrix3* m : {&b.rotation, &b.worldInverseInertia})
        for (int c = 0; c < 3; ++c)
            if (!isFinite(column(*m, c))) return false;
    for (const Vector3* v :
         {&b.position, &b.linearMomentum, &b.angularMomentum, &b.velocity, &b.angularVelocity, &b.force, &b.torque})
        if (!isFinite(*v)) return false;
    return true;
}

double dot(const Vector3& a, const Vector3& b) { return dot(toDouble(a), toDouble(b)); }

// Kinetic energy per unit mass, J/kg.
double kineticEnergy(const RigidBody& b)
{
    return (dot(b.velocity, b.linearMomentum) + dot(b.angularVelocity, b.angularMomentum)) / (2.0 * b.mass);
}

// A flat strip in the body's x-z plane, length along x, of `quads` quads.
MeshData strip(float length, float width, int quads)
{
    MeshData m;
    for (int i = 0; i < quads; ++i) {
        const float x0 = length * (float(i) / float(quads) - 0.5f), x1 = length * (float(i + 1) / float(quads) - 0.5f);
        const float z = width / 2;
        m.addTriangle(Vector3{x0, 0, -z}, Vector3{x0, 0, z}, Vector3{x1, 0, z});
        m.addTriangle(Vector3{x0, 0, -z}, Vector3{x1, 0, z}, Vector3{x1, 0, -z});
    }
    return m;
}

// Turned about z: one end of a body lying along x lower than the other.
Matrix3 endDown(float angle)
{
    const float c = float(std::cos(double(angle))), s = float(std::sin(double(angle)));
    return Matrix3{{{c, -s, 0.0f}, {s, c, 0.0f}, {0.0f, 0.0f, 1.0f}}};
}

using Make = std::function<RigidBody*(BodyStore&, MeshStore&)>;

struct Drop {
    std::string name;
    Make make;
    float restHeight;  // of the centre, the body lying flat on the floor
};

// Without the bounds each of these is not finite by its 75th step;
// the strip of one quad, held to a quarter turn alone, leaps 25 units high.
const std::vector<Drop>& drops()
{
    const auto box = [](Vector3 centre, Vector3 size, Matrix3 rotation = Matrix3::identity()) -> Make {
        return [=](BodyStore& s, MeshStore&) { return s.box(centre, size, 1.0f, rotation); };
    };
    const auto flatMesh = [](float length, float width, int quads, Matrix3 rotation = Matrix3::identity()) -> Make {
        return [=](BodyStore&, MeshStore& m) {
            return m.body(strip(length, width, quads), {0, 1, 0}, true, 1.0f, rotation);
        };
    };
    static const std::vector<Drop> table = {
        {"rod 1 x 0.05 x 0.05 from 1", box({0, 1.025f, 0}, {1, 0.05f, 0.05f}), 0.025f},
        {"rod 1 x 0.05 x 0.05 from 1, an end first", box({0, 1.1f, 0}, {1, 0.05f, 0.05f}, endDown(0.1f)), 0.025f},
        {"rod 1 x 0.02 x 0.02 from 0.3", box({0, 0.31f, 0}, {1, 0.02f, 0.02f}), 0.01f},
        {"rod 1 x 0.01 x 0.01 from 1", box({0, 1.005f, 0}, {1, 0.01f, 0.01f}), 0.005f},
        {"flat box 1 x 0 x 0.01 from 1", box({0, 1, 0}, {1, 0, 0.01f}), 0.0f},
        {"flat box 1 x 0 x 0.01 from 1, tilted", box({0, 1, 0}, {1, 0, 0.01f}, Matrix3::makeRotationX(0.1f)), 0.0f},
        {"flat mesh 1 x 0.01 from 1", flatMesh(1, 0.01f, 1), 0.0f},
        {"flat mesh 1 x 0.01 from 1, an end first", flatMesh(1, 0.01f, 1, endDown(0.1f)), 0.0f},
        {"strip mesh 4 x 0.1 of one quad from 1", flatMesh(4, 0.1f, 1), 0.0f},
        {"strip mesh 4 x 0.01 of 40 quads from 1", flatMesh(4, 0.01f, 40), 0.0f},
    };
    return table;
}

// The library has no friction and no resting contact: each step's gravity
// (0.16 m/s) is taken back by a bounce of restitution 0.6, so a body lying on
// the floor keeps moving a little (a unit box reaches 0.09 J/kg). At rest here:
// over the last second, under 0.5 J/kg (a twentieth of what a fall of 1 unit
// brings) and the centre within 5 cm of where the body lies on the floor.
struct Settling {
    int firstNotFinite = 0;  // step, 0 for none
    double energy = 0.0;     // the most over the last second
    double lowest = std::numeric_limits<double>::infinity(), highest = -lowest;
};

Settling dropOnFloor(RigidBody* body, PlaneBody* floor, int steps, const std::function<void(int)>& afterStep = {})
{
    Sim sim;
    sim.addBody(floor);
    sim.addBody(body);
    sim.commitBodies();
    Settling s;
    for (int i = 1; i <= steps; ++i) {
        sim.simulate(float(i - 1) * H, float(i) * H);
        if (!allFinite(*body)) {
            s.firstNotFinite = i;
            return s;
        }
        if (afterStep) afterStep(i);
        if (i > steps - 60) {
            s.energy = std::max(s.energy, kineticEnergy(*body));
            s.lowest = std::min(s.lowest, double(body->position.y));
            s.highest = std::max(s.highest, double(body->position.y));
        }
    }
    return s;
}

void expectAtRest(const Settling& s, double restHeight)
{
    EXPECT_LT(s.energy, 0.5) << "still moving";
    EXPECT_GT(s.lowest, restHeight - 0.05) << "below the floor";
    EXPECT_LT(s.highest, restHeight + 0.05) << "above the floor";
}

TEST(SpinBounds, ThinBodiesDroppedOnTheFloorComeToRest)
{
    for (const Drop& drop : drops()) {
        SCOPED_TRACE(drop.name);
        BodyStore store;
        MeshStore meshes;
        const Settling s = dropOnFloor(drop.make(store, meshes), store.plane({0, 1, 0}, 0), 600);
        ASSERT_EQ(s.firstNotFinite, 0) << "not finite at this step";
        expectAtRest(s, drop.restHeight);
    }
}

// A unit box of mass 1 handed L = 1e25 (a spin of 6e25 rad/s) in the air. From
// its second step on (its first starts from the spin setAtRest left, 0) it
// turns at most a quarter turn a step: its spin is 6 L whatever its pose. A
// spin about a horizontal axis is taken away by its bounces on the floor; one
// about the vertical stays, as the floor, without friction, has no hold on it.
TEST(SpinBounds, BoxHandedAHugeAngularMomentumTurnsAQuarterTurnAStepAtMost)
{
    struct Case {
        Vector3 momentum;
        bool settles;
    };
    for (const Case& c : {Case{{1e25f, 0, 0}, true}, Case{{0, 0, -1e25f}, true}, Case{{0, 1e25f, 0}, false},
                          Case{{3e24f, 5e24f, -8e24f}, false}}) {
        SCOPED_TRACE(testing::Message() << "L = " << c.momentum.x << ", " << c.momentum.y << ", " << c.momentum.z);
        BodyStore store;
        BoxBody* box = store.box({0, 1.5f, 0}, {1, 1, 1});
        box->angularMomentum = c.momentum;
        double fastest = 0.0;
        const Settling s = dropOnFloor(box, store.plane({0, 1, 0}, 0), 1200, [&](int step) {
            if (step > 1) fastest = std::max(fastest, double(H) * 6.0 * norm(toDouble(box->angularMomentum)));
        });
        ASSERT_EQ(s.firstNotFinite, 0) << "not finite at this step";
        EXPECT_LE(fastest, MAX_TURN * (1 + 1e-6));
        EXPECT_GT(fastest, MAX_TURN * 0.9) << "slowed no more than to the bound";
        if (c.settles) expectAtRest(s, 0.5);
    }
}

// The bounds one at a time, on a box whose pose and inertia make the world
// inverse inertia 6 I.
TEST(SpinBounds, TurnIsScaledToAQuarterTurnKeepingItsDirection)
{
    BodyStore store;
    BoxBody* box = store.box({0, 0, 0}, {1, 1, 1});
    box->worldInverseInertia = Matrix3{{{6, 0, 0}, {0, 6, 0}, {0, 0, 6}}};

    // Within the bound, nothing changes; the energy the step starts from is L . w.
    box->angularMomentum = Vector3{9.0f, -12.0f, 0.0f};  // 15, a turn of 1.5 rad in 1/60 s
    box->angularVelocity = Vector3{54.0f, -72.0f, 0.0f};
    EXPECT_EQ(limitTurn(box, H), 9.0 * 54 + 12.0 * 72);
    EXPECT_EQ(box->angularMomentum.x, 9.0f);
    EXPECT_EQ(box->angularVelocity.y, -72.0f);

    // Past it, both scaled alike to a quarter turn.
    box->angularMomentum = Vector3{30.0f, 0.0f, -40.0f};
    box->angularVelocity = Vector3{180.0f, 0.0f, -240.0f};
    limitTurn(box, H);
    const double scale = MAX_TURN / (double(H) * 300.0);
    EXPECT_FLOAT_EQ(box->angularMomentum.x, float(30.0 * scale));
    EXPECT_FLOAT_EQ(box->angularMomentum.z, float(-40.0 * scale));
    EXPECT_FLOAT_EQ(box->angularVelocity.x, float(180.0 * scale));
    EXPECT_FLOAT_EQ(box->angularVelocity.z, float(-240.0 * scale));
    EXPECT_EQ(box->angularVelocity.y, 0.0f);

    // A spin past the float range is derived again from the momentum.
    const float huge = std::numeric_limits<float>::max();
    box->angularMomentum = Vector3{huge, 0.0f, 0.0f};
    box->angularVelocity = Vector3{std::numeric_limits<float>::infinity(), 0.0f, 0.0f};
    limitTurn(box, H);
    EXPECT_FLOAT_EQ(box->angularVelocity.x, float(MAX_TURN / H));
    EXPECT_FLOAT_EQ(box->angularMomentum.x, float(MAX_TURN / H / 6.0));

    // No number, no direction: left as it is, and no energy to keep.
    box->angularVelocity = Vector3{std::nanf(""), 1.0f, 0.0f};
    EXPECT_EQ(limitTurn(box, H), 0.0);
    EXPECT_TRUE(std::isnan(box->angularVelocity.x));
}

TEST(SpinBounds, EnergyGrownPastTheBoundIsTakenBackToWhereTheStepStarted)
{
    BodyStore store;
    BoxBody* box = store.box({0, 0, 0}, {1, 1, 1});
    box->angularMomentum = Vector3{1.0f, 2.0f, 0.0f};
    box->angularVelocity = Vector3{4.0f, 8.0f, 0.0f};  // L . w = 20

    limitEnergyGrowth(box, 20.0 / MAX_ENERGY_GROWTH);  // grown exactly the bound: kept
    EXPECT_EQ(box->angularVelocity.x, 4.0f);
    limitEnergyGrowth(box, 0.0);  // no spin before the step: nothing to go back to
    EXPECT_EQ(box->angularVelocity.x, 4.0f);

    limitEnergyGrowth(box, 1.25);  // grown 16 times: back to 1.25, the spin a quarter
    EXPECT_FLOAT_EQ(box->angularMomentum.x, 0.25f);
    EXPECT_FLOAT_EQ(box->angularMomentum.y, 0.5f);
    EXPECT_FLOAT_EQ(box->angularVelocity.x, 1.0f);
    EXPECT_FLOAT_EQ(box->angularVelocity.y, 2.0f);
}

}  // namespace
