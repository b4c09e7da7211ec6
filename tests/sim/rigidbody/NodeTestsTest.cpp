/*
 * Checks the quick node and triangle tests against exact geometry, then checks whole mesh walks
 * against plain walks. QuickBoxSphereTest and QuickCornersPlaneTest answer YES, NO or UNCLEAR.
 * Wherever they give a definite answer it must equal the answer of OrientedBox::intersectsSphere
 * or of a loop over the eight transformed corners. When their triangleClear lets a triangle be
 * skipped, collideTriangleSphere or collideTrianglePlane must add no contact for that triangle.
 * Non-finite input must give UNCLEAR. The last tests give spheres and planes to PlainComparison,
 * including ones that graze node boxes.
 */
#include "sim/rigidbody/NodeTests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

#include "Bodies.h"
#include "Meshes.h"
#include "PlainComparison.h"
#include "RandomRotation.h"
#include "sim/rigidbody/MeshToWorld.h"
#include "sim/rigidbody/OrientedBox.h"
#include "sim/rigidbody/TriangleContacts.h"

using namespace physics;
using namespace physics::rigidbody;
using namespace testing_support;

namespace {

// Sizes from 1e-3 to 1e3 and offsets from the boundary down to a few float steps.
struct Sampler {
    // Fixed seed, so a failing "case i" comes back on every run.
    std::mt19937 random{12};
    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); }
    // Log-uniform over 10^-3 to 10^3: u = 0 gives 1, u = -3 gives 1e-3.
    float scale() { return std::pow(10.0f, uniform(-3, 3)); }
    // Relative offset of random sign, 1e-8 to 1e-2; the low end is below float epsilon (about
    // 1.2e-7), so it can vanish in rounding.
    float nudge() { return (uniform(0, 1) < 0.5f ? -1 : 1) * std::pow(10.0f, uniform(-8, -2)); }
};

// The node test as the sphere walk makes it: body-space bounds carried to world
// space by the mesh's transform (away from the origin, and a little off a
// rotation too), against spheres grazing the turned box.
TEST(QuickBoxSphereTest, NodeAnswersAsTheWalksNodeTestWhereverItAnswers)
{
    Sampler s;
    int answered = 0, unclear = 0, yes = 0;
    for (int i = 0; i < 200000; ++i) {
        // A quarter of the cases pass 1e-3 instead of 0 as the second argument of randomRotation.
        const Matrix3 rotation = randomRotation(s.random, i % 4 == 0 ? 1e-3 : 0.0);
        const Vector3 position{s.scale() * s.uniform(-1, 1), s.scale() * s.uniform(-1, 1), s.scale() * s.uniform(-1, 1)};
        const float size = s.scale();
        BoundingBox bounds;
        for (int a = 0; a < 3; ++a) {
            // Per axis: a centre anywhere up to scale() from zero and a half-width up to size, so
            // boxes can be flat on an axis.
            const float c = s.scale() * s.uniform(-1, 1), h = size * s.uniform(0, 1);
            bounds.min[a] = c - h;
            bounds.max[a] = c + h;
        }
        const Matrix4 transform = meshTransform(rotation, position);
        // The exact reference box has the node bounds' centre carried by the transform, the
        // rotation's columns as axes, and the bounds' half-extents.
        const OrientedBox box{Matrix4::transformAffine(transform, Vector3((bounds.max - bounds.min) * 0.5f + bounds.min)),
                              {column(rotation, 0), column(rotation, 1), column(rotation, 2)},
                              bounds.halfExtents()};
        // A point of the box's surface, then outward by about the radius.
        double local[3];
        for (int a = 0; a < 3; ++a) {
            const double extent = box.halfExtents[a];
            const float pick = s.uniform(0, 1);
            // 30% on the + face, 30% on the − face, 40% inside on each axis; with probability 0.4³
            // = 6.4% the point lies inside the box, not on its surface.
            local[a] = pick < 0.3f ? extent : pick < 0.6f ? -extent : extent * s.uniform(-1, 1);
        }
        const float radius = size * s.uniform(0, 1.5f);
        double out[3] = {local[0], local[1], local[2]};
        const double length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
        // Unit direction from the box centre to the point; a point at the centre falls back to the
        // diagonal (1,1,1)/√3.
        for (double& c : out) c = length > 0 ? c / length : 1.0 / std::sqrt(3.0);
        Vector3 sphereCentre;
        for (int r = 0; r < 3; ++r) {
            double v = box.centre[r];
            // Summed in double, so only the final cast to float rounds. The factor (1 + nudge)
            // puts the sphere's surface a relative 1e-8 to 1e-2 to either side of the chosen
            // point.
            for (int c = 0; c < 3; ++c) v += rotation[r][c] * (local[c] + out[c] * radius * (1 + s.nudge()));
            sphereCentre[r] = float(v);
        }
        const Sphere sphere{sphereCentre, radius};
        const Answer quick = QuickBoxSphereTest(rotation, position, sphere).intersectsNode(bounds);
        // UNCLEAR is never compared: it only hands the case to the exact test.
        if (quick == Answer::UNCLEAR) {
            ++unclear;
            continue;
        }
        ++answered;
        yes += quick == Answer::YES;
        // A definite answer that disagrees with the exact box–sphere test fails at once.
        ASSERT_EQ(quick == Answer::YES, box.intersectsSphere(sphere)) << "case " << i;
    }
    // The floors make sure the samples reach all three outcomes, so a test that answers UNCLEAR
    // almost always, or never says YES, fails here.
    EXPECT_GT(answered, 100000);
    EXPECT_GT(yes, 30000);
    EXPECT_GT(unclear, 100);
}

