#pragma once
// The library's mesh walks against the plain walks: the same records, bit for
// bit, in the same order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>

#include "Meshes.h"
#include "SearchComparison.h"

namespace testing_support {

// The sanitizer build runs every test several times slower: it tries a share of
// the poses and runs the scenes for a share of the time (long enough to land).
#ifdef MARROWFIELD_SANITIZED
constexpr int POSE_SHARE = 8;
constexpr int STEP_SHARE = 4;
#else
constexpr int POSE_SHARE = 1;
constexpr int STEP_SHARE = 1;
#endif

inline ::testing::AssertionResult sameRecords(const ContactList& plain, const ContactList& culled, const char* form)
{
    if (plain.size() != culled.size())
        return ::testing::AssertionFailure() << plain.size() << " contacts in the plain walk, " << culled.size()
                                             << " in " << form;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const Contact& f = plain[i];
        const Contact& c = culled[i];
        if (f.bodyA != c.bodyA || f.bodyB != c.bodyB || !sameBits(&f.point, &c.point, sizeof(Vector3)) ||
            !sameBits(&f.normal, &c.normal, sizeof(Vector3)) || !sameBits(&f.edgeA, &c.edgeA, sizeof(Vector3)) ||
            !sameBits(&f.edgeB, &c.edgeB, sizeof(Vector3)) || f.vertexFace != c.vertexFace)
            return ::testing::AssertionFailure() << "record " << i << " of " << plain.size() << " differs in " << form;
    }
    return ::testing::AssertionSuccess();
}

// The library's records against the plain walk's, bit for bit, for the pair in
// both orders (count: the plain walk's contacts in the order given); each form
// searches with one context kept from call to call, as a simulator's is.
class PlainComparison {
public:
    ::testing::AssertionResult operator()(RigidBody* first, RigidBody* second, std::size_t* count = nullptr)
    {
        const ::testing::AssertionResult given = compare(first, second, count);
        if (!given) return given;
        ::testing::AssertionResult exchanged = compare(second, first, nullptr);
        if (!exchanged) exchanged << " (bodies exchanged)";
        return exchanged;
    }

private:
    ::testing::AssertionResult compare(RigidBody* first, RigidBody* second, std::size_t* count)
    {
        ContactList plain, culled;
        mPlain.collide(first, second, &plain);
        mLibrary.collide(first, second, &culled);
        if (count) *count = plain.size();
        return sameRecords(plain, culled, "the library's");
    }

    SearchContext mPlain{SearchForms::plain()};
    SearchContext mLibrary;
};

inline Vector3 randomDirection(std::mt19937& random)
{
    std::normal_distribution<double> normal;
    const double x = normal(random), y = normal(random), z = normal(random);
    const double length = std::sqrt(x * x + y * y + z * z);
    return Vector3{float(x / length), float(y / length), float(z / length)};
}

// Half the largest extent of a mesh about its origin.
inline float reachOf(const MeshData& mesh)
{
    float r = 0;
    for (int i = 0; i < mesh.vertexCount(); ++i) r = std::max(r, std::sqrt(squaredLength(mesh.vertex(i))));
    return r;
}

}  // namespace testing_support
