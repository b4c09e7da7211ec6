/*
 * Moves rigid bodies through one step: it packs a body into an 18-float state and back, gives the
 * state's rate of change, sums the applied forces with gravity, and keeps the rotation
 * orthonormal. It also limits how fast and how much harder a body spins, applies collision
 * impulses, and checks the arguments. stateToBody rebuilds velocity, world inverse inertia and
 * angular velocity from the state. Velocities must be read only after it runs. bodyDerivative
 * reads the force and torque that the force functions last stored.
 */
#include "sim/rigidbody/Dynamics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>

namespace physics {
namespace rigidbody {

namespace {

Vector3 row(const Matrix3& m, int r) { return Vector3{m[r][0], m[r][1], m[r][2]}; }

void setRow(Matrix3& m, int r, const Vector3& v)
{
    m[r][0] = v.x;
    m[r][1] = v.y;
    m[r][2] = v.z;
}

// The square root is taken in double on the float squared length, then rounded back to float.
float length(const Vector3& v) { return float(std::sqrt(double(squaredLength(v)))); }

// The matrix w* with w* v = w x v.
Matrix3 star(const Vector3& w)
{
    return Matrix3{{{0.0f, -w.z, w.y}, {w.z, 0.0f, -w.x}, {-w.y, w.x, 0.0f}}};
}

}  // namespace

// Gram-Schmidt on the rotation's rows: the first row is normalised, the second loses its part
// along the first, and the third loses its parts along both. Each is then normalised.
void orthonormaliseRotation(RigidBody* body)
{
    const Vector3 r0 = row(body->rotation, 0), r1 = row(body->rotation, 1), r2 = row(body->rotation, 2);

    Vector3 e0 = r0 / length(r0);
    Vector3 e1 = r1 - e0 * dotProduct(e0, r1);
    e1 = e1 / length(e1);
    // Both projections of the third row are taken from the original row, not from a row already
    // reduced by one projection.
    const float d02 = dotProduct(e0, r2);
    const float d12 = dotProduct(e1, r2);
    Vector3 e2 = (r2 - e0 * d02) - e1 * d12;
    e2 = e2 / length(e2);

    setRow(body->rotation, 0, e0);
    setRow(body->rotation, 1, e1);
    setRow(body->rotation, 2, e2);
}

// The layout is position in 0 to 2, rotation row by row in 3 to 11, linear momentum in 12 to 14
// and angular momentum in 15 to 17.
void bodyToState(const RigidBody* body, float* s)
{
    s[0] = body->position.x;
    s[1] = body->position.y;
    s[2] = body->position.z;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) s[3 + 3 * r + c] = body->rotation[r][c];
    s[12] = body->linearMomentum.x;
    s[13] = body->linearMomentum.y;
    s[14] = body->linearMomentum.z;
    s[15] = body->angularMomentum.x;
    s[16] = body->angularMomentum.y;
    s[17] = body->angularMomentum.z;
}

void stateToBody(const float* s, RigidBody* body)
{
    body->position = Vector3{s[0], s[1], s[2]};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) body->rotation[r][c] = s[3 + 3 * r + c];
    body->linearMomentum = Vector3{s[12], s[13], s[14]};
    body->angularMomentum = Vector3{s[15], s[16], s[17]};

    // Velocity is momentum times inverse mass. The world inverse inertia composes rotation, body
    // inverse inertia and transposed rotation, and angular velocity is that times angular
    // momentum.
    body->velocity = body->linearMomentum * body->inverseMass;
    Matrix3 w = body->rotation;
    w *= body->inverseInertia;
    w *= Matrix3::transpose(body->rotation);
    body->worldInverseInertia = w;
    body->angularVelocity = body->worldInverseInertia * body->angularMomentum;
}

namespace {

void scaleSpin(RigidBody* body, const DoubleVector3& spin, double scale)
{
    // Momentum and angular velocity are scaled by the same factor, so they stay consistent with
    // each other without recomputing the inertia product.
    const Vector3& l = body->angularMomentum;
    body->angularMomentum = Vector3{float(l.x * scale), float(l.y * scale), float(l.z * scale)};
    body->angularVelocity = Vector3{float(spin.x * scale), float(spin.y * scale), float(spin.z * scale)};
}

}  // namespace