TEST(QuickCornersPlaneTest, AnswersAsTheCornerLoopWhereverItAnswers)
{
    Sampler s;
    int answered = 0, unclear = 0, behind = 0;
    for (int i = 0; i < 200000; ++i) {
        const Vector3 position{s.scale() * s.uniform(-1, 1), s.scale() * s.uniform(-1, 1), s.scale() * s.uniform(-1, 1)};
        // Translation times rotation, the order the walks use.
        const Matrix4 transform = Matrix4::makeTranslation(position) * Matrix4::fromRotation(randomRotation(s.random));
        const float size = s.scale();
        const Vector3 lo{size * s.uniform(-1, 0), size * s.uniform(-1, 0), size * s.uniform(-1, 0)};
        // Each max is lo plus 0 to size, so max ≥ min, and a zero-width axis can occur.
        const BoundingBox bounds{lo, Vector3{lo.x + size * s.uniform(0, 1), lo.y + size * s.uniform(0, 1),
                                             lo.z + size * s.uniform(0, 1)}};
        // A plane through a corner, moved off it by a little.
        const int k = int(s.uniform(0, 8));
        // Bits of k choose max or min per axis: k = 5 (bits 1 and 4) takes max.x, min.y, max.z.
        const Vector3 corner = Matrix4::transformAffine(
            transform, Vector3{(k & 1) ? bounds.max.x : bounds.min.x, (k & 2) ? bounds.max.y : bounds.min.y,
                               (k & 4) ? bounds.max.z : bounds.min.z});
        Vector3 normal{s.uniform(-1, 1), s.uniform(-1, 1), s.uniform(-1, 1)};
        normalise(normal);
        // Computed in double so d rounds once. Without the nudge the corner would lie exactly on
        // the plane; size·nudge moves it to either side by a relative 1e-8 to 1e-2.
        const float d = float(-double(dotProduct(normal, corner)) + size * s.nudge());
        const Plane plane{normal, d};

        bool anyBehind = false;
        for (int c = 0; c < 8 && !anyBehind; ++c) {
            const Vector3 local{(c & 1) ? bounds.max.x : bounds.min.x, (c & 2) ? bounds.max.y : bounds.min.y,
                                (c & 4) ? bounds.max.z : bounds.min.z};
            // Written as !(≥ 0) so that a NaN distance counts as behind.
            anyBehind = !(Plane::signedDistance(plane, Matrix4::transformAffine(transform, local)) >= 0.0f);
        }
        const Answer quick = QuickCornersPlaneTest(transform, plane).anyCornerBehind(bounds);
        if (quick == Answer::UNCLEAR) {
            ++unclear;
            continue;
        }
        ++answered;
        behind += quick == Answer::YES;
        ASSERT_EQ(quick == Answer::YES, anyBehind) << "case " << i;
    }
    // The corner test must answer at least 75% of the cases, with YES at least 30000 times and
    // UNCLEAR more than 100 times.
    EXPECT_GT(answered, 150000);
    EXPECT_GT(behind, 30000);
    EXPECT_GT(unclear, 100);
}

