/*
 * Tests the rigid-body Simulator with the Runge-Kutta integrator: where the integrator rounds at
 * each stage, how one step turns gravity and applied forces into momentum and then velocity, how
 * rotations are re-orthonormalised and world inertia follows, the order of listener calls, and how
 * bodies are queued, committed and refused. addBody only queues a body as pending; commitBodies
 * appends the pending bodies to the active list, and simulate integrates only active bodies. Many
 * tests recompute the expected value with the same float and double steps as the code under test,
 * so they can compare with EXPECT_EQ bit for bit. Refusals are read back as message strings
 * through refusal.
 */
#include "sim/rigidbody/Simulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "Bodies.h"
#include "Meshes.h"
#include "Refusal.h"

using namespace physics;
using namespace physics::rigidbody;
using testing_support::BodyStore;

namespace {

using Sim = Simulator<ODERungeKutta>;
// Most tests step by this amount, with step i running from i * kStep to (i + 1) * kStep.
const float kStep = 1.0f / 60.0f;

TEST(RungeKutta, ClassicalResultForExponentialGrowth)
{
    ODERungeKutta rk;
    rk.resize(1);
    const float x0 = 1.0f;
    float x1 = 0.0f;
    auto f = [](float, float* x, float* xdot, void*) { xdot[0] = x[0]; };
    rk.integrate(&x0, &x1, 0.0f, 0.1f, f, nullptr);
    // With x' = x, classical RK4 over h = 0.1 gives 1 + h + h²/2 + h³/6 + h⁴/24 = 1.10517083, just
    // under e^0.1 = 1.10517092, so the tolerance of 1e-7 tells the four-stage result apart from
    // the exact exponential.
    EXPECT_NEAR(x1, 1.1051708f, 1e-7f);
}

TEST(Simulator, EmptySimulatorOnlyCountsSteps)
{
    Sim sim;
    BodyStore store;
    SphereBody* pending = store.sphere(Vector3{0, 1, 0}, 0.5f);
    // Never committed, so the body stays pending: simulate only counts steps and leaves its
    // position and momentum alone.
    sim.addBody(pending);
    sim.simulate(0.0f, kStep);
    sim.simulate(kStep, 2 * kStep);
    EXPECT_EQ(sim.mStepCount, 2);
    EXPECT_EQ(sim.getNumBodies(), 0u);
    EXPECT_EQ(pending->position.y, 1.0f);
    EXPECT_EQ(pending->linearMomentum.y, 0.0f);
}

TEST(Simulator, BodyAtRestGainsMomentumBeforeItMoves)
{
    Sim sim;
    BodyStore store;
    SphereBody* s = store.sphere(Vector3{0, 5, 0}, 0.5f, 5.0f);
    sim.addBody(s);
    sim.commitBodies();

    sim.simulate(0.0f, kStep);
    // Gravity with 9.81 as a double: for mass 5 the float constant would differ.
    const double g = float(5.0f * -9.81);
    // This guard makes sure the case can fail: if both roundings agreed, the next line could not
    // tell which constant the step used.
    ASSERT_NE(float(g), 5.0f * -9.81f);
    const double h = kStep;
    // Gravity is constant, so all four stages give the same k = g, and the weighted sum h/6 * ((k2
    // + k3) * 2 + k1 + k4) is rebuilt here in double from a momentum of 0.
    EXPECT_EQ(s->linearMomentum.y, float(0.0 + h / 6.0 * ((g + g) * 2.0 + g + g)));
    EXPECT_FLOAT_EQ(s->linearMomentum.y, -5.0f * 9.81f / 60.0f);
    // The position derivative is the velocity at the start of the step, which is still 0, so the
    // first step moves nothing.
    EXPECT_EQ(s->position.y, 5.0f) << "the step uses the velocity at its start";
    EXPECT_EQ(s->velocity.y, s->linearMomentum.y * s->inverseMass);

    const float v = s->velocity.y;
    sim.simulate(kStep, 2 * kStep);
    // The second step moves the body by h times the velocity left by the first step.
    EXPECT_FLOAT_EQ(s->position.y, 5.0f + kStep * v);
}

TEST(Simulator, AppliedForcesActAtTheCentreUntilCleared)
{
    Sim sim;
    BodyStore store;
    BoxBody* box = store.box(Vector3{0, 0, 0}, Vector3{1, 1, 1}, 1.0f);
    SphereBody* outsider = store.sphere(Vector3{9, 9, 9}, 1.0f);
    sim.addBody(box);
    sim.commitBodies();

    // Away from the centre of mass, yet no torque; gravity cancelled.
    sim.addForce(Vector3{0.5f, 0.5f, 0.5f}, Vector3{3.0f, 9.81f, 0.0f}, box);
    // The outsider was never added, so its force must reach no body in the step.
    sim.addForce(Vector3::zero(), Vector3{100.0f, 0, 0}, outsider);
    sim.simulate(0.0f, kStep);
    EXPECT_FLOAT_EQ(box->linearMomentum.x, 3.0f * kStep);
    // The upward 9.81 on a body of mass 1 cancels gravity only up to rounding, hence NEAR and not
    // EQ.
    EXPECT_NEAR(box->linearMomentum.y, 0.0f, 1e-6f);
    EXPECT_EQ(box->angularMomentum.x, 0.0f);
    EXPECT_EQ(box->angularMomentum.y, 0.0f);
    EXPECT_EQ(box->angularMomentum.z, 0.0f);
    EXPECT_EQ(box->torque.z, 0.0f);
    EXPECT_EQ(outsider->linearMomentum.x, 0.0f);

    // Added forces stay in mForces and act on every step until clearForces empties the list.
    sim.simulate(kStep, 2 * kStep);  // still applied
    EXPECT_FLOAT_EQ(box->linearMomentum.x, 6.0f * kStep);
    sim.clearForces();
    EXPECT_TRUE(sim.mForces.empty());
    sim.simulate(2 * kStep, 3 * kStep);
    EXPECT_FLOAT_EQ(box->linearMomentum.x, 6.0f * kStep);
}

// The step sums all bodies' forces in one pass; each body must still get the sum
// of its own forces in list order (these values round differently in any other
// order), runs of one body or interleaved, and forces on other bodies stay out.
TEST(Simulator, ForcesOfAllBodiesMatchEachBodysOwnSum)
{
    BodyStore store;
    BoxBody* box = store.box(Vector3{0, 0, 0}, Vector3{1, 1, 1}, 2.0f);
    SphereBody* ball = store.sphere(Vector3{3, 0, 0}, 0.5f, 0.3f);
    SphereBody* outsider = store.sphere(Vector3{9, 9, 9}, 1.0f);
    const std::vector<RigidBody*> bodies{box, ball};
    std::vector<RigidBody*> byAddress = bodies;
    std::sort(byAddress.begin(), byAddress.end());

    const Vector3 big{1e8f, -3e7f, 0.1f}, small{1.0f, 0.7f, 1e-9f};
    const std::vector<AppliedForce> forces{
        {Vector3::zero(), big, box},       {Vector3::zero(), small, ball},    {Vector3::zero(), small, box},
        {Vector3::zero(), small, box},     {Vector3::zero(), big * -1.0f, box}, {Vector3::zero(), big, outsider},
        {Vector3::zero(), big, ball},      {Vector3::zero(), small, ball},    {Vector3::zero(), big * -1.0f, ball}};

    std::vector<Vector3> expected;
    for (RigidBody* b : bodies) {
        // Each body's own sum is taken first, in list order, as the reference.
        computeForceAndTorque(b, forces);
        expected.push_back(b->force);
        // Filling force and torque with 5 means a body that the one-pass sum skipped or added onto
        // would show up as a mismatch.
        b->force = Vector3{5, 5, 5};
        b->torque = Vector3{5, 5, 5};
    }
    outsider->force = Vector3{7, 7, 7};
    // Bodies are passed sorted by address, so the one-pass sum cannot rely on bodies coming in the
    // list's own order.
    computeForcesAndTorques(byAddress, forces);
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        EXPECT_EQ(bodies[i]->force.x, expected[i].x) << i;
        EXPECT_EQ(bodies[i]->force.y, expected[i].y) << i;
        EXPECT_EQ(bodies[i]->force.z, expected[i].z) << i;
        EXPECT_EQ(squaredLength(bodies[i]->torque), 0.0f);
    }
    // The outsider is not in the body list, so its force must stay exactly as set.
    EXPECT_EQ(outsider->force.x, 7.0f);
    // The box's x components add to exactly 2, but summed in list order the 1s are lost against
    // 1e8 (float spacing 8 there) before the -1e8 cancels it, so a result of 2 would mean another
    // order was used.
    EXPECT_NE(expected[0].x, 2.0f) << "the forces must round differently in another order";
}

