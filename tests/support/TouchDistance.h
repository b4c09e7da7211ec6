#pragma once
// How far the contacts between two meshes lie from the two triangles that made
// them, in double (exact for the floats), the triangles formed as the mesh walks
// form them.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "sim/rigidbody/Contact.h"
#include "sim/rigidbody/MeshToWorld.h"
#include "sim/rigidbody/TriangleContacts.h"

namespace testing_support {

using physics::DoubleVector3;
using physics::Vector3;
using namespace physics::rigidbody;

// Distance from p to the triangle (a, b, c): the nearest point by the regions of
// the triangle's vertices, edges and face.
inline double pointTriangleDistance(const DoubleVector3& p, const DoubleVector3& a, const DoubleVector3& b,
                                    const DoubleVector3& c)
{
    const DoubleVector3 ab = b - a, ac = c - a, ap = p - a;
    auto from = [&](const DoubleVector3& q) { return physics::norm(p - q); };
    const double d1 = dot(ab, ap), d2 = dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return from(a);
    const DoubleVector3 bp = p - b;
    const double d3 = dot(ab, bp), d4 = dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return from(b);
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return from(a + ab * (d1 / (d1 - d3)));
    const DoubleVector3 cp = p - c;
    const double d5 = dot(ab, cp), d6 = dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return from(c);
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return from(a + ac * (d2 / (d2 - d6)));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) return from(b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6))));
    const double scale = 1 / (va + vb + vc);
    return from(a + ab * (vb * scale) + ac * (vc * scale));
}

// The world triangles of every mesh met, for one pose of the bodies, as the mesh
// walks form them.
class MeshSurfaces {
public:
    const std::vector<Vector3>& trianglesOf(RigidBody* mesh)
    {
        std::vector<Vector3>& corners = mTriangles[mesh];
        if (!corners.empty()) return corners;
        const MeshTree* tree = treeOf(mesh);
        const physics::Matrix4 transform = meshTransform(mesh->rotation, mesh->position);
        for (int t = 0; tree && t < tree->triangleCount; ++t)
            for (int k = 0; k < 3; ++k)
                corners.push_back(physics::Matrix4::transformAffine(
                    transform, physics::vertexPoint(tree->vertices, tree->triangles[3 * t + k])));
        return corners;
    }

private:
    std::map<const RigidBody*, std::vector<Vector3>> mTriangles;
};

inline bool sameRecord(const Contact& a, const Contact& b)
{
    return a.bodyA == b.bodyA && a.bodyB == b.bodyB && std::memcmp(&a.point, &b.point, sizeof(Vector3)) == 0 &&
           std::memcmp(&a.normal, &b.normal, sizeof(Vector3)) == 0;
}

// How far a contact between two meshes lies from its own two triangles: the pair
// (one triangle of each mesh) whose triangle test, in either order, gives exactly
// this record, and the farther of the point's distances to them (in double); the
// pairs are tried nearest first (within 1e-3, 1e-2, 0.1, 1 of the point).
// Infinity when no pair within 1 gives it.
inline double distanceFromItsTriangles(const Contact& c, MeshSurfaces& surfaces)
{
    const std::vector<Vector3>& a = surfaces.trianglesOf(c.bodyA);
    const std::vector<Vector3>& b = surfaces.trianglesOf(c.bodyB);
    const DoubleVector3 x = toDouble(c.point);
    auto distances = [&](const std::vector<Vector3>& corners) {
        std::vector<double> d;
        for (std::size_t i = 0; i < corners.size(); i += 3)
            d.push_back(pointTriangleDistance(x, toDouble(corners[i]), toDouble(corners[i + 1]),
                                              toDouble(corners[i + 2])));
        return d;
    };
    const std::vector<double> da = distances(a), db = distances(b);
    for (double within : {1e-3, 1e-2, 0.1, 1.0}) {
        double best = HUGE_VAL;
        for (std::size_t i = 0; i < da.size(); ++i) {
            if (!(da[i] <= within)) continue;
            for (std::size_t j = 0; j < db.size(); ++j) {
                if (!(db[j] <= within)) continue;
                ContactList made;
                collideTriangleTriangle(&a[3 * i], &b[3 * j], c.bodyA, c.bodyB, &made);
                collideTriangleTriangle(&b[3 * j], &a[3 * i], c.bodyB, c.bodyA, &made);
                for (const Contact& m : made)
                    if (sameRecord(m, c)) best = std::min(best, std::max(da[i], db[j]));
            }
        }
        if (best < HUGE_VAL) return best;
    }
    return HUGE_VAL;
}

// The farthest that a contact between two meshes lies from its own triangles,
// over the contacts given (0 without any); count, if given, grows by the number
// of such contacts.
inline double farthestMeshContact(const ContactList& contacts, int* count = nullptr)
{
    MeshSurfaces surfaces;
    double farthest = 0;
    for (const Contact& c : contacts) {
        if (c.bodyA->shapeType != SHAPE_TRIANGLE_MESH || c.bodyB->shapeType != SHAPE_TRIANGLE_MESH) continue;
        farthest = std::max(farthest, distanceFromItsTriangles(c, surfaces));
        if (count) ++*count;
    }
    return farthest;
}

}  // namespace testing_support