// A body-space triangle's world vertices as the walks form them.
void worldTriangle(const Matrix3& rotation, const Vector3& position, const Vector3* body, Vector3* world)
{
    // The same composed matrix as the node tests, so world vertices round exactly as the walks
    // round them.
    const Matrix4 m = Matrix4::makeTranslation(position) * Matrix4::fromRotation(rotation);
    for (int k = 0; k < 3; ++k) world[k] = Matrix4::transformAffine(m, body[k]);
}

// A triangle's bounding sphere as the mesh tree summarises it.
Sphere boundsOf(const Vector3* t)
{
    // Centroid summed in double and rounded to float once per axis.
    const Vector3 centre{float((double(t[0].x) + t[1].x + t[2].x) / 3), float((double(t[0].y) + t[1].y + t[2].y) / 3),
                         float((double(t[0].z) + t[1].z + t[2].z) / 3)};
    double radius = 0;
    for (int k = 0; k < 3; ++k)
        radius = std::max(radius, std::sqrt(std::pow(double(t[k].x) - centre.x, 2) + std::pow(double(t[k].y) - centre.y, 2) +
                                            std::pow(double(t[k].z) - centre.z, 2)));
    // Rounded up one float step, so that rounding the double radius down still leaves all three
    // vertices inside the sphere.
    return Sphere{centre, std::nextafter(float(radius), INFINITY)};
}

