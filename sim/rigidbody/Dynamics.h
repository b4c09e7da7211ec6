#pragma once
// The integrator-independent pieces of a simulation step.
#include <cstddef>
#include <vector>

#include "sim/rigidbody/AbstractSimulator.h"
#include "sim/rigidbody/Contact.h"
#include "sim/rigidbody/RigidBody.h"

namespace physics {
namespace rigidbody {

constexpr int STATE_SIZE = 18;  // floats of integrated state per body

// Classical Gram-Schmidt on the rows of the body's rotation.
void orthonormaliseRotation(RigidBody* body);
void bodyToState(const RigidBody* body, float* state);
// Copies the state in and recomputes velocity, world inverse inertia and angular velocity.
void stateToBody(const float* state, RigidBody* body);
// Sums the applied forces of this body plus gravity; torque stays zero.
void computeForceAndTorque(RigidBody* body, const std::vector<AppliedForce>& forces);
// computeForceAndTorque for every body at once, in one pass over the forces
// (bodiesByAddress: the same bodies, sorted by address, each once). Each body
// still sums its own forces in list order, so the results are the same.
void computeForcesAndTorques(const std::vector<RigidBody*>& bodiesByAddress, const std::vector<AppliedForce>& forces);
void bodyDerivative(float* out, const RigidBody* body);

// One pass of collision impulses in list order.
void resolveCollisions(ContactList* contacts);

// The longest step the simulator takes, in seconds: sixty times the programs'
// step of 1/60 s. The contact search looks once a step and the integration holds
// each body's velocity and forces for the whole of it, so in a longer step a body
// falls more than 4.9 units unseen by any contact; past it a caller has mixed up
// its units. (The programs' clock hands over float times, whose rounding makes
// a step longer than 1/60 s only after days of simulated time, and longer than
// this bound only after 2^24 s, 194 days.)
constexpr float MAX_STEP = 1.0f;

// Throws std::invalid_argument naming the times for a step from t0 to t1 that is
// not finite, negative or longer than MAX_STEP. A step of 0 is taken.
void checkStep(float t0, float t1);

// Throws std::invalid_argument when the body is already among the active or the
// pending bodies: held twice, it would collide with itself.
void requireNotHeld(const RigidBody* body, const std::vector<RigidBody*>& active,
                    const std::vector<RigidBody*>& pending);

[[noreturn]] void indexOutOfRange(const char* what, std::size_t index, std::size_t size);

}  // namespace rigidbody
}  // namespace physics
