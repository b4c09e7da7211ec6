// The simulator's search context: what it keeps per body, and the shape types it
// lets into the search.
#include "sim/rigidbody/SearchContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>

#include "Bodies.h"
#include "MeshScenes.h"
#include "Meshes.h"
#include "PlainComparison.h"
#include "RandomRotation.h"
#include "sim/rigidbody/Simulator.h"

using namespace testing_support;

namespace {

bool sameRecords(const ContactList& a, const ContactList& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].bodyA != b[i].bodyA || a[i].bodyB != b[i].bodyB ||
            std::memcmp(&a[i].point, &b[i].point, sizeof(Vector3)) != 0 ||
            std::memcmp(&a[i].normal, &b[i].normal, sizeof(Vector3)) != 0)
            return false;
    return true;
}

// Three bodies on one tree, moved between searches in one context: each keeps
// world positions of its own, so every pair of them finds what the plain walk
// finds, pose after pose.
TEST(SearchContext, BodiesSharingOneTreeKeepWorldPositionsOfTheirOwn)
{
    MeshStore meshes;
    TriangleMeshBody* first = meshes.body(lumpyMesh(18, 11, 0.5f), Vector3{0, 0, 0}, true);
    TriangleMeshBody second = *first, third = *first;  // the same tree
    const std::vector<RigidBody*> bodies{first, &second, &third};

    SearchContext library, plain(SearchForms::plain());
    std::mt19937 random(12);
    std::uniform_real_distribution<float> place(-0.6f, 0.6f);
    int touching = 0;
    for (int pose = 0; pose < 60; ++pose) {
        for (RigidBody* body : bodies) {
            // The third stays put now and then: its positions are kept, the others' not.
            if (body == &third && pose % 3 != 0) continue;
            body->position = Vector3{place(random), place(random), place(random)};
            body->rotation = randomRotation(random);
        }
        ContactList expected, found;
        plain.findContacts(bodies, &expected);
        library.findContacts(bodies, &found);
        ASSERT_TRUE(sameRecords(expected, found)) << "pose " << pose;
        touching += !expected.empty();
    }
    EXPECT_GT(touching, 30);
}

// The pair table is indexed by shape type: a body of any other type never
// reaches the search, whether it comes in through addBody, changes its type
// before commitBodies or is offered to isColliding.
TEST(SearchContext, BodiesOfUnknownShapeAreRefusedWhereTheyAreHandedOver)
{
    BodyStore store;
    Simulator<ODERungeKutta> sim;
    SphereBody* sphere = store.sphere(Vector3{0, 1, 0}, 0.5f);
    sim.addBody(sphere);

    for (const std::int32_t type : {-1, 4, 1000}) {
        BoxBody* odd = store.box(Vector3{0, 1, 0}, Vector3{1, 1, 1});
        odd->shapeType = type;
        EXPECT_THROW(sim.addBody(odd), std::invalid_argument) << type;
        EXPECT_THROW(sim.isColliding(odd), std::invalid_argument) << type;
    }
    EXPECT_THROW(sim.addBody(nullptr), std::invalid_argument);
    EXPECT_EQ(sim.mPendingBodies.size(), 1u);

    sphere->shapeType = 9;
    EXPECT_THROW(sim.commitBodies(), std::invalid_argument);
    EXPECT_EQ(sim.getNumBodies(), 0u);
    EXPECT_EQ(sim.mPendingBodies.size(), 1u);

    sphere->shapeType = SHAPE_SPHERE;
    sim.commitBodies();
    EXPECT_EQ(sim.getNumBodies(), 1u);
    sim.simulate(0.0f, 1.0f / 60.0f);
    EXPECT_EQ(sim.getNumContacts(), 0u);
}

// Whole scenes stepped twice in lockstep, with the plain forms (every pair, the
// plain walks) and with the library's: every body's state and every contact list
// the same, bit for bit, at every step.