TEST(Simulator, StaticPlaneNeverMoves)
{
    Sim sim;
    BodyStore store;
    PlaneBody* floor = store.plane(Vector3{0, 1, 0}, 0.0f);
    sim.addBody(floor);
    sim.commitBodies();
    for (int i = 0; i < 10; ++i) sim.simulate(i * kStep, (i + 1) * kStep);
    // Gravity still adds to the plane's momentum, yet its velocity and angular velocity stay zero,
    // so it never moves.
    EXPECT_LT(floor->linearMomentum.y, -1.0f);  // gravity still reaches its momentum
    EXPECT_EQ(floor->velocity.y, 0.0f);
    EXPECT_EQ(floor->angularVelocity.x, 0.0f);
    EXPECT_EQ(floor->position.y, -7.0f);
}

TEST(Simulator, RotationsAreOrthonormalisedAndInertiaFollows)
{
    Sim sim;
    BodyStore store;
    Matrix3 skewed = Matrix3::makeRotationX(0.4f);
    skewed[0][0] = 1.01f;
    skewed[2][1] += 0.02f;
    BoxBody* box = store.box(Vector3::zero(), Vector3{1, 2, 3}, 3.0f, skewed);
    box->angularMomentum = Vector3{0.3f, -0.2f, 0.5f};
    sim.addBody(box);
    sim.commitBodies();
    sim.simulate(0.0f, kStep);

    const Matrix3& r = box->rotation;
    for (int i = 0; i < 3; ++i) {
        const Vector3 row{r[i][0], r[i][1], r[i][2]};
        // Only near 1: the rows are orthonormalised, then the step's own rotation update bends
        // them slightly again.
        EXPECT_NEAR(squaredLength(row), 1.0f, 1e-3f) << "row " << i;  // nearly: the step itself skews it
    }
    Matrix3 w = r;
    w *= box->inverseInertia;
    // World inverse inertia is R * I⁻¹ * Rᵀ in this order; the bitwise comparison below fails for
    // any other grouping.
    w *= Matrix3::transpose(r);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(box->worldInverseInertia[i][j], w[i][j]);
    const Vector3 av = box->worldInverseInertia * box->angularMomentum;
    // Angular velocity is derived from world inverse inertia times angular momentum, again matched
    // bit for bit.
    EXPECT_EQ(box->angularVelocity.x, av.x);
}

