#pragma once
// One mesh body in world space for its walks: the world positions of its
// vertices as the triangle tests see them (transformAffine of the mesh
// transform), and the boxes of its triangles and nodes around those very floats.
// All are worked out when first asked for and kept between walks while the
// body's transform stays the same bit for bit (a static mesh computes them once).
#include <cstdint>
#include <vector>

#include "sim/maths/Matrix3.h"
#include "sim/maths/Matrix4.h"
#include "sim/maths/Vector3.h"
#include "sim/rigidbody/MeshTree.h"
#include "sim/rigidbody/RigidBody.h"

namespace physics {
namespace rigidbody {

// An axis-aligned world box by its corners: the least and greatest coordinates
// of some computed world vertices (so floats), or the whole space.
struct WorldBox {
    float lo[3], hi[3];
};

// Whether two boxes are apart on some axis by more than reach. Written so that
// NaN and infinity keep them together.
inline bool apart(const WorldBox& a, const WorldBox& b, double reach)
{
    for (int k = 0; k < 3; ++k)
        if (double(a.lo[k]) - b.hi[k] > reach || double(b.lo[k]) - a.hi[k] > reach) return true;
    return false;
}

// A world triangle as the tests see it, and its box (the whole space when a
// coordinate is not finite).
struct TriangleInWorld {
    Vector3 p[3];
    WorldBox box;
};

// What the walks keep of one mesh body between walks. Entries carry the number
// of the walk that computed them; a walk with the very transform of the one
// before keeps its number, and so everything computed so far.
struct MeshWorldCache {
    const MeshTree* tree;
    std::uint32_t walk = 0;
    Matrix4 transform{};
    bool transformKnown = false;
    std::vector<Vector3> vertices;
    std::vector<std::uint32_t> vertexWalk;
    std::vector<TriangleInWorld> triangles;
    std::vector<std::uint32_t> triangleWalk;
    std::vector<WorldBox> nodes;
    std::uint32_t nodesWalk = 0;

    explicit MeshWorldCache(const MeshTree& tree);
    // Whether it was made for this tree as it stands.
    bool fits(const MeshTree& tree) const;
};

// One mesh body during one walk.
class MeshInWorld {
public:
    MeshInWorld(const MeshTree& tree, MeshWorldCache& cache, const Matrix3& rotation, const Vector3& position,
                RigidBody* body);

    const MeshTree* tree() const { return mTree; }
    RigidBody* body() const { return mBody; }
    // The mesh transform in double: world = R body + translation(), R's rows.
    const DoubleVector3 (&rotation() const)[3] { return mRotation; }
    const DoubleVector3& translation() const { return mTranslation; }

    Vector3 vertex(std::uint16_t index) const
    {
        return mCache->vertexWalk[index] == mCache->walk ? mCache->vertices[index] : placeVertex(index);
    }
    // Triangle t of the index copy, vertices in index order.
    const TriangleInWorld& triangle(std::uint32_t t) const
    {
        return mCache->triangleWalk[t] == mCache->walk ? mCache->triangles[t] : placeTriangle(t);
    }
    // The box of the node's triangles. The first call of a walk works out every
    // node's, from every triangle of the mesh.
    const WorldBox& nodeBox(const MeshTreeNode* node) const
    {
        if (mCache->nodesWalk != mCache->walk) fitNodes();
        return mCache->nodes[node->index];
    }

    // How far from this mesh's triangles a triangle-triangle contact can lie
    // (touchReach of its longest world edge); infinite when it cannot be bounded.
    double touchReach() const { return mTouchReach; }
    // Bounds on the size of every computed world coordinate of the mesh and on
    // the length of every edge of its world triangles.
    double coordinateBound() const { return mCoordinates; }
    double longestEdge() const { return mLongestEdge; }

private:
    Vector3 placeVertex(std::uint16_t index) const
    {
        mCache->vertices[index] = Matrix4::transformAffine(mTransform, vertexPoint(mTree->vertices, index));
        mCache->vertexWalk[index] = mCache->walk;
        return mCache->vertices[index];
    }
    const TriangleInWorld& placeTriangle(std::uint32_t t) const;
    void fitNodes() const;

    const MeshTree* mTree;
    MeshWorldCache* mCache;
    RigidBody* mBody;
    Matrix4 mTransform;
    DoubleVector3 mRotation[3];
    DoubleVector3 mTranslation;
    double mCoordinates, mLongestEdge, mTouchReach;
};

}  // namespace rigidbody
}  // namespace physics