bool sameState(const RigidBody* a, const RigidBody* b)
{
    // position, rotation, linear and angular momentum: the integrated state.
    return std::memcmp(&a->position, &b->position, sizeof(float) * 18) == 0 &&
           std::memcmp(&a->velocity, &b->velocity, sizeof a->velocity) == 0 &&
           std::memcmp(&a->angularVelocity, &b->angularVelocity, sizeof a->angularVelocity) == 0;
}

::testing::AssertionResult sameStep(const Simulator<ODERungeKutta>& plain, const Simulator<ODERungeKutta>& culled)
{
    if (plain.mContacts.size() != culled.mContacts.size())
        return ::testing::AssertionFailure() << plain.mContacts.size() << " contacts with the plain walks, "
                                             << culled.mContacts.size() << " with the culled ones";
    for (std::size_t i = 0; i < plain.mContacts.size(); ++i) {
        const Contact& f = plain.mContacts[i];
        const Contact& c = culled.mContacts[i];
        // Body pointers differ between the scenes; their places in the lists must not.
        auto index = [](const Simulator<ODERungeKutta>& sim, const RigidBody* b) {
            return std::find(sim.mBodies.begin(), sim.mBodies.end(), b) - sim.mBodies.begin();
        };
        if (index(plain, f.bodyA) != index(culled, c.bodyA) || index(plain, f.bodyB) != index(culled, c.bodyB) ||
            !sameBits(&f.point, &c.point, sizeof(Vector3)) || !sameBits(&f.normal, &c.normal, sizeof(Vector3)))
            return ::testing::AssertionFailure() << "contact " << i << " differs";
    }
    for (std::size_t i = 0; i < plain.mBodies.size(); ++i)
        if (!sameState(plain.mBodies[i], culled.mBodies[i]))
            return ::testing::AssertionFailure() << "body " << i << " differs";
    return ::testing::AssertionSuccess();
}

template <class Scene, class Step>
void compareTrajectories(Scene& plain, Scene& culled, int steps, Step step)
{
    int touchingSteps = 0;
    plain.sim.searchContext().setForms(SearchForms::plain());
    for (int i = 0; i < steps / STEP_SHARE; ++i) {
        step(plain);
        step(culled);
        ASSERT_TRUE(sameStep(plain.sim, culled.sim)) << "step " << i;
        touchingSteps += !plain.sim.mContacts.empty();
    }
    EXPECT_GT(touchingSteps, steps / STEP_SHARE / 2) << "the bodies should spend most steps in contact";
}

TEST(MeshCullingTrajectory, TumbleOfTwoMeshesSpheresAndABoxInTheEnclosure)
{
    // 20 s at 1/120 s: the meshes and bodies fall, tumble and come to rest.
    const MeshData model = lumpyMesh(15, 7, 0.3f);
    TumbleScene plain(model), culled(model);
    compareTrajectories(plain, culled, 2400, [](TumbleScene& s) { s.step(TumbleScene::STEP); });
}

TEST(MeshCullingTrajectory, TwoLargeMeshesDroppedOnEachOtherInTheEnclosure)
{
    // 20 s at 1/60 s of two meshes nearly as wide as the enclosure, often touching.
    const MeshData model = lumpyMesh(15, 7, 1.0f);
    StackScene plain(model), culled(model);
    compareTrajectories(plain, culled, 1200, [](StackScene& s) { s.step(StackScene::STEP); });
}

TEST(MeshCullingTrajectory, MeshAndSpheresDroppedOnTheTerrain)
{
    // 20 s at 1/60 s: the mesh lands among the spheres on the terrain and rolls
    // down into the basin.
    const MeshData model = lumpyMesh(15, 7, 0.75f);
    LakeScene plain(model, false), culled(model, false);
    compareTrajectories(plain, culled, 1200, [](LakeScene& s) { s.subStep(); });
}

}  // namespace
