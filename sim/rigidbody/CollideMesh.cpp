// Pairs with a triangle mesh: the table entries and the walks of the mesh tree.
#include "sim/rigidbody/CollideMesh.h"

#include <algorithm>
#include <cmath>

#include "sim/maths/Matrix4.h"
#include "sim/maths/Rounding.h"
#include "sim/rigidbody/Collide.h"
#include "sim/rigidbody/MeshInWorld.h"
#include "sim/rigidbody/MeshToWorld.h"
#include "sim/rigidbody/NodeTests.h"
#include "sim/rigidbody/PlainMeshWalks.h"
#include "sim/rigidbody/SearchContext.h"
#include "sim/rigidbody/TriangleContacts.h"

namespace physics {
namespace rigidbody {

void collideBoxTriMesh(RigidBody* box, RigidBody* mesh, ContactList* contacts)
{
    SearchContext context;
    collideBoxTriMesh(box, mesh, contacts, context);
}

void collideSphereTriMesh(RigidBody* sphere, RigidBody* mesh, ContactList* contacts)
{
    collideTriMeshSphere(mesh, sphere, contacts);
}

void collideTriMeshBox(RigidBody* mesh, RigidBody* box, ContactList* contacts) { collideBoxTriMesh(box, mesh, contacts); }

void collideTriMeshSphere(RigidBody* mesh, RigidBody* sphere, ContactList* contacts)
{
    SearchContext context;
    collideTriMeshSphere(mesh, sphere, contacts, context);
}

void collideTriMeshTriMesh(RigidBody* a, RigidBody* b, ContactList* contacts)
{
    SearchContext context;
    collideTriMeshTriMesh(a, b, contacts, context);
}

void collideTriMeshPlane(RigidBody* mesh, RigidBody* plane, ContactList* contacts)
{
    SearchContext context;
    collideTriMeshPlane(mesh, plane, contacts, context);
}

void collidePlaneTriMesh(RigidBody* plane, RigidBody* mesh, ContactList* contacts)
{
    collideTriMeshPlane(mesh, plane, contacts);
}

void collideBoxTriMesh(RigidBody* boxBody, RigidBody* mesh, ContactList* contacts, SearchContext& context)
{
    const MeshTree* tree = treeOf(mesh);
    if (!tree) return;
    const OrientedBox shape = orientedBoxOf(boxBody);
    collideTreeBox(*tree, mesh->rotation, mesh->position, mesh, shape, boxBody, contacts, context);
}

void collideTriMeshSphere(RigidBody* mesh, RigidBody* sphereBody, ContactList* contacts, SearchContext& context)
{
    const MeshTree* tree = treeOf(mesh);
    if (!tree) return;
    const auto* sphere = static_cast<const SphereBody*>(sphereBody);
    collideTreeSphere(*tree, mesh->rotation, mesh->position, mesh, Sphere{sphere->position, sphere->radius},
                      sphereBody, contacts, context);
}

void collideTriMeshTriMesh(RigidBody* a, RigidBody* b, ContactList* contacts, SearchContext& context)
{
    const MeshTree* first = treeOf(a);
    const MeshTree* second = treeOf(b);
    if (first && second)
        collideTreeTree(*first, a->rotation, a->position, a, *second, b->rotation, b->position, b, contacts, context);
}

void collideTriMeshPlane(RigidBody* mesh, RigidBody* planeBody, ContactList* contacts, SearchContext& context)
{
    const MeshTree* tree = treeOf(mesh);
    if (!tree) return;
    collideTreePlane(*tree, mesh->rotation, mesh->position, mesh, static_cast<const PlaneBody*>(planeBody)->plane,
                     planeBody, contacts, context);
}

namespace {

// The box walk's culling. collideTriangleBox clips the triangle by the box's six
// face planes; a vertex is kept when float(dot(n, q) - d) >= 0, and the points
// the clips make lie on edges of what was kept, up to a few roundings of the
// coordinates. So triangles whose vertices all lie beyond one face plane by more
// than 25 u (|a| (|q| + |centre| + L) + h) (a the box axis, h its half extent, L
// the longest edge) end with no polygon and no contact (RoundingBounds.md, "Box
// and triangle"). Written so that NaN anywhere keeps the node or triangle.
double clipMargin(double axisLength, double coordinates, double centre, double edge, double h)
{
    return 25 * U * (axisLength * (coordinates + centre + edge) + std::fabs(h)) +
           1e-15 * axisLength * (coordinates + centre);
}

class BoxCulling {
public:
    BoxCulling(const MeshInWorld& mesh, const OrientedBox& box) : mBox(box)
    {
        mCentre = toDouble(box.centre);
        mCentreLength = norm(mCentre);
        for (int i = 0; i < 3; ++i) {
            const DoubleVector3 a = toDouble(box.axes[i]);
            mAxisLength[i] = norm(a);
            // The box axis seen from the mesh's body space: a . (R x) = (R^T a) . x.
            for (int j = 0; j < 3; ++j)
                mAlong[i][j] = std::fabs(a.x * mesh.rotation()[0][j] + a.y * mesh.rotation()[1][j] +
                                         a.z * mesh.rotation()[2][j]);
            // A computed vertex is off its exact image by 2 u of the coordinates.
            mRounding[i] = (std::fabs(a.x) + std::fabs(a.y) + std::fabs(a.z)) * 2 * U * mesh.coordinateBound();
            mMargin[i] = clipMargin(mAxisLength[i], 1.7321 * mesh.coordinateBound(), mCentreLength,
                                    mesh.longestEdge(), box.halfExtents[i]);
        }
    }