TEST(Simulator, SecondCommitAppendsAfterExistingBodies)
{
    Sim sim;
    BodyStore store;
    SphereBody* a = store.sphere(Vector3{0, 0, 0}, 1);
    SphereBody* b = store.sphere(Vector3{5, 0, 0}, 1);
    SphereBody* c = store.sphere(Vector3{10, 0, 0}, 1);
    sim.addBody(a);
    sim.addBody(b);
    sim.commitBodies();
    sim.simulate(0.0f, kStep);
    sim.addBody(c);
    // Added after a step but not committed, c is not yet counted.
    EXPECT_EQ(sim.getNumBodies(), 2u);
    sim.commitBodies();
    ASSERT_EQ(sim.getNumBodies(), 3u);
    EXPECT_EQ(sim.getBody(0), a);
    EXPECT_EQ(sim.getBody(1), b);
    EXPECT_EQ(sim.getBody(2), c);
    EXPECT_TRUE(sim.mPendingBodies.empty());
    sim.simulate(kStep, 2 * kStep);
    // The appended body is integrated from its first step after the commit.
    EXPECT_LT(c->linearMomentum.y, 0.0f);
}

TEST(SimulatorDeathTest, IndexOutOfRangeEndsTheProcess)
{
    Sim sim;
    BodyStore store;
    sim.addBody(store.sphere(Vector3::zero(), 1));
    sim.commitBodies();
    // With one body, index 1 is out of range, and a single sphere has no contacts, so index 0 is
    // too; both calls end the process.
    EXPECT_DEATH(sim.getBody(1), "body index 1 out of range");
    EXPECT_DEATH(sim.getContact(0), "contact index 0 out of range");
}