TEST(QuickTriangleTests, SkipOnlyTrianglesThatAddNoContact)
{
    // Triangles of random size and turn whose nearest point lies about a radius
    // from a sphere's centre, or whose lowest vertex lies about on a plane.
    Sampler s;
    int sphereSkips = 0, planeSkips = 0;
    // Only passed through as the two bodies of any contact; their contents are never read.
    physics::rigidbody::RigidBody mesh{}, other{};
    for (int i = 0; i < 100000; ++i) {
        const Matrix3 rotation = randomRotation(s.random);
        const Vector3 position{s.scale() * s.uniform(-1, 1), s.scale() * s.uniform(-1, 1), s.scale() * s.uniform(-1, 1)};
        const float size = s.scale();
        Vector3 body[3];
        for (Vector3& v : body) v = Vector3{size * s.uniform(-1, 1), size * s.uniform(-1, 1), size * s.uniform(-1, 1)};
        Vector3 world[3];
        worldTriangle(rotation, position, body, world);
        // Bounds in body space, as the mesh tree stores them; the quick tests carry them to world
        // space themselves.
        const Sphere bounds = boundsOf(body);

        // A sphere about one triangle radius off a vertex, outward from the centroid.
        const Vector3 centroid{(world[0].x + world[1].x + world[2].x) / 3, (world[0].y + world[1].y + world[2].y) / 3,
                               (world[0].z + world[1].z + world[2].z) / 3};
        Vector3 out = world[0] - centroid;
        // A triangle whose vertex 0 is at its centroid keeps the zero vector, and the sphere then
        // sits on the vertex.
        if (squaredLength(out) > 0) normalise(out);
        const float radius = size * s.uniform(0.01f, 1.0f);
        // The surface lies from a nudge away up to 2·size beyond vertex 0, along the outward
        // direction.
        const Sphere sphere{world[0] + out * (radius * (1 + s.nudge()) + size * s.uniform(0, 2)), radius};
        ContactList contacts;
        // Only a claimed skip is checked: a skipped triangle must yield no contact. A triangle
        // that is not skipped is never required to touch.
        if (QuickBoxSphereTest(rotation, position, sphere).triangleClear(bounds)) {
            ++sphereSkips;
            collideTriangleSphere(world, sphere, &mesh, &other, &contacts);
            ASSERT_TRUE(contacts.empty()) << "case " << i;
        }

        // A plane below the triangle's lowest vertex along a random normal, by
        // nothing to twice its size, moved a little.
        Vector3 normal{s.uniform(-1, 1), s.uniform(-1, 1), s.uniform(-1, 1)};
        normalise(normal);
        int lowest = 0;
        for (int k = 1; k < 3; ++k)
            if (dotProduct(normal, world[k]) < dotProduct(normal, world[lowest])) lowest = k;
        // Signed distance is n·p + d, so the lowest vertex sits at the added offset. Half the time
        // that offset is 0 to 2·size above the plane, plus the nudge; otherwise it is only the
        // nudge, either side.
        const Plane plane{normal, float(-double(dotProduct(normal, world[lowest])) +
                                        size * (s.uniform(0, 1) < 0.5f ? s.uniform(0, 2) : 0) + size * s.nudge())};
        const Matrix4 m = Matrix4::makeTranslation(position) * Matrix4::fromRotation(rotation);
        if (QuickCornersPlaneTest(m, plane).triangleClear(bounds)) {
            ++planeSkips;
            collideTrianglePlane(world, plane, &mesh, &other, &contacts);
            ASSERT_TRUE(contacts.empty()) << "case " << i;
        }
    }
    // Each quick test must skip at least a fifth of the triangles, so that never skipping does not
    // pass.
    EXPECT_GT(sphereSkips, 20000);
    EXPECT_GT(planeSkips, 20000);
}

TEST(QuickTriangleTests, SkipOnlyTrianglesThatAddNoContactAtTheRoundingOfTheirCoordinates)
{
    // Tiny triangles far from the origin, with the sphere's surface or the plane
    // within a few float steps of the coordinates of a vertex: where the rounding
    // of the transform and of the tests decides.
    Sampler s;
    int skips = 0;
    physics::rigidbody::RigidBody mesh{}, other{};
    for (int i = 0; i < 100000; ++i) {
        const Matrix3 rotation = randomRotation(s.random);
        // far sets both the distance from the origin and, through tiny, the triangle's size.
        const float far = s.scale();
        const Vector3 position{far * s.uniform(-1, 1), far * s.uniform(-1, 1), far * s.uniform(-1, 1)};
        const Vector3 corner{far * s.uniform(-1, 1), far * s.uniform(-1, 1), far * s.uniform(-1, 1)};
        // A relative 1e-6 is about eight float steps at magnitude far, so the vertices differ only
        // in their last few bits.
        const float tiny = far * 1e-6f;
        Vector3 body[3];
        for (Vector3& v : body)
            v = corner + Vector3{tiny * s.uniform(-1, 1), tiny * s.uniform(-1, 1), tiny * s.uniform(-1, 1)};
        Vector3 world[3];
        worldTriangle(rotation, position, body, world);
        const Sphere bounds = boundsOf(body);
        // Up to ±30·far·1e-7, roughly ±25 float steps at magnitude far.
        const float step = far * 1e-7f * s.uniform(-30, 30);

        const Vector3 out = Vector3{s.uniform(-1, 1), s.uniform(-1, 1), s.uniform(-1, 1)};
        const float radius = far * s.uniform(0.001f, 1.0f);
        Vector3 unit = out;
        normalise(unit);
        // Sphere whose surface passes within step of vertex 0, along a random direction.
        const Sphere sphere{world[0] + unit * (radius + step), radius};
        ContactList contacts;
        if (QuickBoxSphereTest(rotation, position, sphere).triangleClear(bounds)) {
            ++skips;
            collideTriangleSphere(world, sphere, &mesh, &other, &contacts);
            ASSERT_TRUE(contacts.empty()) << "sphere case " << i;
        }
        // Plane through vertex 0, moved by step; step's sign decides which side of the plane the
        // vertex lies on.
        const Plane plane{unit, float(-double(dotProduct(unit, world[0])) + step)};
        const Matrix4 m = Matrix4::makeTranslation(position) * Matrix4::fromRotation(rotation);
        if (QuickCornersPlaneTest(m, plane).triangleClear(bounds)) {
            ++skips;
            collideTrianglePlane(world, plane, &mesh, &other, &contacts);
            ASSERT_TRUE(contacts.empty()) << "plane case " << i;
        }
    }
    EXPECT_GT(skips, 10000);
}

