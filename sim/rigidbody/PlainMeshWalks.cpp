/*
 * Reference walks of a mesh's box tree against a box, a sphere, a plane or another mesh: each walk
 * reaches leaves, carries their triangles to world space with meshTransform and worldTriangle, and
 * hands them to the per-triangle contact tests, which append to the shared contact list. The four
 * entry points fetch the tree with treeOf and add nothing when a body has none. The sphere and
 * plane walks skip a node, and everything below it, when its bounds carried to world space cannot
 * touch the shape. The box and mesh-mesh walks test no bounds and reach every leaf.
 */
#include "sim/rigidbody/PlainMeshWalks.h"

#include "sim/maths/Matrix4.h"
#include "sim/rigidbody/Collide.h"
#include "sim/rigidbody/MeshToWorld.h"
#include "sim/rigidbody/TriangleContacts.h"

namespace physics {
namespace rigidbody {
namespace plain {

void collideBoxTriMesh(RigidBody* boxBody, RigidBody* mesh, ContactList* contacts)
{
    const MeshTree* tree = treeOf(mesh);
    // A body without a tree adds no contacts.
    if (!tree) return;
    const OrientedBox shape = orientedBoxOf(boxBody);
    // No node is skipped here, so each triangle of the mesh goes to collideTriangleBox, leaf by
    // leaf in left-to-right order.
    plain::collideTreeBox(tree->root, tree->vertices, mesh->rotation, mesh->position, mesh, shape, boxBody, contacts);
}

void collideTriMeshSphere(RigidBody* mesh, RigidBody* sphereBody, ContactList* contacts)
{
    const MeshTree* tree = treeOf(mesh);
    if (!tree) return;
    // The cast relies on the caller passing a sphere body, since nothing here checks the body's
    // kind.
    const auto* sphere = static_cast<const SphereBody*>(sphereBody);
    plain::collideTreeSphere(tree->root, tree->vertices, mesh->rotation, mesh->position, mesh,
                      Sphere{sphere->position, sphere->radius}, sphereBody, contacts);
}

void collideTriMeshTriMesh(RigidBody* a, RigidBody* b, ContactList* contacts)
{
    // treeOf may give null for either body; collideTreeTree checks both trees and their roots
    // before walking.
    plain::collideTreeTree(treeOf(a), a->rotation, a->position, a, treeOf(b), b->rotation, b->position, b, contacts);
}

void collideTriMeshPlane(RigidBody* mesh, RigidBody* planeBody, ContactList* contacts)
{
    const MeshTree* tree = treeOf(mesh);
    if (!tree) return;
    plain::collideTreePlane(tree->root, tree->vertices, mesh->rotation, mesh->position, mesh,
                     static_cast<const PlaneBody*>(planeBody)->plane, planeBody, contacts);
}

void collideTreeBox(const MeshTreeNode* node, const float* vertices, const Matrix3& rotation, const Vector3& position,
                    RigidBody* meshBody, const OrientedBox& box, RigidBody* boxBody, ContactList* contacts)
{
    if (node->left) {
        collideTreeBox(node->left, vertices, rotation, position, meshBody, box, boxBody, contacts);
        collideTreeBox(node->right, vertices, rotation, position, meshBody, box, boxBody, contacts);
        return;
    }
    // Built per leaf from the rotation and position; inner nodes of this walk never need it.
    const Matrix4 transform = meshTransform(rotation, position);
    for (std::uint32_t i = 0; i < node->triangleCount; ++i) {
        Vector3 triangle[3];
        worldTriangle(transform, vertices, node, i, triangle);
        collideTriangleBox(triangle, box, meshBody, boxBody, contacts);
    }
}

void collideTreeSphere(const MeshTreeNode* node, const float* vertices, const Matrix3& rotation,
                       const Vector3& position, RigidBody* meshBody, const Sphere& sphere, RigidBody* sphereBody,
                       ContactList* contacts)
{
    // The node's bounds turn with the mesh.
    const Matrix4 transform = meshTransform(rotation, position);
    const BoundingBox& b = node->bounds;
    // The node's world box keeps its body-space half extents and takes the rotation's columns as
    // axes, with its centre carried through the transform. For bounds min (0,0,0) and max (2,4,6),
    // the body-space centre and the half extents are both (1,2,3).
    const OrientedBox nodeBox{Matrix4::transformAffine(transform, Vector3((b.max - b.min) * 0.5f + b.min)),
                              {column(rotation, 0), column(rotation, 1), column(rotation, 2)},
                              b.halfExtents()};
    // A miss skips the whole subtree. QuickBoxSphereTest answers this same test without forming
    // the box.
    if (!nodeBox.intersectsSphere(sphere)) return;

    if (node->left) {
        collideTreeSphere(node->left, vertices, rotation, position, meshBody, sphere, sphereBody, contacts);
        collideTreeSphere(node->right, vertices, rotation, position, meshBody, sphere, sphereBody, contacts);
        return;
    }
    for (std::uint32_t i = 0; i < node->triangleCount; ++i) {
        Vector3 triangle[3];
        worldTriangle(transform, vertices, node, i, triangle);
        collideTriangleSphere(triangle, sphere, meshBody, sphereBody, contacts);
    }
}

void collideTreePlane(const MeshTreeNode* node, const float* vertices, const Matrix3& rotation,
                      const Vector3& position, RigidBody* meshBody, const Plane& plane, RigidBody* planeBody,
                      ContactList* contacts)
{
    const Matrix4 transform = meshTransform(rotation, position);
    const BoundingBox& b = node->bounds;
    bool behind = false;  // some corner strictly behind the plane (or not a number)
    // Bits of the corner number pick max over min, with bit 0 for x, bit 1 for y and bit 2 for z;
    // corner 5 (binary 101) is (max.x, min.y, max.z). The loop stops at the first corner found
    // behind.
    for (int corner = 0; corner < 8 && !behind; ++corner) {
        const Vector3 local{(corner & 1) ? b.max.x : b.min.x, (corner & 2) ? b.max.y : b.min.y,
                            (corner & 4) ? b.max.z : b.min.z};
        // Written as not at-or-in-front, so that a NaN distance counts as behind and keeps the
        // node.
        behind = !(Plane::signedDistance(plane, Matrix4::transformAffine(transform, local)) >= 0.0f);
    }
    // With all eight corners at or in front of the plane, the whole box, and every triangle under
    // it, lies on that side.
    if (!behind) return;

    if (node->left) {
        collideTreePlane(node->left, vertices, rotation, position, meshBody, plane, planeBody, contacts);
        collideTreePlane(node->right, vertices, rotation, position, meshBody, plane, planeBody, contacts);
        return;
    }
    for (std::uint32_t i = 0; i < node->triangleCount; ++i) {
        Vector3 triangle[3];
        worldTriangle(transform, vertices, node, i, triangle);
        collideTrianglePlane(triangle, plane, meshBody, planeBody, contacts);
    }
}

namespace {

// The walk of node pairs: both nodes inner, an inner node against a leaf (the
// inner one first), two leaves (the first leaf's triangles in the outer loop).
void walkNodeNode(const MeshTreeNode* p, const float* pVertices, const Matrix3& pRotation, const Vector3& pPosition,
                  RigidBody* pBody, const MeshTreeNode* q, const float* qVertices, const Matrix3& qRotation,
                  const Vector3& qPosition, RigidBody* qBody, ContactList* contacts);
void walkNodeLeaf(const MeshTreeNode* node, const float* nodeVertices, const Matrix3& nodeRotation,
                  const Vector3& nodePosition, RigidBody* nodeBody, const MeshTreeNode* leaf,
                  const float* leafVertices, const Matrix3& leafRotation, const Vector3& leafPosition,
                  RigidBody* leafBody, ContactList* contacts);
void collideLeafLeaf(const MeshTreeNode* f, const float* fVertices, const Matrix3& fRotation, const Vector3& fPosition,
                     RigidBody* fBody, const MeshTreeNode* s, const float* sVertices, const Matrix3& sRotation,
                     const Vector3& sPosition, RigidBody* sBody, ContactList* contacts);

}  // namespace

void collideTreeTree(const MeshTree* first, const Matrix3& firstRotation, const Vector3& firstPosition,
                     RigidBody* firstBody, const MeshTree* second, const Matrix3& secondRotation,
                     const Vector3& secondPosition, RigidBody* secondBody, ContactList* contacts)
{
    // Either mesh without a tree or a root adds no contacts.
    if (!first || !first->root || !second || !second->root) return;
    const MeshTreeNode* p = first->root;
    const MeshTreeNode* q = second->root;
    const float* pv = first->vertices;
    const float* qv = second->vertices;
    // The dispatch puts the inner node first and keeps the leaf whole. When the second root is the
    // inner one, its body and triangles take the first place, and its triangles drive the outer
    // loop of collideLeafLeaf.
    if (p->left && q->left)
        walkNodeNode(p, pv, firstRotation, firstPosition, firstBody, q, qv, secondRotation, secondPosition,
                     secondBody, contacts);
    else if (p->left)
        walkNodeLeaf(p, pv, firstRotation, firstPosition, firstBody, q, qv, secondRotation, secondPosition,
                     secondBody, contacts);
    else if (q->left)  // the inner node goes first
        walkNodeLeaf(q, qv, secondRotation, secondPosition, secondBody, p, pv, firstRotation, firstPosition,
                     firstBody, contacts);
    else
        collideLeafLeaf(p, pv, firstRotation, firstPosition, firstBody, q, qv, secondRotation, secondPosition,
                        secondBody, contacts);
}

namespace {

void walkNodeNode(const MeshTreeNode* p, const float* pVertices, const Matrix3& pRotation, const Vector3& pPosition,
                  RigidBody* pBody, const MeshTreeNode* q, const float* qVertices, const Matrix3& qRotation,
                  const Vector3& qPosition, RigidBody* qBody, ContactList* contacts)
{
    // No bounds are tested, so every leaf of one subtree meets every leaf of the other exactly
    // once, in the order left-left, left-right, right-left, right-right.
    const MeshTreeNode* const pairs[4][2] = {{p->left, q->left}, {p->left, q->right}, {p->right, q->left},
                                             {p->right, q->right}};
    for (const auto& pair : pairs) {
        const MeshTreeNode* c = pair[0];
        const MeshTreeNode* d = pair[1];
        // The dispatch matches collideTreeTree, and each child stays paired with its own tree's
        // vertices, rotation, position and body.
        if (c->left && d->left)
            walkNodeNode(c, pVertices, pRotation, pPosition, pBody, d, qVertices, qRotation, qPosition, qBody,
                         contacts);
        else if (c->left)
            walkNodeLeaf(c, pVertices, pRotation, pPosition, pBody, d, qVertices, qRotation, qPosition, qBody,
                         contacts);
        else if (d->left)  // the inner node goes first
            walkNodeLeaf(d, qVertices, qRotation, qPosition, qBody, c, pVertices, pRotation, pPosition, pBody,
                         contacts);
        else
            collideLeafLeaf(c, pVertices, pRotation, pPosition, pBody, d, qVertices, qRotation, qPosition, qBody,
                            contacts);
    }
}

void walkNodeLeaf(const MeshTreeNode* node, const float* nodeVertices, const Matrix3& nodeRotation,
                  const Vector3& nodePosition, RigidBody* nodeBody, const MeshTreeNode* leaf,
                  const float* leafVertices, const Matrix3& leafRotation, const Vector3& leafPosition,
                  RigidBody* leafBody, ContactList* contacts)
{
    // Only the inner node splits; the leaf stays fixed, so each leaf under node meets it once,
    // left subtree first.
    for (const MeshTreeNode* child : {node->left, node->right}) {
        if (child->left)
            walkNodeLeaf(child, nodeVertices, nodeRotation, nodePosition, nodeBody, leaf, leafVertices, leafRotation,
                         leafPosition, leafBody, contacts);
        else
            collideLeafLeaf(child, nodeVertices, nodeRotation, nodePosition, nodeBody, leaf, leafVertices,
                            leafRotation, leafPosition, leafBody, contacts);
    }
}

void collideLeafLeaf(const MeshTreeNode* f, const float* fVertices, const Matrix3& fRotation, const Vector3& fPosition,
                     RigidBody* fBody, const MeshTreeNode* s, const float* sVertices, const Matrix3& sRotation,
                     const Vector3& sPosition, RigidBody* sBody, ContactList* contacts)
{
    // Both transforms are built once per leaf pair, not once per triangle pair.
    const Matrix4 fTransform = meshTransform(fRotation, fPosition);
    const Matrix4 sTransform = meshTransform(sRotation, sPosition);

    // The second leaf's world triangles are the same for every triangle of the
    // first: carry them over once when they fit (leaves are small, except those
    // whose triangles could not be split).
    constexpr std::uint32_t CACHED = 16;
    Vector3 cache[CACHED][3];
    // With a second leaf of 9 triangles and a first of 7, 9 triangles are carried to world space
    // once instead of 63 times. A leaf of more than 16 triangles is carried over again for each
    // triangle of the first leaf.
    const bool cached = s->triangleCount <= CACHED;
    if (cached)
        for (std::uint32_t j = 0; j < s->triangleCount; ++j) worldTriangle(sTransform, sVertices, s, j, cache[j]);

    for (std::uint32_t i = 0; i < f->triangleCount; ++i) {
        Vector3 first[3];
        worldTriangle(fTransform, fVertices, f, i, first);
        for (std::uint32_t j = 0; j < s->triangleCount; ++j) {
            Vector3 second[3];
            if (!cached) worldTriangle(sTransform, sVertices, s, j, second);
            // The first leaf's body goes first, matching the triangle given first.
            collideTriangleTriangle(first, cached ? cache[j] : second, fBody, sBody, contacts);
        }
    }
}

}  // namespace

}  // namespace plain
}  // namespace rigidbody
}  // namespace physics
