/*
 * Tests for copying a rigid body's pose onto Ogre scene nodes. `toOgreQuaternion` must turn the
 * body's rotation matrix into a quaternion with the same sense and layout. `copyPose` must set a
 * node's position and orientation but not its scale, and must refuse any pose that is not finite.
 * `copyPoses` walks the simulator's bodies alongside a list of nodes and returns the indices of
 * the bodies it could not copy. The shell's wrappers log each such body once, however many frames
 * repeat it.
 */
#include "frame/PoseCopy.h"
#include "frame/TestShell.h"

#include <OgreMatrix3.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "HeadlessOgre.h"
#include "LogCapture.h"

namespace {

using physics::Matrix3;
using physics::rigidbody::RigidBody;

Matrix3 rotationY(float angle)
{
    // A right-handed rotation about +y. It combines with `makeRotationX` below so that the round
    // trip is tested on a matrix with no symmetry to hide a transpose.
    const float c = std::cos(angle), s = std::sin(angle);
    return Matrix3{{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
}

TEST(PoseCopy, IdentityRotationIsTheIdentityQuaternion)
{
    EXPECT_TRUE(toOgreQuaternion(Matrix3::identity()).equals(Ogre::Quaternion::IDENTITY, Ogre::Radian(1e-6f)));
}

// Catches a transposed copy: the body's rotation about +x (turning +y towards
// +z) must come out as Ogre's rotation about +x by the same angle, not minus it.
TEST(PoseCopy, RotationAboutXKeepsItsSense)
{
    const Ogre::Quaternion q = toOgreQuaternion(Matrix3::makeRotationX(0.7f));
    // A rotation by 0.7 rad about +x gives w = cos(0.35) and x = sin(0.35), because a quaternion
    // holds half the angle.
    EXPECT_NEAR(q.w, std::cos(0.35), 1e-6);
    EXPECT_NEAR(q.x, std::sin(0.35), 1e-6);
    EXPECT_NEAR(q.y, 0, 1e-6);
    EXPECT_NEAR(q.z, 0, 1e-6);
}

TEST(PoseCopy, QuaternionTurnsBackIntoTheBodyRotation)
{
    Matrix3 r = Matrix3::makeRotationX(0.4f);
    r *= rotationY(-1.1f);
    Ogre::Matrix3 back;
    toOgreQuaternion(r).ToRotationMatrix(back);
    // Each element is compared at the same row and column, so a copy that swapped rows and columns
    // would fail on the off-diagonal terms.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) EXPECT_NEAR(back[row][col], r[row][col], 1e-6) << row << "," << col;
}

RigidBody bodyAt(float x, float y, float z, const Matrix3& rotation)
{
    // Value-initialised, so every field not set below starts at zero.
    RigidBody body{};
    body.position = {x, y, z};
    body.rotation = rotation;
    return body;
}

TEST(PoseCopy, NodeTakesPositionAndOrientationButKeepsItsScale)
{
    // A standalone node with no creator is enough to test the pose that is set on it.
    Ogre::SceneNode node(nullptr);
    node.setScale(0.2f, 0.2f, 0.2f);
    copyPose(bodyAt(1, 2.5f, -3, Matrix3::makeRotationX(0.7f)), &node);
    EXPECT_EQ(node.getPosition(), Ogre::Vector3(1, 2.5f, -3));
    EXPECT_TRUE(node.getOrientation().equals(toOgreQuaternion(Matrix3::makeRotationX(0.7f)), Ogre::Radian(1e-6f)));
    EXPECT_EQ(node.getScale(), Ogre::Vector3(0.2f, 0.2f, 0.2f));
}

// A simulator of fixed bodies that records which ones were read.
class BodyList : public physics::rigidbody::AbstractSimulator {
public:
    explicit BodyList(std::vector<RigidBody> bodies) : mBodies(std::move(bodies)) {}
    RigidBody* getBody(unsigned index) override
    {
        // Each index is recorded before the lookup, so any read shows up, even one that `at` then
        // rejects by throwing `std::out_of_range`.
        mRead.push_back(index);
        return &mBodies.at(index);
    }
    unsigned getNumBodies() override { return unsigned(mBodies.size()); }
    physics::rigidbody::Contact* getContact(unsigned) override { return nullptr; }
    unsigned getNumContacts() override { return 0; }
    void clearForces() override {}
    void addForce(const physics::Vector3&, const physics::Vector3&, RigidBody*) override {}

    std::vector<RigidBody> mBodies;
    std::vector<unsigned> mRead;
};

TEST(PoseCopy, NodeListSkipsNullEntriesWithoutReadingTheirBodies)
{
    BodyList simulator({bodyAt(1, 0, 0, Matrix3::identity()), bodyAt(2, 0, 0, Matrix3::identity()),
                        bodyAt(3, 0, 0, Matrix3::identity())});
    Ogre::SceneNode first(nullptr), third(nullptr);
    // Only nodes 0 and 2 are set, so `copyPoses` must skip body 1 without calling `getBody` for
    // it.
    copyPoses(simulator, {&first, nullptr, &third});
    EXPECT_EQ(simulator.mRead, (std::vector<unsigned>{0, 2}));
    EXPECT_EQ(first.getPosition().x, 1);
    EXPECT_EQ(third.getPosition().x, 3);
}

// Ogre stops the program on a position or orientation that is not a number: a
// pose with any float that is not finite leaves the node where it was.
TEST(PoseCopy, PoseThatIsNotFiniteLeavesTheNodeWhereItWas)
{
    // Each case spoils one value of an otherwise valid pose, so every field is shown to be checked
    // on its own.
    const struct {
        const char* what;
        void (*spoil)(RigidBody&);
    } cases[] = {
        {"position x NaN", [](RigidBody& b) { b.position.x = std::numeric_limits<float>::quiet_NaN(); }},
        {"position y infinite", [](RigidBody& b) { b.position.y = std::numeric_limits<float>::infinity(); }},
        {"position z -infinite", [](RigidBody& b) { b.position.z = -std::numeric_limits<float>::infinity(); }},
        {"rotation [0][0] NaN", [](RigidBody& b) { b.rotation[0][0] = std::numeric_limits<float>::quiet_NaN(); }},
        {"rotation [1][2] NaN", [](RigidBody& b) { b.rotation[1][2] = std::numeric_limits<float>::quiet_NaN(); }},
        {"rotation [2][1] infinite", [](RigidBody& b) { b.rotation[2][1] = std::numeric_limits<float>::infinity(); }},
        // Finite, but its trace overflows in the conversion.
        {"rotation of huge diagonal", [](RigidBody& b) { b.rotation[0][0] = b.rotation[1][1] = b.rotation[2][2] = 3e38f; }},
    };
    for (const auto& c : cases) {
        RigidBody body = bodyAt(1, 2, 3, Matrix3::makeRotationX(0.3f));
        c.spoil(body);
        Ogre::SceneNode node(nullptr);
        // The node starts away from its default pose, so a node that was left untouched can be
        // told apart from one reset to zero.
        node.setPosition(-4, 5, 6);
        node.setOrientation(Ogre::Quaternion(Ogre::Radian(1), Ogre::Vector3::UNIT_Y));
        EXPECT_FALSE(copyPose(body, &node)) << c.what;
        EXPECT_EQ(node.getPosition(), Ogre::Vector3(-4, 5, 6)) << c.what;
        EXPECT_EQ(node.getOrientation(), Ogre::Quaternion(Ogre::Radian(1), Ogre::Vector3::UNIT_Y)) << c.what;
    }
}

TEST(PoseCopy, NodeListNamesTheBodiesWhosePoseWasNotCopied)
{
    BodyList simulator({bodyAt(1, 0, 0, Matrix3::identity()), bodyAt(2, 0, 0, Matrix3::identity()),
                        bodyAt(3, 0, 0, Matrix3::identity()), bodyAt(4, 0, 0, Matrix3::identity())});
    // Bodies 1 and 2 have nodes and are not finite, so they are reported. Body 3 is not finite but
    // its node is null, so it must be neither read nor reported.
    simulator.mBodies[1].position.y = std::numeric_limits<float>::quiet_NaN();
    simulator.mBodies[2].rotation[0][1] = std::numeric_limits<float>::quiet_NaN();
    simulator.mBodies[3].position.z = std::numeric_limits<float>::quiet_NaN();
    Ogre::SceneNode first(nullptr), second(nullptr), third(nullptr);
    EXPECT_EQ(copyPoses(simulator, {&first, &second, &third, nullptr}), (std::vector<unsigned>{1, 2}));
    EXPECT_EQ(first.getPosition().x, 1);
    // The second and third nodes keep their default zero position because their poses were
    // refused.
    EXPECT_EQ(second.getPosition(), Ogre::Vector3::ZERO);
    EXPECT_EQ(third.getPosition(), Ogre::Vector3::ZERO);
    // With one node, only body 0 is considered, so the failing bodies after it are not reported.
    EXPECT_TRUE(copyPoses(simulator, {&first}).empty());
}

// The programs' shell names each body whose pose it could not show, once.
class PoseShell : public TestShell {
public:
    using TestShell::copyDrawnPose;
    using TestShell::copyDrawnPoses;
    PoseShell() : TestShell({1.0, 1.0 / 120}, SceneManagerType::GENERIC, Stats::HIDDEN) {}
    // The scene and the simulation step are empty, so only the pose-copying wrappers are
    // exercised.
    void createScene() override {}
    void stepSimulation(float, float) override {}
};

TEST(PoseCopy, ShellLogsEachBodyWhosePoseIsNotFiniteOnce)
{
    BodyList simulator({bodyAt(1, 0, 0, Matrix3::identity()), bodyAt(2, 0, 0, Matrix3::identity()),
                        bodyAt(3, 0, 0, Matrix3::identity()), bodyAt(4, 0, 0, Matrix3::identity())});
    simulator.mBodies[1].position.x = std::numeric_limits<float>::quiet_NaN();
    simulator.mBodies[3].rotation[2][2] = std::numeric_limits<float>::quiet_NaN();
    PoseShell shell;
    testsupport::LogCapture log;
    Ogre::SceneNode first(nullptr), second(nullptr), third(nullptr), fourth(nullptr);
    // Three frames repeat the same failures, so a count of one log line per body proves the
    // message is not repeated.
    for (int frame = 0; frame < 3; ++frame) {
        shell.copyDrawnPoses(simulator, {&first, &second, &third});
        // The body is passed directly, yet the log names it as body 3, so the shell must find its
        // index in the simulator.
        shell.copyDrawnPose(simulator, simulator.mBodies[3], &fourth);
    }
    EXPECT_EQ(log.countStartingWith("The pose of body 1 is not finite"), 1);
    EXPECT_EQ(log.countStartingWith("The pose of body 3 is not finite"), 1);
    // Only two lines in all, so bodies 0 and 2, which are finite, are never logged.
    EXPECT_EQ(log.countStartingWith("The pose of body"), 2);
    // Body 2 is still copied even though body 1 failed earlier in the same list.
    EXPECT_EQ(third.getPosition().x, 3);
    EXPECT_EQ(fourth.getPosition(), Ogre::Vector3::ZERO);
}

}  // namespace
