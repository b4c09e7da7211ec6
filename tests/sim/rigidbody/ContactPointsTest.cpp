// The hashed duplicate check against its plain form, the scan of the whole list.
#include "sim/rigidbody/ContactPoints.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "Bodies.h"
#include "Meshes.h"
#include "SearchComparison.h"

using namespace physics;
using namespace physics::rigidbody;
using namespace testing_support;

namespace {

// Many contacts in one list, some of them at exactly the same point from
// different pairs (spheres in one place on one mesh): the hashed check drops the
// same ones as the scan.
TEST(ContactPoints, HashedDuplicateCheckDropsWhatTheScanDrops)
{
    BodyStore store;
    MeshStore meshes;
    std::vector<RigidBody*> bodies{meshes.body(floorMesh(4.0f, 40), Vector3::zero())};
    for (int i = 0; i < 60; ++i) {
        const float x = float(i % 8) - 3.5f, z = float(i / 8) - 3.5f;
        bodies.push_back(store.sphere(Vector3{x, 0.2f, z}, 0.3f));
        if (i % 3 == 0) bodies.push_back(store.sphere(Vector3{x, 0.2f, z}, 0.3f));  // the same point again
    }
    bodies.push_back(meshes.body(floorMesh(4.0f, 40), Vector3{0, 0.01f, 0}, false, 1.0f, Matrix3::makeRotationX(0.01f)));
    std::size_t count = 0;
    EXPECT_EQ(searchDifference(bodies, &count), "");
    EXPECT_GT(count, 200u);
}

}  // namespace
