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

// Two bounds on a body's spin, for the bodies whose spin one step cannot follow:
// rods, plates and flat meshes, whose inertia about one axis is so small that a
// contact off that axis spins them at hundreds of radians a second, and bodies
// handed an angular momentum out of all proportion.
//
// A step moves the rotation R to R + h (w x R), which is no rotation: its rows
// grow by up to sqrt(1 + (h |w|)^2) and are made orthonormal again only at the
// start of the next step. In between, the world inverse inertia and the angular
// velocity are derived from the grown matrix, and the next contact impulses use
// them. For an evenly shaped body the derived spin is up to 1 + (h |w|)^2 times
// the true one; once a step turns a body by about a radian, each step turns the
// next one further, until the state is not finite. For a body whose inertia is
// far from even it goes wrong sooner: a matrix turned that far in one straight
// step lays the angular momentum on the body's weakest axis, and the derived
// spin and rotational energy jump a hundredfold in one step, which the next
// landing turns into a leap.
//
// The library applies no torque, so during a step a body's angular momentum
// stays as it is, and its rotational energy should too. So before a step a body
// is slowed to turn at most MAX_TURN, a quarter turn, and after it, a rotational
// energy grown more than MAX_ENERGY_GROWTH times is taken back to where the step
// started. Neither acts on a body whose spin the step follows: at a quarter turn
// the rows grow by at most sqrt(1 + MAX_TURN^2) = 1.86, and an evenly shaped
// body's derived energy by at most 1 + MAX_TURN^2 = 3.47 times. In the programs'
// scenes the fastest body, a crate struck by a ball in steps of 1/120 s, turns
// 0.70 rad in a step, and no step grows a body's rotational energy by more than
// a few per cent.
constexpr double MAX_TURN = 1.5707963267948966;
constexpr double MAX_ENERGY_GROWTH = 4.0;

// Before a step of h seconds: slows a body whose angular velocity would turn it
// by more than MAX_TURN to exactly MAX_TURN, its angular momentum scaled by the
// same factor, their directions kept. An angular velocity past the float range
// is derived again, in double, from the angular momentum; a spin that is not a
// number is left as it is. Returns twice the rotational energy the step starts
// from, L . w in double (0 for a body that does not spin).
double limitTurn(RigidBody* body, float h);
// After the step, with what limitTurn returned: scales the angular momentum and
// velocity of a body whose rotational energy grew more than MAX_ENERGY_GROWTH
// times back to the energy it started from.
void limitEnergyGrowth(RigidBody* body, double startEnergy);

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
