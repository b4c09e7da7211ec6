// Whole trajectories of the scenes the programs stand for, pinned as digests.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "MeshScenes.h"
#include "Meshes.h"

using namespace physics;
using namespace physics::rigidbody;
using namespace testing_support;

namespace {

// A digest of every body's state and derived fields, every contact and the water
// surface after each step: the bits of a whole trajectory.
class TrajectoryDigest {
public:
    template <class Scene>
    void add(const Scene& scene)
    {
        constexpr std::size_t state = offsetof(RigidBody, torque) + sizeof(Vector3) - offsetof(RigidBody, position);
        for (const RigidBody* b : scene.sim.mBodies) mix(&b->position, state);
        for (const Contact& c : scene.sim.mContacts) {
            mix(&c.point, sizeof(Vector3));
            mix(&c.normal, sizeof(Vector3));
            mix(&c.edgeA, sizeof(Vector3));
            mix(&c.edgeB, sizeof(Vector3));
        }
    }
    void addWater(const physics::water::WaterSimulator& water)
    {
        mix(water.mSurface.data, sizeof(float) * water.mSurface.size());
    }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 1469598103934665603ull;  // FNV-1a
    void mix(const void* data, std::size_t n)
    {
        const unsigned char* c = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) hash_ = (hash_ ^ c[i]) * 1099511628211ull;
    }
};

// The scenes' trajectories as the library stepped them before its broad phase,
// the box-sphere pair's early rejection, the hashed duplicate check and the
// derivative reuse of the integration stages: pinned digests, one running on
// after the other (enclosures of 200 and 50 bodies, a tumble, a lake with water).
// A change to these scenes or their meshes (tests/support) needs new digests,
// taken from the library as it was before those changes.
TEST(Trajectories, StayWhatTheLibraryGaveBeforeItsBroadPhase)
{
    TrajectoryDigest digest;
    {
        EnclosureScene s(150, 50);
        for (int i = 0; i < 600; ++i) {
            s.step(1.0f / 120.0f);
            digest.add(s);
        }
    }
    EXPECT_EQ(digest.value(), 0x1a98f5d39a1c09c4ull) << "enclosure of 200";
    {
        EnclosureScene s(38, 12);
        for (int i = 0; i < 600; ++i) {
            s.step(1.0f / 120.0f);
            digest.add(s);
        }
    }
    EXPECT_EQ(digest.value(), 0xa01a1720f78777cdull) << "enclosure of 50";
    {
        TumbleScene s(lumpyMesh(18, 11, 0.5f));
        for (int i = 0; i < 600; ++i) {
            s.step(TumbleScene::STEP);
            digest.add(s);
        }
    }
    EXPECT_EQ(digest.value(), 0xdfbbe1cf4368607full) << "tumble";
    {
        LakeScene s(lumpyMesh(18, 11, 0.75f), true);
        for (int i = 0; i < 400; ++i) {
            s.subStep();
            digest.add(s);
            digest.addWater(*s.water);
        }
    }
    EXPECT_EQ(digest.value(), 0x325a0290f510d71dull) << "lake";
}

}  // namespace