// Writes a tagged entry for each callback into a shared log; preStep adds the step count, so the
// log shows that counting starts at 1.
struct Recorder : StepListener {
    std::vector<std::string>* log;
    std::string name;
    void preStep(AbstractSimulator*, int count, float, float) override
    {
        log->push_back(name + ":pre" + std::to_string(count));
    }
    void afterCollision(AbstractSimulator*) override { log->push_back(name + ":collision"); }
    void postStep(AbstractSimulator*) override { log->push_back(name + ":post"); }
};

TEST(Simulator, NotifiesNonNullListenersInOrder)
{
    Sim sim;
    std::vector<std::string> log;
    Recorder first, second;
    first.log = second.log = &log;
    first.name = "1";
    second.name = "2";
    // The null entry in the middle must be skipped without ending the listener loop.
    sim.mListeners = {&first, nullptr, &second};
    sim.simulate(0.0f, kStep);
    // Each phase reaches every listener in list order before the next phase starts.
    EXPECT_EQ(log, (std::vector<std::string>{"1:pre1", "2:pre1", "1:collision", "2:collision", "1:post", "2:post"}));
}

}  // namespace

namespace {

// The four stages with their rounding: h a float, h * 0.5 and h / 6
// in double, every stored stage value a float.
TEST(RungeKutta, StagesRoundWhereStored)
{
    constexpr int n = 300;
    ODERungeKutta rk;
    rk.resize(n);
    std::vector<float> x0(n), x1(n);
    for (int i = 0; i < n; ++i) x0[i] = 1.0f - 0.0173f * i;
    // h = 0.65 makes h / 6 a value that is not a float, so a rounding moved to any other place
    // changes the result.
    const float t0 = 0.1f, t1 = 0.75f;  // a long step, h / 6 not a float: every rounding shows
    std::vector<float> times;
    auto f = [](float t, float* x, float* xdot, void* u) {
        static_cast<std::vector<float>*>(u)->push_back(t);
        for (int i = 0; i < n; ++i) xdot[i] = x[i] * (1.5f + 0.01f * i) - 0.25f * t;
    };
    rk.integrate(x0.data(), x1.data(), t0, t1, f, &times);

    const float h = t1 - t0;
    const double half = h * 0.5;
    // The midpoint time is t0 + h * 0.5 taken in double and rounded to float when passed; the
    // second and third stages share it.
    EXPECT_EQ(times, (std::vector<float>{t0, float(t0 + half), float(t0 + half), float(t0 + double(h))}));
    for (int i = 0; i < n; ++i) {
        const auto d = [i](float t, float x) { return x * (1.5f + 0.01f * i) - 0.25f * t; };
        const float k1 = d(t0, x0[i]);
        // Stage inputs are formed in double (k * half) and rounded to float where they are stored.
        const float k2 = d(float(t0 + half), float(x0[i] + k1 * half));
        const float k3 = d(float(t0 + half), float(x0[i] + k2 * half));
        const float k4 = d(float(t0 + double(h)), float(x0[i] + double(k3) * h));
        // The final combination is done in double and rounded once to float.
        ASSERT_EQ(x1[i], float(x0[i] + h / 6.0 * ((double(k2) + k3) * 2.0 + k1 + k4))) << i;
    }
    EXPECT_EQ(x0[0], 1.0f) << "x0 is only read";
}

// dxdt reads the bodies, never the stage states: all four stages see the
// derivative at t0, so the rotation moves by exactly h times star(w) * R.
TEST(Simulator, EveryStageSeesTheDerivativeAtTheStart)
{
    Sim sim;
    BodyStore store;
    BoxBody* box = store.box(Vector3{0, 2, 0}, Vector3{1, 2, 3}, 2.0f, Matrix3::makeRotationX(0.5f));
    box->angularMomentum = Vector3{0.8f, -1.3f, 2.1f};
    // Set directly and unrelated to the angular momentum, so the test can show the derivative
    // reads this stored value rather than recomputing it per stage.
    box->angularVelocity = Vector3{3.0f, -2.0f, 5.0f};  // as the application left it
    box->velocity = Vector3{0.5f, 0.0f, -0.25f};
    sim.addBody(box);
    sim.commitBodies();
    const float t0 = 0.25f, t1 = t0 + kStep;
    sim.simulate(t0, t1);

    // In mState the body's position takes slots 0 to 2 and its rotation rows take slots 3 to 11.
    const float* s0 = sim.mState.get();  // the state handed to the integrator
    const Vector3 w{3.0f, -2.0f, 5.0f};
    Matrix3 r0;
    for (int i = 0; i < 9; ++i) r0.m[i / 3][i % 3] = s0[3 + i];
    // The skew matrix star(w), so that f = star(w) * R0 is the rotation derivative at t0.
    Matrix3 f{{{0.0f, -w.z, w.y}, {w.z, 0.0f, -w.x}, {-w.y, w.x, 0.0f}}};
    f *= r0;
    const float h = t1 - t0;
    // With all four stages equal to d, this mirrors the weighted sum, rounding included, for one
    // entry.
    const auto step = [h](float x, float d) { return float(x + h / 6.0 * ((double(d) + d) * 2.0 + d + d)); };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(box->rotation[r][c], step(r0[r][c], f[r][c])) << r << c;
    // The position follows the velocity set above even though the linear momentum is zero, so it
    // too is read from the body at t0.
    EXPECT_EQ(box->position.x, step(0.0f, 0.5f));
    EXPECT_EQ(box->position.z, step(0.0f, -0.25f));
}

// Classical Gram-Schmidt on the rows: the third row's two projections are both
// taken from the row as it was, with Vector3 rounding at every node.
TEST(Simulator, RotationRowsAreOrthonormalisedByClassicalGramSchmidt)
{
    BodyStore store;
    Matrix3 skewed{{{0.9f, 0.31f, -0.2f}, {0.45f, 1.1f, 0.27f}, {-0.33f, 0.38f, 0.95f}}};
    BoxBody* box = store.box(Vector3::zero(), Vector3{1, 1, 1}, 1.0f, skewed);
    orthonormaliseRotation(box);

    // Lengths are taken in double and rounded to float, as in the code under test.
    const auto length = [](const Vector3& v) { return float(std::sqrt(double(squaredLength(v)))); };
    const Vector3 r0{skewed[0][0], skewed[0][1], skewed[0][2]}, r1{skewed[1][0], skewed[1][1], skewed[1][2]},
        r2{skewed[2][0], skewed[2][1], skewed[2][2]};
    const Vector3 e0 = r0 / length(r0);
    Vector3 e1 = r1 - e0 * dotProduct(e0, r1);
    e1 = e1 / length(e1);
    const Vector3 partial = r2 - e0 * dotProduct(e0, r2);
    Vector3 e2 = partial - e1 * dotProduct(e1, r2);
    const Vector3 modified = partial - e1 * dotProduct(e1, partial);
    // Classical subtracts both projections from the original r2; modified subtracts the second
    // from the partial result. This guard makes sure the chosen matrix separates the two.
    ASSERT_NE(e2.x, modified.x) << "the case must tell classical from modified Gram-Schmidt";
    e2 = e2 / length(e2);

    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(box->rotation[0][c], e0[c]);
        EXPECT_EQ(box->rotation[1][c], e1[c]);
        EXPECT_EQ(box->rotation[2][c], e2[c]);
    }
}

