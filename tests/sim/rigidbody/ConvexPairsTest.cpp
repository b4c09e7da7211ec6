/*
 * Tests the box, sphere and plane pair routines, mostly through the routine that collisionFunction
 * picks for each pair of shapes. The tests pin which near-touching poses count as contacts, and
 * the exact points, normals, body order and record order they produce. They also check that
 * swapped pairs give matching records and that a pair with no direction to go by still gets a
 * usable normal. The later sweeps build float radii whose squares round either way, to show the
 * touch bounds are formed in double. The last test checks that the early-rejecting box-sphere
 * path, with a SearchContext kept across pairs, gives the plain path's records.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Bodies.h"
#include "ContactMatchers.h"
#include "RandomRotation.h"
#include "SearchComparison.h"
#include "sim/rigidbody/Collide.h"
#include "sim/rigidbody/SearchContext.h"

using namespace physics;
using namespace physics::rigidbody;
using testing_support::BodyStore;
using testing_support::difference;
using testing_support::randomRotation;
using testing_support::SHARE;
using testing_support::expectSameContacts;
using testing_support::expectVector;

namespace {

// Runs the routine for the pair's shapes into a fresh list; the argument order decides which body
// becomes bodyA.
ContactList collide(RigidBody* a, RigidBody* b)
{
    ContactList list;
    collisionFunction(a, b)(a, b, &list);
    return list;
}

// A unit box centred at y = 0.5 has its bottom face at exactly y = 0, so a depth of zero gives no
// record.
TEST(BoxPlane, FaceExactlyOnThePlaneTouchesNothing)
{
    BodyStore store;
    PlaneBody* floor = store.plane(Vector3{0, 1, 0}, 0.0f);
    EXPECT_TRUE(collide(store.box(Vector3{0, 0.5f, 0}, Vector3{1, 1, 1}), floor).empty());
}

TEST(BoxPlane, LoweredBoxGivesItsBottomCornersInCornerOrder)
{
    BodyStore store;
    PlaneBody* floor = store.plane(Vector3{0, 1, 0}, 0.0f);
    BoxBody* box = store.box(Vector3{0, 0.49f, 0}, Vector3{1, 1, 1});
    const ContactList c = collide(box, floor);
    ASSERT_EQ(c.size(), 4u);
    // The unrotated box sinks 0.01 below the plane, so each bottom corner sits at y = -0.01.
    const float y = 0.49f - 0.5f;
    // The expected order of the bottom corners: x changes first, then z.
    const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
    for (int i = 0; i < 4; ++i) {
        expectVector(c[i].point, corners[i][0], y, corners[i][1]);
        expectVector(c[i].normal, 0, 1, 0);
        EXPECT_EQ(c[i].bodyA, box);
        EXPECT_EQ(c[i].bodyB, floor);
        EXPECT_TRUE(c[i].vertexFace);
        expectVector(c[i].edgeA, 0, 0, 0);
    }
}

TEST(BoxPlane, BoxWhollyBehindGivesAllEightCorners)
{
    BodyStore store;
    PlaneBody* wall = store.plane(Vector3{-1, 0, 0}, 4.0f);  // x = 4, facing -x
    // Turning about x leaves every corner's x in [5.5, 6.5], all beyond x = 4 on the side away
    // from the normal.
    BoxBody* box = store.box(Vector3{6, 0.25f, -1}, Vector3{1, 2, 3}, 1, Matrix3::makeRotationX(0.3f));
    const ContactList c = collide(box, wall);
    ASSERT_EQ(c.size(), 8u);
    // Corner order: x changes fastest, then y, then z; each corner is
    // rotation * corner, then plus position, rounded at both steps.
    const Vector3& h = box->halfExtents;
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        // Each bit of i picks a sign; for example, i = 5 (binary 101) gives (+h.x, -h.y, +h.z).
        const Vector3 local{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
        const Vector3 turned = box->rotation * local;
        const Vector3 world{turned.x + box->position.x, turned.y + box->position.y, turned.z + box->position.z};
        expectVector(c[i].point, world.x, world.y, world.z);
        expectVector(c[i].normal, -1, 0, 0);
        EXPECT_EQ(c[i].bodyA, box);
        EXPECT_EQ(c[i].bodyB, wall);
    }
}

TEST(SphereSphere, TouchingIsNotAContactOverlappingIs)
{
    BodyStore store;
    SphereBody* a = store.sphere(Vector3{0, 0, 0}, 1.0f);
    // The centres are 3 apart, which equals the sum of the radii 1 + 2, so this exact touch gives
    // nothing.
    EXPECT_TRUE(collide(a, store.sphere(Vector3{0, 3, 0}, 2.0f)).empty());
    // Now 2.5 apart, an overlap of 0.5; b's surface towards a lies at 2.5 - 2 = 0.5.
    SphereBody* b = store.sphere(Vector3{0, 2.5f, 0}, 2.0f);
    const ContactList c = collide(a, b);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].bodyA, a);
    expectVector(c[0].normal, 0, -1, 0);          // from b towards a
    expectVector(c[0].point, 0, 0.5f, 0);         // on b's surface, facing a
}

TEST(BoxSphere, TouchingIsAContact)
{
    BodyStore store;
    BoxBody* box = store.box(Vector3::zero(), Vector3{1, 1, 1});
    // The centre is 1.5 - 0.5 = 1 from the +x face, exactly the radius; unlike sphere-sphere, this
    // counts.
    SphereBody* ball = store.sphere(Vector3{1.5f, 0, 0}, 1.0f);
    const ContactList c = collide(box, ball);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].bodyA, box);
    EXPECT_EQ(c[0].bodyB, ball);
    expectVector(c[0].point, 0.5f, 0, 0);
    expectVector(c[0].normal, -1, 0, 0);
}

TEST(BoxSphere, BeyondAFaceByMoreThanTheRadiusWhateverTheRest)
{
    BodyStore store;
    BoxBody* box = store.box(Vector3::zero(), Vector3{1, 1, 1});
    // Here the gap is 1.6 - 0.5 = 1.1, beyond the radius.
    EXPECT_TRUE(collide(box, store.sphere(Vector3{1.6f, 0, 0}, 1.0f)).empty());
    EXPECT_TRUE(collide(box, store.sphere(Vector3{0, 0.2f, -1.6f}, 1.0f)).empty());
    // Near the corner region: every axis is within reach but the corner is not.
    EXPECT_TRUE(collide(box, store.sphere(Vector3{1.2f, 1.2f, 1.2f}, 1.0f)).empty());
}

TEST(BoxSphere, CentreInsideTheBoxPushesTowardsTheBoxCentre)
{
    BodyStore store;
    // The sphere's centre is inside, (0.3, 0.2, 0.1) from the box centre, so the normal is that
    // offset negated over its length sqrt(0.14).
    BoxBody* box = store.box(Vector3{1, 1, 1}, Vector3{2, 2, 2});
    SphereBody* ball = store.sphere(Vector3{1.3f, 1.2f, 1.1f}, 0.1f);
    const ContactList c = collide(box, ball);
    ASSERT_EQ(c.size(), 1u);
    expectVector(c[0].point, 1.3f, 1.2f, 1.1f, 1e-6f);
    const float len = std::sqrt(0.09f + 0.04f + 0.01f);
    expectVector(c[0].normal, -0.3f / len, -0.2f / len, -0.1f / len, 1e-5f);
}

TEST(SpherePlane, CentreFarBehindStillTouches)
{
    BodyStore store;
    PlaneBody* floor = store.plane(Vector3{0, 1, 0}, -1.0f);  // y = 1
    // The centre is 101 behind the plane; the one record is its projection onto the plane, (2, 1,
    // 3).
    SphereBody* ball = store.sphere(Vector3{2, -100, 3}, 0.5f);
    const ContactList c = collide(ball, floor);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].bodyA, ball);
    expectVector(c[0].point, 2, 1, 3);
    expectVector(c[0].normal, 0, 1, 0);
    EXPECT_TRUE(collide(store.sphere(Vector3{0, 1.5f, 0}, 0.5f), floor).empty());  // touching: radius > s fails
}

TEST(PlanePairs, PlanesNeverTouchAndPlanePoseIsIgnored)
{
    BodyStore store;
    PlaneBody* a = store.plane(Vector3{0, 1, 0}, 0.0f);
    PlaneBody* b = store.plane(Vector3{0, -1, 0}, 0.0f);
    EXPECT_TRUE(collide(a, b).empty());

    SphereBody* ball = store.sphere(Vector3{0, 0.2f, 0}, 0.5f);
    const ContactList before = collide(ball, a);
    // Moving and turning the plane must change nothing: only its normal and offset take part.
    a->position = Vector3{100, 100, 100};
    a->rotation = Matrix3::makeRotationX(2.0f);
    expectSameContacts(collide(ball, a), before);
}

TEST(MirroredEntries, GiveTheRecordsOfTheirPartner)
{
    BodyStore store;
    BoxBody* box = store.box(Vector3{0, 0.3f, 0}, Vector3{1, 1, 2}, 1, Matrix3::makeRotationX(0.4f));
    SphereBody* ball = store.sphere(Vector3{0.2f, 1.0f, 0.1f}, 0.5f);
    PlaneBody* floor = store.plane(Vector3{0, 1, 0}, 0.0f);
    SphereBody* low = store.sphere(Vector3{0, 0.3f, 0}, 0.5f);
    // Each pair overlaps, and calling it in the other order must give records that
    // expectSameContacts accepts as the forward ones.
    const std::pair<RigidBody*, RigidBody*> pairs[] = {{box, ball}, {box, floor}, {low, floor}};
    for (auto [first, second] : pairs) {
        const ContactList forward = collide(first, second);
        EXPECT_FALSE(forward.empty());
        expectSameContacts(collide(second, first), forward);
    }
}

// With no direction to go by, both sphere pairs push bodyA along +y.
TEST(DegenerateNormals, CoincidentCentresUseTheUpwardDirection)
{
    BodyStore store;
    SphereBody* a = store.sphere(Vector3{1, 2, 3}, 1.0f);
    SphereBody* b = store.sphere(Vector3{1, 2, 3}, 0.5f);
    ContactList c = collide(a, b);
    ASSERT_EQ(c.size(), 1u);
    expectVector(c[0].normal, 0, 1, 0);
    // The point lies on b's surface along +y, at 2 + 0.5.
    expectVector(c[0].point, 1, 2.5f, 3);

    BoxBody* box = store.box(Vector3{1, 2, 3}, Vector3{1, 1, 1});
    c = collide(box, a);
    ASSERT_EQ(c.size(), 1u);
    expectVector(c[0].normal, 0, 1, 0);
    // The box centre equals the sphere's, so only the point's freedom from NaN is checked, not its
    // value.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(std::isnan(c[0].point[i]));
}

}  // namespace

namespace {

// The sphere pairs compare a float squared distance with a bound formed in
// double: the squared radius (box-sphere) or ra^2 + 2 ra rb + rb^2 (sphere-sphere).
// Bodies set exactly one radius (or the sum of radii) apart therefore touch or
// not as the float square of that distance rounds down or up.
TEST(SphereSphere, BoundIsKeptInDouble)
{
    int roundedDown = 0, roundedUp = 0;
    for (int i = 0; i < 400; ++i) {
        // ldexp with -24 scales the integer into a float; 6000000 * 2^-24 is about 0.358.
        const float ra = std::ldexp(float(6000000 + 7919 * i), -24);  // about 0.36
        const float rb = std::ldexp(float(4000000 + 104729 * i), -24);
        const float sum = ra + rb;
        // Pairs whose float sum is not exact are skipped, since the bodies would then not sit
        // exactly ra + rb apart.
        if (double(sum) != double(ra) + rb) continue;  // the distance must be exactly ra + rb
        const double bound = double(ra) * ra + 2.0 * ra * rb + double(rb) * rb;
        const float squared = float(double(sum) * sum);
        // When the float square equals the double bound, float and double bounds agree and the
        // case shows nothing.
        if (double(squared) == bound) continue;

        BodyStore store;
        SphereBody* a = store.sphere(Vector3::zero(), ra);
        SphereBody* b = store.sphere(Vector3{0, sum, 0}, rb);
        ContactList list;
        collideSphereSphere(a, b, &list);
        // A float square below the double bound means the exact touch reads as overlap and must
        // give one record.
        if (double(squared) < bound) {
            ++roundedDown;
            EXPECT_EQ(list.size(), 1u) << "below the double bound though equal to the float one";
        } else {
            ++roundedUp;
            EXPECT_TRUE(list.empty());
        }
    }
    // Both roundings must occur, or the sweep would prove only one side of the bound.
    EXPECT_GT(roundedDown, 0);
    EXPECT_GT(roundedUp, 0);
}

TEST(BoxSphere, SquaredRadiusIsFormedInDouble)
{
    int roundedDown = 0, roundedUp = 0;
    for (int i = 0; i < 400; ++i) {
        // r lies in [0.25, 0.5), where the float spacing is 2^-25, but 0.5 + r lies in [0.5, 1),
        // where it is 2^-24. An even integer makes r a multiple of 2^-24, so the sum is exact, as
        // the next line asserts.
        const float r = std::ldexp(float(2 * (2200000 + 3571 * i)), -24);  // about 0.26, last bit clear
        const float centre = 0.5f + r;
        ASSERT_EQ(double(centre), 0.5 + r);
        const float squared = float(double(r) * r);
        if (double(squared) == double(r) * r) continue;

        BodyStore store;
        BoxBody* box = store.box(Vector3::zero(), Vector3{1, 1, 1});
        SphereBody* ball = store.sphere(Vector3{centre, 0, 0}, r);  // exactly touching the +x face
        ContactList list;
        collideBoxSphere(box, ball, &list);
        // Touching counts for box-sphere, so a float square below the double r * r gives a
        // contact, and one above gives none.
        if (double(squared) < double(r) * r) {
            ++roundedDown;
            EXPECT_EQ(list.size(), 1u);
        } else {
            ++roundedUp;
            EXPECT_TRUE(list.empty()) << "above the double square though equal to the float one";
        }
    }
    EXPECT_GT(roundedDown, 0);
    EXPECT_GT(roundedUp, 0);
}

}  // namespace

// Box-sphere pairs close to every face, edge and corner, exactly touching, and
// with rotations off orthonormal: the early rejection never changes a contact.
TEST(BoxSphere, EarlyRejectionKeepsEveryContact)
{
    BodyStore store;
    SearchContext context;  // its box transforms kept from pair to pair
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), size(0.05f, 2.0f);
    int touching = 0;
    // SHARE shrinks the number of pairs.
    const int count = 200000 / SHARE;
    for (int i = 0; i < count; ++i) {
        const Vector3 half{size(random) / 2, size(random) / 2, size(random) / 2};
        // Every third box is unturned; every fifth pair passes 1e-2 to randomRotation, the turns
        // off orthonormal.
        const Matrix3 turn = i % 3 == 0 ? Matrix3::identity() : randomRotation(random, i % 5 == 0 ? 1e-2 : 0.0);
        BoxBody* box = store.box(Vector3{unit(random), unit(random), unit(random)} * 10.0f, half * 2.0f, 1.0f, turn);
        // Every fourth radius is fixed at 0.5.
        const float r = i % 4 == 0 ? 0.5f : size(random);
        // Near the box: from its centre out to a little beyond its reach.
        Vector3 offset{unit(random), unit(random), unit(random)};
        // Reaches out to 1.5 times the half-diagonal plus the radius; for example, half extents of
        // 0.5 and r = 0.5 give up to about 2.05.
        offset = offset * float(1.5 * (std::sqrt(double(squaredLength(half))) + r));
        if (i % 7 == 0) offset = turn * Vector3{half.x + r, 0.0f, 0.0f};  // exactly on a face, turned
        SphereBody* sphere = store.sphere(box->position + offset, r);
        ContactList plain, early;
        plain::collideBoxSphere(box, sphere, &plain);
        collideBoxSphere(box, sphere, &early, context);
        // difference returns an empty string when the two lists agree.
        ASSERT_EQ(difference(plain, early), "") << "pair " << i;
        touching += !plain.empty();
    }
    // At least an eighth of the pairs must touch, so the comparison covers real contacts and not
    // just empty lists.
    EXPECT_GT(touching, count / 8);
}