    // Every computed vertex of the node beyond one face: its bounds as a box
    // turned with the mesh, projected on each box axis.
    bool missesNode(const MeshInWorld& mesh, const MeshTreeNode* node) const
    {
        const BoundingBox& b = node->bounds;
        const DoubleVector3 centre{(double(b.min.x) + b.max.x) / 2, (double(b.min.y) + b.max.y) / 2,
                                   (double(b.min.z) + b.max.z) / 2};
        const DoubleVector3 half{(double(b.max.x) - b.min.x) / 2, (double(b.max.y) - b.min.y) / 2,
                                 (double(b.max.z) - b.min.z) / 2};
        const DoubleVector3* r = mesh.rotation();
        const DoubleVector3 d = DoubleVector3{dot(r[0], centre), dot(r[1], centre), dot(r[2], centre)} +
                                mesh.translation() - mCentre;
        for (int i = 0; i < 3; ++i) {
            const double along = dot(toDouble(mBox.axes[i]), d);
            const double spread = dot(mAlong[i], half) * (1 + 1e-12) + mRounding[i];
            const double limit = double(mBox.halfExtents[i]) + mMargin[i];
            if (along - spread > limit || -along - spread > limit) return true;
        }
        return false;
    }

    bool missesTriangle(const Vector3* triangle) const
    {
        const DoubleVector3 p[3] = {toDouble(triangle[0]), toDouble(triangle[1]), toDouble(triangle[2])};
        double coordinates2 = 0, longest2 = 0;
        for (int k = 0; k < 3; ++k) {
            const DoubleVector3 edge = p[(k + 1) % 3] - p[k];
            coordinates2 = std::max(coordinates2, dot(p[k], p[k]));
            longest2 = std::max(longest2, dot(edge, edge));
        }
        for (int i = 0; i < 3; ++i) {
            const DoubleVector3 a = toDouble(mBox.axes[i]);
            const double limit = double(mBox.halfExtents[i]) + clipMargin(mAxisLength[i], std::sqrt(coordinates2),
                                                                           mCentreLength, std::sqrt(longest2),
                                                                           mBox.halfExtents[i]);
            // Every vertex beyond the same face; a NaN vertex is beyond none.
            bool beyondMax = true, beyondMin = true;
            for (int k = 0; k < 3; ++k) {
                const double along = dot(a, p[k] - mCentre);
                beyondMax = beyondMax && along > limit;
                beyondMin = beyondMin && -along > limit;
            }
            if (beyondMax || beyondMin) return true;
        }
        return false;
    }

private:
    const OrientedBox& mBox;
    DoubleVector3 mCentre;
    double mCentreLength;
    double mAxisLength[3];
    DoubleVector3 mAlong[3];
    double mRounding[3];
    double mMargin[3];
};

void boxWalk(const MeshTreeNode* node, const MeshInWorld& mesh, const BoxCulling& culling, const OrientedBox& box,
             RigidBody* boxBody, ContactList* contacts)
{
    if (culling.missesNode(mesh, node)) return;
    if (node->left) {
        boxWalk(node->left, mesh, culling, box, boxBody, contacts);
        boxWalk(node->right, mesh, culling, box, boxBody, contacts);
        return;
    }
    const std::uint32_t first = std::uint32_t((node->triangles - mesh.tree()->triangles) / 3);
    for (std::uint32_t i = 0; i < node->triangleCount; ++i) {
        const TriangleInWorld& triangle = mesh.triangle(first + i);
        if (culling.missesTriangle(triangle.p)) continue;
        collideTriangleBox(triangle.p, box, mesh.body(), boxBody, contacts);
    }
}

}  // namespace

void collideTreeBox(const MeshTree& tree, const Matrix3& rotation, const Vector3& position, RigidBody* meshBody,
                    const OrientedBox& box, RigidBody* boxBody, ContactList* contacts, SearchContext& context)
{
    const MeshInWorld mesh(tree, context.meshCache(meshBody, tree), rotation, position, meshBody);
    boxWalk(tree.root, mesh, BoxCulling(mesh, box), box, boxBody, contacts);
}

namespace {

// The sphere and plane walks: depth first, left before right, through the
// nodes that enter() lets in, and at the leaves the triangles that keep() lets
// through (judged from their body-space summaries), in world space, to test().
// The mesh transform is formed once for the whole walk rather than at every
// node, and each node test is answered from exact geometry where that is clear
// (NodeTests.h); the same floats and the same answers as the plain walks.
template <class Enter, class Keep, class Test>
void walkTree(const MeshTree& tree, const Matrix4& transform, const MeshTreeNode* node, const Enter& enter,
              const Keep& keep, const Test& test)
{
    if (!enter(node->bounds)) return;
    if (node->left) {
        walkTree(tree, transform, node->left, enter, keep, test);
        walkTree(tree, transform, node->right, enter, keep, test);
        return;
    }
    const std::uint32_t first = std::uint32_t((node->triangles - tree.triangles) / 3);
    for (std::uint32_t i = 0; i < node->triangleCount; ++i) {
        if (!keep(tree.triangleSpheres[first + i])) continue;
        Vector3 triangle[3];
        worldTriangle(transform, tree.vertices, node, i, triangle);
        test(triangle);
    }
}

}  // namespace

void collideTreeSphere(const MeshTree& tree, const Matrix3& rotation, const Vector3& position, RigidBody* meshBody,
                       const Sphere& sphere, RigidBody* sphereBody, ContactList* contacts, SearchContext& context)
{
    const Matrix4 transform = meshTransform(rotation, position);
    const QuickBoxSphereTest quick(rotation, position, sphere);
    PointIndex* points = context.points(contacts);
    // The node's bounds turn with the mesh; formed only where the quick test leaves it open.
    auto enter = [&](const BoundingBox& b) {
        const Answer answer = quick.intersectsNode(b);
        if (answer != Answer::UNCLEAR) return answer == Answer::YES;
        const OrientedBox nodeBox{Matrix4::transformAffine(transform, Vector3((b.max - b.min) * 0.5f + b.min)),
                                  {column(rotation, 0), column(rotation, 1), column(rotation, 2)},
                                  b.halfExtents()};
        return nodeBox.intersectsSphere(sphere);
    };
    walkTree(
        tree, transform, tree.root, enter, [&](const Sphere& s) { return !quick.triangleClear(s); },
        [&](const Vector3* triangle) {
            collideTriangleSphere(triangle, sphere, meshBody, sphereBody, contacts, points);
        });
}

void collideTreePlane(const MeshTree& tree, const Matrix3& rotation, const Vector3& position, RigidBody* meshBody,
                      const Plane& plane, RigidBody* planeBody, ContactList* contacts, SearchContext& context)
{
    const Matrix4 transform = meshTransform(rotation, position);
    const QuickCornersPlaneTest quick(transform, plane);
    PointIndex* points = context.points(contacts);
    // Some corner strictly behind the plane (or not a number).
    auto enter = [&](const BoundingBox& b) {
        const Answer answer = quick.anyCornerBehind(b);
        if (answer != Answer::UNCLEAR) return answer == Answer::YES;
        for (int corner = 0; corner < 8; ++corner) {
            const Vector3 local{(corner & 1) ? b.max.x : b.min.x, (corner & 2) ? b.max.y : b.min.y,
                                (corner & 4) ? b.max.z : b.min.z};
            if (!(Plane::signedDistance(plane, Matrix4::transformAffine(transform, local)) >= 0.0f)) return true;
        }
        return false;
    };
    walkTree(
        tree, transform, tree.root, enter, [&](const Sphere& s) { return !quick.triangleClear(s); },
        [&](const Vector3* triangle) {
            collideTrianglePlane(triangle, plane, meshBody, planeBody, contacts, points);
        });
}

namespace {

// A world triangle's plane in double, from its floats: n . (x - p0) = 0.
struct Facing {
    DoubleVector3 p0, n;
    double length;  // |n|