// In double throughout: a spin past 1.8e19 rad/s has no float square, and one
// past the float range is worked out again from the momentum.
double limitTurn(RigidBody* body, float h)
{
    DoubleVector3 spin = toDouble(body->angularVelocity);
    double rate = norm(spin);
    // The angle turned in a step is h times the spin rate. Past MAX_TURN, the spin is scaled by
    // MAX_TURN / (h rate), which makes h times the new rate equal MAX_TURN.
    if (double(h) * rate > MAX_TURN) {
        // An angular velocity that overflowed float is rebuilt in double from world inverse
        // inertia and momentum, which may still be finite.
        if (std::isinf(rate)) {
            const Matrix3& m = body->worldInverseInertia;
            const Vector3& l = body->angularMomentum;
            for (int r = 0; r < 3; ++r)
                spin[r] = double(m[r][0]) * l.x + double(m[r][1]) * l.y + double(m[r][2]) * l.z;
            rate = norm(spin);
        }
        // A rate that is still infinite or NaN is left unscaled. The min keeps the factor at 1 or
        // below.
        if (std::isfinite(rate)) scaleSpin(body, spin, std::min(1.0, MAX_TURN / (double(h) * rate)));
    }
    // L dot omega is twice the rotational kinetic energy. It serves as the baseline for
    // limitEnergyGrowth.
    const double energy = dot(toDouble(body->angularMomentum), toDouble(body->angularVelocity));
    return energy > 0.0 ? energy : 0.0;  // NaN too
}

// Energy L dot omega grows with the square of a spin scale, so scaling by sqrt(start/energy)
// brings it back to the start. For example, start 2 and energy 8 give a factor of 0.5, and 8 times
// 0.25 is 2. A start of zero or less skips the check.
void limitEnergyGrowth(RigidBody* body, double startEnergy)
{
    const DoubleVector3 spin = toDouble(body->angularVelocity);
    const double energy = dot(toDouble(body->angularMomentum), spin);
    if (startEnergy > 0.0 && energy > MAX_ENERGY_GROWTH * startEnergy)
        scaleSpin(body, spin, std::sqrt(startEnergy / energy));
}

// Torque is left at zero. Only forces listed for this body are added, then gravity is added as
// mass times -9.81 along y, computed in double.
void computeForceAndTorque(RigidBody* body, const std::vector<AppliedForce>& forces)
{
    body->force = Vector3::zero();
    body->torque = Vector3::zero();
    for (const AppliedForce& f : forces)
        if (f.body == body) body->force += f.force;
    const float g = float(body->mass * -9.81);
    body->force += Vector3{0.0f, g, 0.0f};
}

// bodiesByAddress must be sorted by address for binary_search. Forces on bodies not in it are
// dropped. Each run of forces for one body costs a single search.
void computeForcesAndTorques(const std::vector<RigidBody*>& bodiesByAddress, const std::vector<AppliedForce>& forces)
{
    for (RigidBody* body : bodiesByAddress) {
        body->force = Vector3::zero();
        body->torque = Vector3::zero();
    }
    // Forces come in runs for one body (the water adds a body's forces together).
    const RigidBody* body = nullptr;
    bool active = false;
    for (const AppliedForce& f : forces) {
        if (f.body != body) {
            body = f.body;
            active = std::binary_search(bodiesByAddress.begin(), bodiesByAddress.end(), f.body);
        }
        if (active) f.body->force += f.force;
    }
    for (RigidBody* body : bodiesByAddress) {
        const float g = float(body->mass * -9.81);
        body->force += Vector3{0.0f, g, 0.0f};
    }
}

// These are the rates of the state layout: velocity for position, omega-star times rotation for
// the rotation, force for linear momentum and torque for angular momentum.
void bodyDerivative(float* out, const RigidBody* body)
{
    out[0] = body->velocity.x;
    out[1] = body->velocity.y;
    out[2] = body->velocity.z;
    Matrix3 spin = star(body->angularVelocity);
    spin *= body->rotation;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[3 + 3 * r + c] = spin[r][c];
    out[12] = body->force.x;
    out[13] = body->force.y;
    out[14] = body->force.z;
    out[15] = body->torque.x;
    out[16] = body->torque.y;
    out[17] = body->torque.z;
}

