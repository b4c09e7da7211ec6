// The two-way coupling of the water with the rigid bodies: vertical rays through
// each movable body measure how deep it reaches below the surface; every
// submerged ray gives the body buoyancy, drag towards the water's flow and a
// vertical damping, and the water column displaced under each grid node is pushed
// out to its four neighbours.
#include "sim/water/WaterCoupling.h"

#include <cmath>
#include <utility>

#include "sim/rigidbody/AbstractSimulator.h"
#include "sim/rigidbody/MeshTree.h"
#include "sim/rigidbody/RigidBody.h"
#include "sim/water/RayTests.h"
#include "sim/water/WaterSimulator.h"

namespace physics {
namespace water {
namespace coupling {

namespace {

using rigidbody::BoxBody;
using rigidbody::RigidBody;
using rigidbody::SphereBody;
using rigidbody::TriangleMeshBody;

constexpr float largestFloat = 3.4028235e38f;
constexpr double movableInverseMass = 1e-5;
// The rays are spaced mSize / 257 apart, but each stands for a square of side
// mSize / 256 and maps to the grid by 1 / 256.
constexpr double latticeDivisor = 257.0;
constexpr double latticeOffset = 128.5;
constexpr double nodeFactor = 0.00390625;
constexpr double nodeTolerance = 1e-6;
constexpr float buoyancy = 9.81f;
constexpr double density = 1.0;
constexpr double verticalDamping = double(-1.2f);
constexpr double neighbourShare = 0.25;

bool isMovable(const RigidBody* body) { return !(std::fabs(double(body->inverseMass)) < movableInverseMass); }

// World bounds by shape; false for a shape the water does not know.
bool measureBody(RigidBody* body, BodyProbe& probe)
{
    const Vector3& p = body->position;
    switch (body->shapeType) {
    case rigidbody::SHAPE_SPHERE: {
        const float r = static_cast<SphereBody*>(body)->radius;
        probe.min = Vector3{p.x - r, p.y - r, p.z - r};
        probe.max = Vector3{p.x + r, p.y + r, p.z + r};
        return true;
    }
    case rigidbody::SHAPE_BOX: {
        const Vector3& h = static_cast<BoxBody*>(body)->halfExtents;
        const Matrix3& R = body->rotation;
        Vector3 e;
        for (int a = 0; a < 3; ++a)
            e[a] = float(std::fabs(double(h.x) * R[a][0]) + std::fabs(double(h.y) * R[a][1]) +
                         std::fabs(double(h.z) * R[a][2]));
        probe.min = p - e;
        probe.max = p + e;
        return true;
    }
    case rigidbody::SHAPE_TRIANGLE_MESH: {
        const rigidbody::MeshTree* tree = static_cast<TriangleMeshBody*>(body)->meshTree;
        if (!tree || !tree->root) return false;
        probe.toWorld = Matrix4::makeTranslation(p) * Matrix4::fromRotation(body->rotation);
        probe.toBody = Matrix4::inverse(probe.toWorld);
        probe.bodyUp = Matrix3::transpose(body->rotation) * Vector3{0.0f, 1.0f, 0.0f};
        normalise(probe.bodyUp);
        probe.min = Vector3{largestFloat, largestFloat, largestFloat};
        probe.max = Vector3{-largestFloat, -largestFloat, -largestFloat};
        const BoundingBox& b = tree->bounds;
        for (int corner = 0; corner < 8; ++corner) {
            const Vector3 local{(corner & 1) ? b.max.x : b.min.x, (corner & 2) ? b.max.y : b.min.y,
                                (corner & 4) ? b.max.z : b.min.z};
            const Vector3 world = Matrix4::transformAffine(probe.toWorld, local);
            for (int a = 0; a < 3; ++a) {
                if (world[a] < probe.min[a]) probe.min[a] = world[a];
                if (world[a] > probe.max[a]) probe.max[a] = world[a];
            }
        }
        return true;
    }
    default:
        return false;
    }
}

// A constant push against the vertical motion; none at rest, where the direction
// is undefined.
Vector3 dampingOf(const Vector3& v, float a)
{
    if (v.y == 0.0f) return Vector3::zero();
    const Vector3 vertical{0.0f, v.y, 0.0f};
    // |v.y| is the length of (0, v.y, 0), also where its square would underflow
    // to 0 or overflow (an infinite or vanishing push).
    const float speed = std::fabs(v.y);
    return ((vertical * (verticalDamping / speed)) * a) * a;
}

// World x (or z) of lattice ray i.
float rayCoordinate(int i, float size) { return float(i / latticeDivisor * size - size / 2.0); }

// Lattice index bound of a finite coordinate, kept in the range of int.
int latticeBound(double v) { return int(std::fmax(std::fmin(v, 1073741824.0), -1073741824.0)); }

// Submerged length d and entry point of a ray through a sphere or a box; false
// when the ray does nothing.
bool submergedConvex(const BodyProbe& probe, const Ray& ray, RayWater& water, float& d, Vector3& entryPoint)
{
    unsigned count = 0;
    Vector3 points[2];
    bool hit;
    if (probe.body->shapeType == rigidbody::SHAPE_SPHERE) {
        const auto* sphere = static_cast<const SphereBody*>(probe.body);
        hit = raySphere(Sphere{sphere->position, sphere->radius}, count, points, ray);
    } else {
        hit = rayOrientedBox(ray, *static_cast<const BoxBody*>(probe.body), count, points);
    }
    if (!hit || count != 2) return false;

    const bool firstIsLower = !(points[1].y < points[0].y);
    const Vector3& entry = firstIsLower ? points[0] : points[1];
    const Vector3& exit = firstIsLower ? points[1] : points[0];
    const float s = water.surface();
    if (s <= entry.y) return false;
    d = float(double(s) - entry.y);
    if (exit.y < s) d = float(d - (double(s) - exit.y));
    entryPoint = entry;
    return true;
}

// The same for a mesh, from its hits in body coordinates (in walk order, at most
// maxMeshHits): back in world coordinates and sorted upwards, they are taken in
// pairs of entry and exit.
bool submergedMesh(const BodyProbe& probe, Vector3* hits, unsigned count, RayWater& water, float& d,
                   Vector3& entryPoint)
{
    if (count == 0) return false;
    for (unsigned i = 0; i < count; ++i) hits[i] = Matrix4::transformAffine(probe.toWorld, hits[i]);
    for (unsigned a = 0; a < count; ++a)
        for (unsigned b = a + 1; b < count; ++b)
            if (hits[b].y < hits[a].y) std::swap(hits[a], hits[b]);

    const float s = water.surface();
    if (s <= hits[0].y) return false;
    entryPoint = hits[0];
    d = 0.0f;
    for (unsigned p = 0; p + 1 < count; p += 2) {
        const Vector3& entry = hits[p];
        const Vector3& exit = hits[p + 1];
        if (entry.y >= s) break;
        d = float(d + (double(exit.y) - entry.y));
        if (exit.y > s) {
            d = float(d - (double(exit.y) - s));
            break;
        }
    }
    return true;
}

}  // namespace

bool probeBody(RigidBody* body, float size, BodyProbe& probe)
{
    if (!isMovable(body)) return false;
    probe.body = body;
    if (!measureBody(body, probe)) return false;
    probe.raySide = float(size * nodeFactor);
    probe.damping = dampingOf(body->velocity, probe.raySide);
    return true;
}

bool rayRange(const BodyProbe& probe, float size, float highestSurface, RayRange& range)
{
    if (highestSurface < probe.min.y) return false;
    const float x0 = float(double(probe.min.x) * latticeDivisor / size + latticeOffset);
    const float x1 = float(double(probe.max.x) * latticeDivisor / size + latticeOffset);
    const float z0 = float(double(probe.min.z) * latticeDivisor / size + latticeOffset);
    const float z1 = float(double(probe.max.z) * latticeDivisor / size + latticeOffset);
    // A body whose pose is no longer a number has no rays.
    if (!(std::isfinite(x0) && std::isfinite(x1) && std::isfinite(z0) && std::isfinite(z1))) return false;
    if (x1 < 0.0f || x0 > float(latticeLast) || z1 < 0.0f || z0 > float(latticeLast)) return false;
    range.kFirst = latticeBound(std::ceil(z0));
    range.kLast = latticeBound(std::floor(z1));
    if (range.kFirst > range.kLast) return false;
    range.iFirst = latticeBound(std::ceil(x0));
    range.iLast = latticeBound(std::floor(x1));
    return range.iFirst <= range.iLast;
}

RayLine rayLine(int i, int n, int cells, float size)
{
    const float g = float(double(float(i)) * nodeFactor * float(n - 1));
    const double floor = std::floor(g);
    const bool onNode = double(g) - floor < nodeTolerance && i >= 0 && i <= latticeLast;
    return RayLine{rayCoordinate(i, size), g, onNode && floor >= 0.0 && floor < double(cells) ? int(floor) : -1};
}

Ray latticeRay(const RayLine& column, const RayLine& row)
{
    return Ray{Vector3{column.world, rayStartHeight, row.world}, Vector3{0.0f, 1.0f, 0.0f}};
}

unsigned castMeshRay(const BodyProbe& probe, const Ray& ray, Vector3* hits)
{
    const rigidbody::MeshTree* tree = static_cast<const TriangleMeshBody*>(probe.body)->meshTree;
    const Ray bodyRay{Matrix4::transformAffine(probe.toBody, ray.origin), probe.bodyUp};
    unsigned count = 0;
    rayMeshTree(bodyRay, *tree->root, tree->vertices, hits, count, maxMeshHits);
    return count;
}

bool pushOfRay(const BodyProbe& probe, const Ray& ray, Vector3* meshHits, unsigned meshHitCount, RayWater& water,
               RayPush& push)
{
    float d = 0.0f;
    Vector3 entry = Vector3::zero();
    const bool submerged = probe.body->shapeType == rigidbody::SHAPE_TRIANGLE_MESH
                               ? submergedMesh(probe, meshHits, meshHitCount, water, d, entry)
                               : submergedConvex(probe, ray, water, d, entry);
    if (!submerged) return false;
    push.column = d;

    const float U = water.velocityX();
    const float W = water.velocityZ();
    const float a = probe.raySide;
    const Vector3& v = probe.body->velocity;
    Vector3 force = Vector3::zero();
    force += ((Vector3{0.0f, buoyancy, 0.0f} * a) * a) * d * density;
    const float c = float(double(a) * d * a);
    force.x = force.x + c * (U - v.x);
    force.y = force.y + c * 0.0f;
    force.z = force.z + c * (W - v.z);
    force += probe.damping;
    push.force = force;
    push.point = entry + Vector3{0.0f, d, 0.0f} / 2.0;
    return true;
}

void RayPush::applyTo(rigidbody::AbstractSimulator& bodies, RigidBody* body) const
{
    if (isFinite(force) && isFinite(point)) bodies.addForce(point, force, body);
}

void pushOutDisplacedWater(WaterSimulator& w)
{
    for (int z = 1; z < w.mNz - 1; ++z)
        for (int x = 1; x < w.mNx - 1; ++x) {
            const float column = w.mScratch(x, z);
            if (!(column > 0.0f)) {
                w.mPreviousDisplacement(x, z) = 0.0f;
                continue;
            }
            const float q = float(neighbourShare * (double(column) - w.mPreviousDisplacement(x, z)));
            const int neighbours[4][2] = {{x - 1, z}, {x + 1, z}, {x, z - 1}, {x, z + 1}};
            for (const auto& n : neighbours) w.mDepth(n[0], n[1]) = float(double(w.mDepth(n[0], n[1])) + q);
            for (const auto& n : neighbours)
                w.mSurface(n[0], n[1]) = float(double(w.mDepth(n[0], n[1])) + w.mGround(n[0], n[1]));
            w.mPreviousDisplacement(x, z) = column;
        }
}

}  // namespace coupling
}  // namespace water
}  // namespace physics