    Facing() = default;
    explicit Facing(const TriangleInWorld& t)
        : p0(toDouble(t.p[0])), n(cross(toDouble(t.p[1]) - p0, toDouble(t.p[2]) - p0)), length(norm(n))
    {
    }

    // Whether all of the box lies farther than reach from the plane, on one side:
    // then so does every point the box holds from the triangle. The double sums
    // are off by some 1e-16 of their terms; 1e-12 of them is left aside. Written
    // so that NaN and infinity keep the box.
    bool beyond(const WorldBox& box, double reach) const
    {
        double along = 0, spread = 0, terms = 0;
        for (int k = 0; k < 3; ++k) {
            const double centre = (double(box.lo[k]) + box.hi[k]) / 2 - p0[k];
            const double half = (double(box.hi[k]) - box.lo[k]) / 2;
            along += n[k] * centre;
            spread += std::fabs(n[k]) * half;
            terms += std::fabs(n[k]) * (std::fabs(centre) + half);
        }
        return std::fabs(along) - spread > reach * length + 1e-12 * terms;
    }
};

// The largest side of a box.
float sizeOf(const WorldBox& b) { return std::max({b.hi[0] - b.lo[0], b.hi[1] - b.lo[1], b.hi[2] - b.lo[2]}); }

// A triangle's plane parts it from boxes much smaller than itself (a terrain's
// triangles from a body's); against its own size, its box mostly does as well.
bool muchLarger(const WorldBox& triangle, const WorldBox& box) { return sizeOf(triangle) > 4 * sizeOf(box); }

// Two meshes' node pairs in the plain walks' order (RoundingBounds.md,
// "Touching triangles"): two inner nodes give their four child pairings
// left-left, left-right, right-left, right-right; an inner node and a leaf the
// inner node's children against the leaf, the inner node's mesh first; two leaves
// every triangle pair, the first leaf's triangles in the outer loop. A pair is
// entered only where the two can hold points within the meshes' touch reaches of
// each other: their boxes meet when widened by that much, and at the leaves
// neither triangle's plane lies that far from the other triangle's box.
class MeshPairWalk {
public:
    MeshPairWalk(const MeshInWorld& first, const MeshInWorld& second, ContactList* contacts, PointIndex* points)
        : mReach(first.touchReach() + second.touchReach()), mContacts(contacts), mPoints(points)
    {
    }