TEST(QuickNodeTests, LeaveNonFiniteInputToTheTests)
{
    // Each case is a NaN or an infinity in the sphere, the box or the plane. The quick tests must
    // answer UNCLEAR so that the exact test decides.
    const float nan = std::nanf("");
    const float inf = INFINITY;
    const Matrix3 identity = Matrix3::identity();
    const BoundingBox cube{Vector3{-1, -1, -1}, Vector3{1, 1, 1}};
    EXPECT_EQ(QuickBoxSphereTest(identity, Vector3{0, 0, 0}, Sphere{Vector3{nan, 0, 0}, 1}).intersectsNode(cube),
              Answer::UNCLEAR);
    EXPECT_EQ(QuickBoxSphereTest(identity, Vector3{0, 0, 0}, Sphere{Vector3{5, 0, 0}, 1})
                  .intersectsNode(BoundingBox{Vector3{-1, -1, -1}, Vector3{inf, 1, 1}}),
              Answer::UNCLEAR);
    EXPECT_EQ(QuickBoxSphereTest(identity, Vector3{0, 0, 0}, Sphere{Vector3{5, 0, 0}, 1})
                  .intersectsNode(BoundingBox{Vector3{nan, -1, -1}, Vector3{1, 1, 1}}),
              Answer::UNCLEAR);
    const Matrix4 transform = Matrix4::makeTranslation(Vector3{0, 0, 0}) * Matrix4::fromRotation(identity);
    const BoundingBox box{Vector3{-1, -1, -1}, Vector3{1, 1, 1}};
    EXPECT_EQ(QuickCornersPlaneTest(transform, Plane{Vector3{0, 1, 0}, nan}).anyCornerBehind(box), Answer::UNCLEAR);
    // min.y = inf exceeds max.y = 1, so this box is both infinite and inverted.
    EXPECT_EQ(QuickCornersPlaneTest(transform, Plane{Vector3{0, 1, 0}, 5}).anyCornerBehind(
                  BoundingBox{Vector3{-1, inf, -1}, Vector3{1, 1, 1}}),
              Answer::UNCLEAR);
}

// The sphere and plane walks answer most node tests from exact geometry; the
// answers must be the tests' own, also where a sphere or plane grazes a node box.

// Every node of the tree, depth first.
void eachNode(const MeshTreeNode* node, const std::function<void(const MeshTreeNode*)>& visit)
{
    visit(node);
    // Preorder; a node with a left child is taken to have a right one too.
    if (node->left) {
        eachNode(node->left, visit);
        eachNode(node->right, visit);
    }
}