// Contacts are handled one after another, and each works from the velocities left by the ones
// before it, so the list order changes the result.
void resolveCollisions(ContactList* contacts)
{
    for (Contact& c : *contacts) {
        RigidBody* a = c.bodyA;
        RigidBody* b = c.bodyB;
        // Two bodies that cannot move (static meshes, planes, a box without
        // inverse mass) would divide 0 by 0 and take the NaN into their state.
        if (a->inverseMass == 0.0f && b->inverseMass == 0.0f) continue;
        const Vector3& n = c.normal;

        const Vector3 rA = c.point - a->position;
        const Vector3 rB = c.point - b->position;
        const Vector3 uA = a->velocity + crossProduct(a->angularVelocity, rA);
        const Vector3 uB = b->velocity + crossProduct(b->angularVelocity, rB);
        // This is A's point velocity relative to B's along the normal; a negative value means the
        // points approach.
        const float vrel = dotProduct(uA - uB, n);
        // Slowly separating contacts still get an impulse; NaN gets none.
        if (!(vrel <= 0.005)) continue;

        const Vector3 kA = a->worldInverseInertia * crossProduct(rA, n);
        const float termA = dotProduct(n, crossProduct(kA, rA));
        const Vector3 kB = b->worldInverseInertia * crossProduct(rB, n);
        const float termB = dotProduct(n, crossProduct(kB, rB));
        // -(1 + e) with the restitution e = 0.6f widened to double.
        const float j = float((vrel * -1.600000023841858) /
                              ((termA + (double(b->inverseMass) + a->inverseMass)) + termB));
        const Vector3 impulse = n * j;

        // Worked out before any body is touched; a body listed on both sides (one
        // added twice) takes both changes, the second after the first.
        Vector3 linearA = a->linearMomentum, angularA = a->angularMomentum;
        linearA += impulse;
        angularA += crossProduct(rA, impulse);
        // When a equals b, B starts from A's updated momenta and the result is copied back, so the
        // one body keeps both changes.
        Vector3 linearB = a == b ? linearA : b->linearMomentum, angularB = a == b ? angularA : b->angularMomentum;
        linearB -= impulse;
        angularB -= crossProduct(rB, impulse);
        if (a == b) {
            linearA = linearB;
            angularA = angularB;
        }
        const Vector3 velocityA = linearA * a->inverseMass, velocityB = linearB * b->inverseMass;
        const Vector3 spinA = a->worldInverseInertia * angularA, spinB = b->worldInverseInertia * angularB;
        // An impulse that is not a number or overflows (a body gone bad, lever arms
        // or masses out of all proportion) would spread to every body the two
        // touch: a static body's velocity is its momentum times 0.
        if (!(isFinite(linearA) && isFinite(linearB) && isFinite(angularA) && isFinite(angularB) && isFinite(velocityA) &&
              isFinite(velocityB) && isFinite(spinA) && isFinite(spinB)))
            continue;

        a->linearMomentum = linearA;
        b->linearMomentum = linearB;
        a->angularMomentum = angularA;
        b->angularMomentum = angularB;
        a->velocity = velocityA;
        b->velocity = velocityB;
        a->angularVelocity = spinA;
        b->angularVelocity = spinB;
    }
}

void checkStep(float t0, float t1)
{
    const float h = t1 - t0;  // as the integrator forms it
    // Passes only finite times with a step from 0 to MAX_STEP. Otherwise it throws, naming which
    // condition failed.
    if (std::isfinite(t0) && std::isfinite(t1) && h >= 0.0f && h <= MAX_STEP) return;
    std::ostringstream s;
    s.precision(9);  // a step just over the bound shows as over it
    s << "simulator: the step from " << t0 << " to " << t1 << " (" << h << " s) ";
    if (!std::isfinite(t0) || !std::isfinite(t1) || !std::isfinite(h))
        s << "is not finite";
    else if (h < 0.0f)
        s << "is negative";
    else
        s << "is longer than " << MAX_STEP << " s";
    throw std::invalid_argument(s.str());
}

void requireNotHeld(const RigidBody* body, const std::vector<RigidBody*>& active,
                    const std::vector<RigidBody*>& pending)
{
    // Searches active bodies first, then pending ones. The message gives the list and the index
    // where the body was found.
    for (const auto* list : {&active, &pending}) {
        const auto found = std::find(list->begin(), list->end(), body);
        if (found == list->end()) continue;
        throw std::invalid_argument(std::string("simulator: the body is already held, as ") +
                                    (list == &active ? "active" : "pending") + " body " +
                                    std::to_string(found - list->begin()) + "; handed over twice it would collide "
                                    "with itself");
    }
}

void indexOutOfRange(const char* what, std::size_t index, std::size_t size)
{
    // Reports the index and size on stderr, then aborts; it never returns.
    std::fprintf(stderr, "physics: %s index %zu out of range (size %zu)\n", what, index, size);
    std::abort();
}

}  // namespace rigidbody
}  // namespace physics
