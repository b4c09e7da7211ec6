#pragma once
// Contact lists compared bit for bit: the library's search against its plain
// forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "sim/rigidbody/BroadPhase.h"
#include "sim/rigidbody/Contact.h"
#include "sim/rigidbody/SearchContext.h"

namespace testing_support {

using physics::Vector3;
using physics::rigidbody::BroadPhase;
using physics::rigidbody::Contact;
using physics::rigidbody::ContactList;
using physics::rigidbody::RigidBody;
using physics::rigidbody::SearchContext;
using physics::rigidbody::SearchForms;
using physics::rigidbody::SphereBody;
using physics::rigidbody::SHAPE_SPHERE;

#ifdef MARROWFIELD_SANITIZED
constexpr int SHARE = 8;  // of the scenes and steps, under the sanitizers
#else
constexpr int SHARE = 1;
#endif

inline bool sameBits(const void* a, const void* b, std::size_t n) { return std::memcmp(a, b, n) == 0; }

// Every field of every record, as bits; the first difference, or "".
inline std::string difference(const ContactList& a, const ContactList& b)
{
    if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        const Contact &x = a[i], &y = b[i];
        if (x.bodyA != y.bodyA || x.bodyB != y.bodyB || !sameBits(&x.point, &y.point, sizeof(Vector3)) ||
            !sameBits(&x.normal, &y.normal, sizeof(Vector3)) || !sameBits(&x.edgeA, &y.edgeA, sizeof(Vector3)) ||
            !sameBits(&x.edgeB, &y.edgeB, sizeof(Vector3)) || x.vertexFace != y.vertexFace)
            return "contact " + std::to_string(i);
    }
    return "";
}

// The contacts of the plain search and of the broad phase over the same bodies.
inline std::string searchDifference(const std::vector<RigidBody*>& bodies, std::size_t* count = nullptr)
{
    ContactList plain, broad;
    SearchContext plainSearch(SearchForms::plain());
    plainSearch.findContacts(bodies, &plain);
    // Every pair with a contact may touch (else the broad phase would drop it).
    double largest = 0;
    for (const RigidBody* b : bodies)
        if (b->shapeType == SHAPE_SPHERE) {
            const double r = std::fabs(double(static_cast<const SphereBody*>(b)->radius));
            if (std::isfinite(r)) largest = std::max(largest, r);
        }
    for (std::size_t i = 0; i < bodies.size(); ++i)
        for (std::size_t j = i + 1; j < bodies.size(); ++j) {
            ContactList pair;
            plainSearch.collide(bodies[i], bodies[j], &pair);
            if (!pair.empty() &&
                !BroadPhase::mayTouch(BroadPhase::reachOf(bodies[i], largest), BroadPhase::reachOf(bodies[j], largest)))
                return "pair " + std::to_string(i) + " (shape " + std::to_string(bodies[i]->shapeType) + ") and " +
                       std::to_string(j) + " (shape " + std::to_string(bodies[j]->shapeType) + ") touch";
        }
    SearchContext search;
    search.findContacts(bodies, &broad);
    if (count) *count = plain.size();
    std::string d = difference(plain, broad);
    if (!d.empty()) return d;
    // Again with the same context: what it keeps from step to step must not matter.
    search.findContacts(bodies, &broad);
    return difference(plain, broad);
}

}  // namespace testing_support