TEST(MeshWalkNodeTests, SpheresAroundAClosedMesh)
{
    PlainComparison sameAsPlain;
    MeshStore meshes;
    BodyStore bodies;
    const MeshData model = lumpyMesh(25, 15, 0.6f);
    TriangleMeshBody* mesh = meshes.body(model, Vector3{0.3f, -0.2f, 0.1f}, true);
    const float reach = reachOf(model);
    std::mt19937 random(9);
    // Centres from the mesh's position out to 1.8 times its reach, so the poses run from inside
    // the mesh to clear of it.
    std::uniform_real_distribution<float> radius(0.02f, 0.8f), apart(0.0f, 1.8f);
    int touching = 0;
    const int poses = 3000 / POSE_SHARE;
    for (int pose = 0; pose < poses; ++pose) {
        mesh->rotation = randomRotation(random);
        SphereBody* sphere = bodies.sphere(mesh->position + randomDirection(random) * (reach * apart(random)),
                                           radius(random));
        std::size_t count = 0;
        ASSERT_TRUE(sameAsPlain(mesh, sphere, &count)) << "pose " << pose;
        touching += count > 0;
    }
    EXPECT_GT(touching, poses / 4);
}

TEST(MeshWalkNodeTests, SpheresGrazingNodeBoxesAndPlanesThroughNodeCorners)
{
    PlainComparison sameAsPlain;
    MeshStore meshes;
    BodyStore bodies;
    TriangleMeshBody* mesh = meshes.body(lumpyMesh(18, 11, 0.8f), Vector3{1.5f, 2.0f, -0.7f}, true);
    std::mt19937 random(10);
    std::uniform_real_distribution<float> radius(0.01f, 0.5f), along(-1, 1);
    // 20 / POSE_SHARE + 1 turns, so at least one turn runs at any share.
    for (int turn = 0; turn < 20 / POSE_SHARE + 1; ++turn) {
        mesh->rotation = randomRotation(random);
        const Matrix4 m = Matrix4::makeTranslation(mesh->position) * Matrix4::fromRotation(mesh->rotation);
        eachNode(mesh->meshTree->root, [&](const MeshTreeNode* node) {
            const BoundingBox& b = node->bounds;
            // Node box centre in world space, taken the same way as in the first test.
            const Vector3 centre = Matrix4::transformAffine(m, Vector3((b.max - b.min) * 0.5f + b.min));
            const Vector3 h = b.halfExtents();
            // On the box's local x face, at distance r beyond it.
            const float r = radius(random);
            // First column of the rotation: the body x axis in world space.
            const Vector3 axis{mesh->rotation[0][0], mesh->rotation[1][0], mesh->rotation[2][0]};
            // Centre at h.x + r along that axis, so the sphere touches the face's centre in exact
            // arithmetic.
            SphereBody* sphere = bodies.sphere(centre + axis * (h.x + r), r);
            ASSERT_TRUE(sameAsPlain(mesh, sphere)) << "node " << node->index;
            // Through a corner of the node's box in world space.
            const Vector3 corner = Matrix4::transformAffine(m, b.min);
            Vector3 normal{along(random), along(random), along(random)};
            normalise(normal);
            // d = −n·corner puts the corner on the plane, up to float rounding.
            PlaneBody* plane = bodies.plane(normal, -dotProduct(normal, corner));
            ASSERT_TRUE(sameAsPlain(mesh, plane)) << "node " << node->index;
        });
    }
}

TEST(MeshWalkNodeTests, PlanesThroughAClosedMesh)
{
    PlainComparison sameAsPlain;
    MeshStore meshes;
    BodyStore bodies;
    const MeshData model = lumpyMesh(25, 15, 0.6f);
    TriangleMeshBody* mesh = meshes.body(model, Vector3{-0.4f, 0.9f, 0.2f}, true);
    const float reach = reachOf(model);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> offset(-1.3f, 1.3f);
    int touching = 0;
    const int poses = 2000 / POSE_SHARE;
    for (int pose = 0; pose < poses; ++pose) {
        mesh->rotation = randomRotation(random);
        const Vector3 normal = randomDirection(random);
        // Plane through the mesh position, then moved along its normal by up to 1.3 reach either
        // way.
        PlaneBody* plane = bodies.plane(normal, -dotProduct(normal, mesh->position) + reach * offset(random));
        std::size_t count = 0;
        ASSERT_TRUE(sameAsPlain(mesh, plane, &count)) << "pose " << pose;
        touching += count > 0;
    }
    EXPECT_GT(touching, poses / 4);
}

}  // namespace
