#include "sim/rigidbody/MeshInWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "sim/maths/DoubleMatrix3.h"
#include "sim/maths/Rounding.h"
#include "sim/rigidbody/MeshToWorld.h"
#include "sim/rigidbody/TriangleContacts.h"

namespace physics {
namespace rigidbody {

MeshWorldCache::MeshWorldCache(const MeshTree& tree)
    : tree(&tree),
      vertices(std::size_t(tree.reachedVertexCount)),
      vertexWalk(vertices.size(), 0),
      triangles(std::size_t(tree.triangleCount)),
      triangleWalk(triangles.size(), 0),
      nodes(tree.nodes.size())
{
}

bool MeshWorldCache::fits(const MeshTree& other) const
{
    return tree == &other && vertices.size() == std::size_t(other.reachedVertexCount) &&
           nodes.size() == other.nodes.size() && triangles.size() == std::size_t(other.triangleCount);
}

MeshInWorld::MeshInWorld(const MeshTree& tree, MeshWorldCache& cache, const Matrix3& rotation, const Vector3& position,
                         RigidBody* body)
    : mTree(&tree), mCache(&cache), mBody(body), mTransform(meshTransform(rotation, position))
{
    // A new walk: entries of earlier walks are stale, unless they were computed
    // from the same floats. On wrap-around all are cleared.
    const bool sameTransform =
        mCache->transformKnown && std::memcmp(&mCache->transform, &mTransform, sizeof mTransform) == 0;
    if (!sameTransform && ++mCache->walk == 0) {
        for (auto* stamps : {&mCache->vertexWalk, &mCache->triangleWalk}) std::fill(stamps->begin(), stamps->end(), 0);
        mCache->nodesWalk = 0;
        mCache->walk = 1;
    }
    mCache->transform = mTransform;
    mCache->transformKnown = true;

    DoubleVector3 absRotation[3];
    for (int i = 0; i < 3; ++i) {
        mTranslation[i] = mTransform.m[i][3];
        for (int j = 0; j < 3; ++j) {
            mRotation[i][j] = mTransform.m[i][j];
            absRotation[i][j] = std::fabs(mRotation[i][j]);
        }
    }
    // Every world coordinate of the mesh is at most the sum of its terms, and the
    // computed one (transformAffine sums the four terms in double and rounds once
    // to float) within 1.0001 u of that.
    DoubleVector3 reach;
    for (int j = 0; j < 3; ++j) reach[j] = std::max(std::fabs(double(tree.bounds.min[j])), std::fabs(double(tree.bounds.max[j])));
    mCoordinates = 0;
    for (int i = 0; i < 3; ++i) mCoordinates = std::max(mCoordinates, dot(absRotation[i], reach) + std::fabs(mTranslation[i]));
    mCoordinates *= 1 + 4 * U;
    double stretch, least2;
    singularValueBounds(mRotation, stretch, least2);
    mLongestEdge = worldLongestEdge(tree, stretch, mCoordinates);
    mTouchReach = rigidbody::touchReach(mLongestEdge);
    if (!std::isfinite(mTouchReach)) mTouchReach = std::numeric_limits<double>::infinity();
}

namespace {

// The triangle's box from its points; verticesFinite: already known to be finite.
void boxAround(TriangleInWorld& w, bool verticesFinite)
{
    if (verticesFinite || (isFinite(w.p[0]) && isFinite(w.p[1]) && isFinite(w.p[2]))) {
        for (int a = 0; a < 3; ++a) {
            w.box.lo[a] = std::min(std::min(w.p[0][a], w.p[1][a]), w.p[2][a]);
            w.box.hi[a] = std::max(std::max(w.p[0][a], w.p[1][a]), w.p[2][a]);
        }
    } else {
        // Such a triangle makes no contact; its box only has to keep it.
        for (int a = 0; a < 3; ++a) w.box.lo[a] = -HUGE_VALF, w.box.hi[a] = HUGE_VALF;
    }
}

}  // namespace

const TriangleInWorld& MeshInWorld::placeTriangle(std::uint32_t t) const
{
    TriangleInWorld& w = mCache->triangles[t];
    const std::uint16_t* tri = mTree->triangles + 3 * std::size_t(t);
    for (int k = 0; k < 3; ++k) w.p[k] = vertex(tri[k]);
    boxAround(w, false);
    mCache->triangleWalk[t] = mCache->walk;
    return w;
}

void MeshInWorld::fitNodes() const
{
    // Every vertex and triangle, in one pass each.
    const std::uint32_t walk = mCache->walk;
    bool finite = true;
    for (std::size_t v = 0; v < mCache->vertices.size(); ++v)
        finite = finite && isFinite(vertex(std::uint16_t(v)));
    for (std::size_t t = 0; t < mCache->triangles.size(); ++t) {
        if (mCache->triangleWalk[t] == walk) continue;
        TriangleInWorld& w = mCache->triangles[t];
        const std::uint16_t* tri = mTree->triangles + 3 * t;
        for (int k = 0; k < 3; ++k) w.p[k] = mCache->vertices[tri[k]];
        boxAround(w, finite);
        mCache->triangleWalk[t] = walk;
    }

    // Children come after their parent: backwards, each node after its children.
    const std::vector<const MeshTreeNode*>& nodes = mTree->nodes;
    std::vector<WorldBox>& boxes = mCache->nodes;
    for (std::size_t k = nodes.size(); k-- > 0;) {
        const MeshTreeNode* node = nodes[k];
        WorldBox& box = boxes[k];
        for (int a = 0; a < 3; ++a) box.lo[a] = HUGE_VALF, box.hi[a] = -HUGE_VALF;  // nothing yet
        auto add = [&box](const WorldBox& b) {
            for (int a = 0; a < 3; ++a) {
                box.lo[a] = std::min(box.lo[a], b.lo[a]);
                box.hi[a] = std::max(box.hi[a], b.hi[a]);
            }
        };
        if (node->left) {
            add(boxes[node->left->index]);
            add(boxes[node->right->index]);
        } else {
            const std::size_t first = std::size_t(node->triangles - mTree->triangles) / 3;
            for (std::size_t t = first; t < first + node->triangleCount; ++t) add(mCache->triangles[t].box);
        }
    }
    mCache->nodesWalk = walk;
}

}  // namespace rigidbody
}  // namespace physics