TEST(Simulator, StateHandedToTheIntegratorIsOrthonormal)
{
    Sim sim;
    BodyStore store;
    Matrix3 skewed = Matrix3::makeRotationX(0.4f);
    skewed[0][1] = 0.05f;
    skewed[2][2] *= 1.1f;
    BoxBody* box = store.box(Vector3::zero(), Vector3{1, 2, 3}, 3.0f, skewed);
    box->angularVelocity = Vector3{1.0f, 2.0f, -1.5f};
    sim.addBody(box);
    // A second body gives a state of more than one body, while the box stays first, at slots 3 to
    // 11.
    sim.addBody(store.sphere(Vector3{5, 0, 0}, 1.0f));
    sim.commitBodies();
    for (int step = 0; step < 3; ++step) {
        sim.simulate(step * kStep, (step + 1) * kStep);
        const float* s = sim.mState.get();
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                double dot = 0.0;
                // Dot products of the stored rows, taken in double, must be within 1e-6 of the
                // identity after every step.
                for (int k = 0; k < 3; ++k) dot += double(s[3 + 3 * i + k]) * s[3 + 3 * j + k];
                EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-6) << "step " << step << " rows " << i << j;
            }
    }
}


// Two bodies that cannot move may touch (a static mesh dipping below a static
// floor, overlapping static meshes, a box without inverse mass on the floor):
// they must stay where they are and keep carrying what rests on them.
TEST(Simulator, TouchingStaticBodiesStayPutAndCarryTheirLoad)
{
    enum Pair { MESH_BELOW_FLOOR, OVERLAPPING_MESHES, MASSLESS_BOX_BELOW_FLOOR };
    for (Pair pair : {MESH_BELOW_FLOOR, OVERLAPPING_MESHES, MASSLESS_BOX_BELOW_FLOOR}) {
        SCOPED_TRACE(int(pair));
        Sim sim;
        BodyStore store;
        testing_support::MeshStore meshes;
        const testing_support::MeshData ground = testing_support::floorMesh(2.0f, 4);
        std::vector<RigidBody*> statics;
        if (pair == MESH_BELOW_FLOOR) {
            statics = {store.plane(Vector3{0, 1, 0}, 0.0f), meshes.body(ground, Vector3{0, -0.01f, 0})};
        } else if (pair == OVERLAPPING_MESHES) {
            statics = {meshes.body(ground, Vector3{0, 0, 0}),
                       meshes.body(ground, Vector3{0, 0, 0}, false, 1.0f, Matrix3::makeRotationX(0.01f))};
        } else {
            BoxBody* box = store.box(Vector3{0, -0.2f, 0}, Vector3{4.0f, 0.5f, 4.0f});
            // Zero inverse mass and zero inverse inertia make this box immovable, like the plane
            // and the meshes in the other pairs.
            box->inverseMass = 0.0f;
            box->inverseInertia = Matrix3::zero();
            box->worldInverseInertia = Matrix3::zero();
            statics = {store.plane(Vector3{0, 1, 0}, 0.0f), box};
        }
        for (RigidBody* b : statics) sim.addBody(b);
        SphereBody* load = store.sphere(Vector3{0.1f, 0.3f, -0.3f}, 0.25f);
        sim.addBody(load);
        sim.commitBodies();
        std::vector<Vector3> where;
        for (RigidBody* b : statics) where.push_back(b->position);

        const float h = 1.0f / 120.0f;
        // 200 steps of 1/120 s, about 1.7 s, long enough for the sphere to land and settle.
        for (int i = 0; i < 200; ++i) sim.simulate(i * h, (i + 1) * h);
        auto same = [](const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
        for (std::size_t k = 0; k < statics.size(); ++k) {
            EXPECT_TRUE(same(statics[k]->position, where[k]));
            EXPECT_TRUE(same(statics[k]->velocity, Vector3::zero()));
            EXPECT_TRUE(same(statics[k]->angularVelocity, Vector3::zero()));
            // Momentum still collects gravity, but contact between the two immovable bodies must
            // not turn it into inf or NaN.
            EXPECT_TRUE(std::isfinite(statics[k]->linearMomentum.y));
        }
        // The sphere's radius is 0.25, so a centre above 0.2 means it has not sunk through its
        // support.
        EXPECT_GT(load->position.y, 0.2f);  // still on top, not through the floor
    }
}

using testing_support::refusal;

// A step that would make every body not a number for good, or that no caller
// means, is refused before anything moves; the programs' steps, and one of 0,
// are taken.
TEST(Simulator, StepsItCannotTakeAreRefusedAndChangeNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float t0, t1;
        const char* message;  // "" when the step is taken
    };
    const Case cases[] = {
        {0.0f, nan, "simulator: the step from 0 to nan (nan s) is not finite"},
        {inf, 1.0f, "simulator: the step from inf to 1 (-inf s) is not finite"},
        {0.0f, inf, "simulator: the step from 0 to inf (inf s) is not finite"},
        {-3e38f, 3e38f, "simulator: the step from -3.00000001e+38 to 3.00000001e+38 (inf s) is not finite"},
        {1.0f, 0.5f, "simulator: the step from 1 to 0.5 (-0.5 s) is negative"},
        {0.0f, std::nextafter(MAX_STEP, 2.0f), "simulator: the step from 0 to 1.00000012 (1.00000012 s) is longer than 1 s"},
        {5.0f, 3600.0f, "simulator: the step from 5 to 3600 (3595 s) is longer than 1 s"},
        {0.0f, MAX_STEP, ""},
        {2.0f, 2.0f, ""},
        {10.0f, 10.0f + 1.0f / 60.0f, ""},
        {1e6f, 1e6f + 1.0f / 60.0f, ""},  // the clock's rounding after days of running
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.t0 << " to " << c.t1);
        Sim sim;
        BodyStore store;
        SphereBody* ball = store.sphere(Vector3{0, 5, 0}, 0.5f);
        sim.addBody(ball);
        sim.commitBodies();
        const std::string message = refusal([&] { sim.simulate(c.t0, c.t1); });
        // An empty message marks a step that must be taken.
        if (*c.message == 0) {
            EXPECT_EQ(message, "");
            EXPECT_EQ(sim.mStepCount, 1);
            EXPECT_TRUE(std::isfinite(ball->linearMomentum.y));
        } else {
            EXPECT_EQ(message, c.message);
            // A refused step must not count, and it leaves momentum at its starting 0.
            EXPECT_EQ(sim.mStepCount, 0);
            EXPECT_EQ(ball->linearMomentum.y, 0.0f);
        }
        if (c.t0 == c.t1) {
            EXPECT_EQ(ball->linearMomentum.y, 0.0f);  // a step of 0 changes nothing
        }
        // A single step moves the position by the starting velocity, which is 0, so the ball stays
        // at height 5 whether or not the step is taken.
        EXPECT_EQ(ball->position.y, 5.0f);
    }
}

