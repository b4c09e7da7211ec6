#pragma once
// How the mesh walks carry a mesh body into world space. The plain walks, the
// culled ones and the culling's bounds (MeshInWorld.h) must see the very same
// floats, so they all form them here.
#include <cstddef>
#include <cstdint>

#include "sim/maths/Matrix3.h"
#include "sim/maths/Matrix4.h"
#include "sim/maths/Rounding.h"
#include "sim/maths/Vector3.h"
#include "sim/rigidbody/MeshTree.h"
#include "sim/rigidbody/OrientedBox.h"
#include "sim/rigidbody/RigidBody.h"

namespace physics {
namespace rigidbody {

// The mesh body's tree, if it has one with a root.
inline const MeshTree* treeOf(const RigidBody* mesh)
{
    const MeshTree* tree = static_cast<const TriangleMeshBody*>(mesh)->meshTree;
    return tree && tree->root ? tree : nullptr;
}

// A box body as the triangle tests see it: its position, the columns of its
// rotation and its half extents.
inline OrientedBox orientedBoxOf(const RigidBody* boxBody)
{
    const auto* box = static_cast<const BoxBody*>(boxBody);
    return OrientedBox{box->position, {column(box->rotation, 0), column(box->rotation, 1), column(box->rotation, 2)},
                       box->halfExtents};
}

// A bound on every edge of the mesh's world triangles: the tree's longest
// body-space edge stretched by at most stretch (R's largest singular value), plus
// the rounding of the edge's two computed ends, each coordinate within 1.0001 u of
// coordinates (a bound on the sum of its terms).
inline double worldLongestEdge(const MeshTree& tree, double stretch, double coordinates)
{
    return stretch * double(tree.longestEdge) * (1 + 1e-12) + 8 * U * coordinates;
}

inline Matrix4 meshTransform(const Matrix3& rotation, const Vector3& position)
{
    return Matrix4::makeTranslation(position) * Matrix4::fromRotation(rotation);
}

// Triangle i of a leaf in world space, its vertices in index order.
inline void worldTriangle(const Matrix4& transform, const float* vertices, const MeshTreeNode* leaf, std::uint32_t i,
                          Vector3 out[3])
{
    const std::uint16_t* tri = leaf->triangles + 3 * std::size_t(i);
    for (int k = 0; k < 3; ++k) out[k] = Matrix4::transformAffine(transform, vertexPoint(vertices, tri[k]));
}

}  // namespace rigidbody
}  // namespace physics
