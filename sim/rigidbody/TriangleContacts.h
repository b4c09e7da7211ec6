#pragma once
// Contacts of one world triangle (three points in the mesh's index order) with a
// box, a sphere, a plane or a triangle of another mesh. Each test only appends to
// the list; every contact is a vertex-face contact with zero edge directions and a
// unit normal from bodyB towards bodyA. The sphere, plane and triangle tests drop
// a contact whose point equals that of any contact already listed (points: the
// index of the list under search, ContactPoints.h, or null to scan the list).
#include "sim/maths/Plane.h"
#include "sim/maths/Sphere.h"
#include "sim/maths/Vector3.h"
#include "sim/rigidbody/Contact.h"
#include "sim/rigidbody/OrientedBox.h"
#include "sim/rigidbody/RigidBody.h"

namespace physics {
namespace rigidbody {

class PointIndex;

// A triangle clipped by the six faces of a box gains at most one vertex per face.
constexpr int MAX_POLYGON_VERTICES = 9;

// origin + u * direction for u in [0, 1].
struct Segment {
    Vector3 origin;
    Vector3 direction;
};

// Keeps the part of the convex polygon where n . p - d >= 0, in place. The result
// has at most one vertex more than the input, so the polygon array must hold
// count + 1 vertices; count must be below MAX_POLYGON_VERTICES (a larger polygon
// is dropped: count becomes 0).
void clipPolygonToPlane(const Vector3& n, float d, int& count, Vector3* polygon);

// The part of the triangle inside the box, one contact per polygon vertex with
// the outward normal of a box face (bodyA = mesh, bodyB = box). No duplicate check.
void collideTriangleBox(const Vector3* triangle, const OrientedBox& box, RigidBody* meshBody, RigidBody* boxBody,
                        ContactList* contacts);

// The point of a triangle nearest to a given point, p0 + s (p1 - p0) + t (p2 - p0),
// and its squared distance (at least 0; not a number where a triangle without
// area leaves the parameters undefined), by the regions of the (s, t) plane.
struct NearestOnTriangle {
    float s, t;
    float distanceSq;
};
NearestOnTriangle nearestOnTriangle(const Vector3* triangle, const Vector3& point);

// The point of the triangle nearest the sphere centre, when within the radius;
// normal from the centre towards it (bodyA = mesh, bodyB = sphere).
void collideTriangleSphere(const Vector3* triangle, const Sphere& sphere, RigidBody* meshBody, RigidBody* sphereBody,
                           ContactList* contacts, PointIndex* points = nullptr);

// Each vertex strictly behind the plane, with the plane's normal (bodyA = mesh,
// bodyB = plane).
void collideTrianglePlane(const Vector3* triangle, const Plane& plane, RigidBody* meshBody, RigidBody* planeBody,
                          ContactList* contacts, PointIndex* points = nullptr);

float pointSegmentDistanceSq(const Segment& segment, const Vector3& point);

// Two triangles touch only where a point lies within this distance of both: the
// intersection test counts a point as lying in a triangle's plane when its plane
// value (distance times twice the triangle's area) is below 1e-6, which for a
// small or thin triangle reaches far beyond it, and two nearly parallel triangles
// side by side then "cross" where neither is. Well-shaped touching triangles meet
// within a few 1e-4 of both; at the scale of the scenes (bodies 0.1 to 10 across)
// this is a millimetre.
constexpr double TOUCH_DISTANCE = 1e-3;

// How far from a triangle whose edges are at most longestEdge long a point can
// lie and still pass the touch test above: TOUCH_DISTANCE and the rounding of the
// nearest-point arithmetic (RoundingBounds.md, "Touching triangles"). Two
// triangles farther apart than the sum of their reaches make no contact.
double touchReach(double longestEdge);

// Crossing triangles: one contact at the middle of their intersection segment with
// Q's face normal (bodyA = body of P, bodyB = body of Q); when both segment ends lie
// on all three edges of P the roles are exchanged. Coplanar overlapping triangles
// touch at the centre of their overlap. The contact is kept only when its point
// lies within TOUCH_DISTANCE of both triangles (squared distances by
// nearestOnTriangle).
void collideTriangleTriangle(const Vector3* p, const Vector3* q, RigidBody* bodyP, RigidBody* bodyQ,
                             ContactList* contacts, PointIndex* points = nullptr);

}  // namespace rigidbody
}  // namespace physics
