#pragma once
// Body records: a plain RigidBody followed by the data of its shape.
#include <cstdint>

#include "sim/maths/Matrix3.h"
#include "sim/maths/Plane.h"
#include "sim/maths/Vector3.h"

namespace physics {
namespace rigidbody {

// Selects the shape record and the row and column of the collision pair table.
enum ShapeType : std::int32_t {
    SHAPE_BOX = 0,
    SHAPE_SPHERE = 1,
    SHAPE_TRIANGLE_MESH = 2,
    SHAPE_PLANE = 3,
};

// A body at rest is static when inverseMass is 0 and inverseInertia is zero; it
// still receives gravity and impulses in its momentum but never moves.
//
// A new record holds what setAtRest gives (at the origin): identity rotation and
// world inverse inertia, everything else zero. Until an initialiser gives it a
// shape its shapeType is NO_SHAPE, which the simulator refuses.
constexpr std::int32_t NO_SHAPE = -1;

struct RigidBody {
    std::int32_t id = 0;               // the application's; the library never reads it
    std::int32_t shapeType = NO_SHAPE;  // a ShapeType
    float mass = 0.0f;
    float inverseMass = 0.0f;
    Matrix3 inertia{};         // body coordinates
    Matrix3 inverseInertia{};  // body coordinates; zero for a static body

    // The 18 floats of integrated state, in this order.
    Vector3 position{};
    Matrix3 rotation{{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};  // body to world, row-major
    Vector3 linearMomentum{};
    Vector3 angularMomentum{};

    // Derived from the state at the end of every step.
    Matrix3 worldInverseInertia{{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
    Vector3 velocity{};
    Vector3 angularVelocity{};
    Vector3 force{};
    Vector3 torque{};
};

struct BoxBody : RigidBody {
    Vector3 halfExtents{};
};

struct SphereBody : RigidBody {
    float radius = 0.0f;
};

class MeshTree;

struct TriangleMeshBody : RigidBody {
    MeshTree* meshTree = nullptr;  // not owned
};

struct PlaneBody : RigidBody {
    Plane plane;  // world coordinates; position and rotation do not move it

    PlaneBody() : plane{Vector3::zero(), 0.0f} {}
};

// No point of a body may lie farther than this from its centre along any axis:
// a sphere's radius, a box's half extents, a mesh's vertices in body coordinates.
// A body that large still has contact points and lever arms to 1/16 of a unit
// (float spacing at 1e6; a fifth of the smallest radius the programs use, so the
// contacts of the bodies beside it still hold), the impulse's squared lever arms
// stay far inside the float range, and a box of unit mass that size still has an
// inertia whose determinant is a float, so it inverts.
constexpr float MAX_BODY_REACH = 1e6f;

// How far the length of a plane's normal may lie from 1. The contacts take the
// normal as it is, so one of length 2 throws a resting box several times as high
// as it fell, one of length 0.5 lets it sink. A normal normalised in float lies
// within a few units of 1e-7; one typed with four decimals, (0.7071, 0.7071, 0),
// within 2e-5.
constexpr float PLANE_NORMAL_TOLERANCE = 1e-4f;

// Shape initialisers: fill shape type, mass, inverse mass, inertia and shape data.
// The caller sets pose and motion afterwards. A static box or sphere is made by
// setting inverseMass and inverseInertia to zero afterwards. Each throws
// std::invalid_argument naming the value, leaving the body as it was, for a mass
// that is not finite and positive (or whose inverse or weight is not a float), a
// size or radius that is negative, not finite or beyond MAX_BODY_REACH (a box may
// be flat: a size of 0 is allowed), and an inertia beyond the float range or
// whose inverse is (a body so small and light that the determinant underflows).
// initPlane throws for a normal that is not finite or whose length differs from 1
// by more than PLANE_NORMAL_TOLERANCE, or an offset that is not finite; it keeps
// the normal as given (no normalisation).
void initBox(BoxBody* body, float mass, float sizeX, float sizeY, float sizeZ);
void initSphere(SphereBody* body, float mass, float radius);
void initPlane(PlaneBody* body, const Plane& plane);
// Builds a new mesh tree over the arrays (the vertices are kept, not copied, and must
// outlive the body). A movable mesh gets the inertia of its bounding box, a static
// one (dynamic false) zero inverse mass and zero inertia; both keep the given mass.
// A mesh the tree refuses (see MeshTree::build), a bad mass, or a vertex of a
// triangle that is not finite or lies beyond MAX_BODY_REACH throws
// std::invalid_argument and leaves the body as it was.
void initTriangleMesh(TriangleMeshBody* body, float mass, int vertexCount, float* vertices, int triangleCount,
                      std::uint16_t* triangles, bool dynamic);

// What the simulator checks of a body handed to it: the mass as the initialisers
// check it, an inverse mass that is finite and not negative, a finite inverse
// inertia, the shape's size or plane (a mesh body needs its tree), and a finite
// position, rotation and linear and angular momentum. Throws
// std::invalid_argument naming the value.
void checkBody(const RigidBody* body);

// The hand-over state of a new body: the given pose, no motion, an identity world
// inverse inertia (the first step's contacts read it before the simulator derives
// it) and no force or torque.
inline void setAtRest(RigidBody* body, const Vector3& position, const Matrix3& rotation = Matrix3::identity())
{
    body->position = position;
    body->rotation = rotation;
    body->linearMomentum = Vector3::zero();
    body->angularMomentum = Vector3::zero();
    body->worldInverseInertia = Matrix3::identity();
    body->velocity = Vector3::zero();
    body->angularVelocity = Vector3::zero();
    body->force = Vector3::zero();
    body->torque = Vector3::zero();
}

}  // namespace rigidbody
}  // namespace physics