// Held twice, a body collides with itself: a second hand-over, before or after
// the commit, is refused and leaves both lists as they were.
TEST(Simulator, BodyHandedOverTwiceIsRefused)
{
    BodyStore store;
    SphereBody* a = store.sphere(Vector3{0, 0, 0}, 1);
    SphereBody* b = store.sphere(Vector3{5, 0, 0}, 1);
    {
        Sim sim;
        sim.addBody(a);
        sim.addBody(b);
        // The message names the pending slot of the first hand-over, here index 1.
        EXPECT_EQ(refusal([&] { sim.addBody(b); }),
                  "simulator: the body is already held, as pending body 1; handed over twice it would collide "
                  "with itself");
        EXPECT_EQ(sim.mPendingBodies.size(), 2u);
    }
    {
        Sim sim;
        sim.addBody(a);
        sim.addBody(b);
        sim.commitBodies();
        // find returning 0 means the message starts with this prefix.
        EXPECT_EQ(refusal([&] { sim.addBody(a); }).find("simulator: the body is already held, as active body 0"), 0u);
        EXPECT_TRUE(sim.mPendingBodies.empty());
        // The refused hand-over queued nothing, so this commit leaves exactly the two bodies.
        sim.commitBodies();
        EXPECT_EQ(sim.getNumBodies(), 2u);
        sim.simulate(0.0f, kStep);
        // a and b are 5 apart with radius 1, so any contact here could only come from a body
        // paired with itself.
        EXPECT_EQ(sim.getNumContacts(), 0u);
    }
}

}  // namespace