    void nodes(const MeshTreeNode* p, const MeshInWorld& pm, const MeshTreeNode* q, const MeshInWorld& qm)
    {
        if (apart(pm.nodeBox(p), qm.nodeBox(q), mReach)) return;
        if (p->left && q->left) {
            nodes(p->left, pm, q->left, qm);
            nodes(p->left, pm, q->right, qm);
            nodes(p->right, pm, q->left, qm);
            nodes(p->right, pm, q->right, qm);
        } else if (p->left) {
            nodes(p->left, pm, q, qm);
            nodes(p->right, pm, q, qm);
        } else if (q->left) {
            nodes(q->left, qm, p, pm);
            nodes(q->right, qm, p, pm);
        } else {
            leaves(p, pm, q, qm);
        }
    }

private:
    // Leaves of more triangles (which no axis could split) are walked without
    // sorting out the second leaf's triangles first.
    static constexpr std::uint32_t SORTED = 64;

    void leaves(const MeshTreeNode* f, const MeshInWorld& fm, const MeshTreeNode* s, const MeshInWorld& sm)
    {
        const std::uint32_t fFirst = std::uint32_t((f->triangles - fm.tree()->triangles) / 3);
        const std::uint32_t sFirst = std::uint32_t((s->triangles - sm.tree()->triangles) / 3);
        const WorldBox& fBox = fm.nodeBox(f);
        const WorldBox& sBox = sm.nodeBox(s);

        // The second leaf's triangles that may reach the first leaf at all.
        std::uint64_t near = 0;
        const bool sorted = s->triangleCount <= SORTED;
        if (sorted) {
            for (std::uint32_t j = 0; j < s->triangleCount; ++j) {
                if (sm.tree()->repeated[sFirst + j]) continue;
                const TriangleInWorld& t = sm.triangle(sFirst + j);
                if (apart(t.box, fBox, mReach) || (muchLarger(t.box, fBox) && Facing(t).beyond(fBox, mReach)))
                    continue;
                near |= std::uint64_t(1) << j;
            }
            if (near == 0) return;
        }

        for (std::uint32_t i = fFirst; i < fFirst + f->triangleCount; ++i) {
            if (fm.tree()->repeated[i]) continue;
            const TriangleInWorld& first = fm.triangle(i);
            if (apart(first.box, sBox, mReach)) continue;
            const float firstSize = sizeOf(first.box);
            const bool firstLarge = firstSize > 4 * sizeOf(sBox);
            const Facing firstFacing = firstLarge ? Facing(first) : Facing();
            if (firstLarge && firstFacing.beyond(sBox, mReach)) continue;
            for (std::uint32_t j = 0; j < s->triangleCount; ++j) {
                if (sorted ? !(near >> j & 1) : sm.tree()->repeated[sFirst + j]) continue;
                const TriangleInWorld& second = sm.triangle(sFirst + j);
                if (apart(first.box, second.box, mReach)) continue;
                if (firstLarge ? firstFacing.beyond(second.box, mReach)
                               : sizeOf(second.box) > 4 * firstSize && Facing(second).beyond(first.box, mReach))
                    continue;
                collideTriangleTriangle(first.p, second.p, fm.body(), sm.body(), mContacts, mPoints);
            }
        }
    }

    double mReach;  // the two meshes' touch reaches together
    ContactList* mContacts;
    PointIndex* mPoints;
};

}  // namespace

void collideTreeTree(const MeshTree& first, const Matrix3& firstRotation, const Vector3& firstPosition,
                     RigidBody* firstBody, const MeshTree& second, const Matrix3& secondRotation,
                     const Vector3& secondPosition, RigidBody* secondBody, ContactList* contacts,
                     SearchContext& context)
{
    // A body against itself would share one cache on both sides.
    if (firstBody == secondBody) {
        plain::collideTreeTree(&first, firstRotation, firstPosition, firstBody, &second, secondRotation,
                               secondPosition, secondBody, contacts);
        return;
    }
    const MeshInWorld pm(first, context.meshCache(firstBody, first), firstRotation, firstPosition, firstBody);
    const MeshInWorld qm(second, context.meshCache(secondBody, second), secondRotation, secondPosition, secondBody);
    MeshPairWalk(pm, qm, contacts, context.points(contacts)).nodes(first.root, pm, second.root, qm);
}

}  // namespace rigidbody
}  // namespace physics
