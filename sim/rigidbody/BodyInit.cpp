/*
 * Validates the inputs of box, sphere, plane and triangle-mesh bodies, then fills in their shape,
 * mass and inertia; it can also recheck a body that is already set up. Every failure throws
 * std::invalid_argument with a message that starts with the shape's name. Each init function runs
 * all of its checks before it writes any field, so a refused call leaves the body unchanged.
 * checkBody runs the same checks on the values stored in a body, picked by shape type, and then
 * requires its position, rotation and momenta to be finite.
 */
#include "sim/rigidbody/RigidBody.h"

#include <cmath>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "sim/rigidbody/MeshTree.h"

namespace physics {
namespace rigidbody {

namespace {

// Gives the word that starts every refusal message; an unknown shape type reads "body".
const char* shapeName(std::int32_t shapeType)
{
    switch (shapeType) {
    case SHAPE_BOX: return "box";
    case SHAPE_SPHERE: return "sphere";
    case SHAPE_TRIANGLE_MESH: return "mesh";
    case SHAPE_PLANE: return "plane";
    default: return "body";
    }
}

// The single failure path for every check; because it throws, no caller continues past a refusal.
[[noreturn]] void refuse(const char* shape, const std::string& what)
{
    throw std::invalid_argument(std::string(shape) + ": " + what);
}

// Uses the stream's default formatting, six significant digits, for the numbers in messages.
std::string text(double value)
{
    std::ostringstream s;
    s << value;
    return s.str();
}

// A mass whose inverse or weight is not a float makes the body not a number
// from its first step.
void checkMass(const char* shape, float mass)
{
    // The negated comparison also refuses NaN, for which mass > 0 is false; isfinite refuses
    // infinity.
    if (!(mass > 0.0f) || !std::isfinite(mass))
        refuse(shape, "mass " + text(mass) + " is not a finite positive number");
    // A mass can be finite and still fail here: a subnormal mass such as 1e-39 has an inverse of
    // 1e39, beyond float range. The weight is worked out in double and then rounded, so a mass
    // near the float maximum gives an infinite float weight.
    if (!std::isfinite(1.0f / mass) || !std::isfinite(float(mass * -9.81)))
        refuse(shape, "mass " + text(mass) + " has no float inverse or weight");
}

// reach is the value tested and shown is the value printed, for example a box's half size tested
// against its full size shown. The finiteness test comes first because NaN passes both comparisons
// below.
void checkReach(const char* shape, const std::string& what, float reach, double shown)
{
    if (!std::isfinite(reach)) refuse(shape, what + " " + text(shown) + " is not finite");
    if (reach < 0.0f) refuse(shape, what + " " + text(shown) + " is negative");
    if (reach > MAX_BODY_REACH)
        refuse(shape, what + " " + text(shown) + " reaches beyond " + text(MAX_BODY_REACH) + " from the centre");
}

void checkInertia(const char* shape, const Matrix3& inertia)
{
    // Only the diagonal is tested, since boxInertia sets only the diagonal and leaves the rest as
    // the identity's zeros.
    for (int a = 0; a < 3; ++a)
        if (!std::isfinite(inertia[a][a]))
            refuse(shape, "mass and size give an inertia of " + text(inertia[a][a]) + ", beyond the float range");
}

// Matrix3::inverse rounds the determinant to a float: for a tiny body it
// underflows, and the inverse is infinite although the inertia is not.
void checkInverseInertia(const char* shape, const Matrix3& inertia, const Matrix3& inverse)
{
    // All nine entries are tested; the message quotes the diagonal entry of the row where the bad
    // value sits.
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            if (!std::isfinite(inverse[a][b]))
                refuse(shape, "mass and size give an inertia of " + text(inertia[a][a]) + " whose inverse " +
                                  text(inverse[a][b]) + " is beyond the float range");
}

std::string text(const Vector3& v) { return "(" + text(v.x) + ", " + text(v.y) + ", " + text(v.z) + ")"; }

// A plane without a direction, or not finite, makes every body that meets it
// not a number; one whose normal is not of unit length gives impulses of the
// wrong size (see PLANE_NORMAL_TOLERANCE).
void checkPlane(const Plane& plane)
{
    // The zero test comes before the length test so that a zero normal gets its own message
    // instead of "length 0".
    const Vector3& n = plane.normal;
    const std::string normal = "normal " + text(n);
    if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z)) refuse("plane", normal + " is not finite");
    if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f) refuse("plane", normal + " is zero");
    // Worked out in double so that squaring float components neither overflows nor rounds before
    // the tolerance test.
    const double length = std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z);
    if (!(std::fabs(length - 1.0) <= PLANE_NORMAL_TOLERANCE))
        refuse("plane", normal + " has length " + text(length) + ", not 1 (within " + text(PLANE_NORMAL_TOLERANCE) +
                            "); normalise it");
    // The offset is checked last, after the normal is known to be usable.
    if (!std::isfinite(plane.d)) refuse("plane", "offset d " + text(plane.d) + " is not finite");
}

// State that is not finite spreads to every body the body meets.
void checkState(const char* shape, const RigidBody& body)
{
    // Rotation is tested column by column, which covers all nine entries.
    if (!isFinite(body.position)) refuse(shape, "position " + text(body.position) + " is not finite");
    const Matrix3& r = body.rotation;
    if (!isFinite(column(r, 0)) || !isFinite(column(r, 1)) || !isFinite(column(r, 2)))
        refuse(shape, "rotation (" + text(r[0][0]) + ", " + text(r[0][1]) + ", " + text(r[0][2]) + "; " +
                          text(r[1][0]) + ", " + text(r[1][1]) + ", " + text(r[1][2]) + "; " + text(r[2][0]) + ", " +
                          text(r[2][1]) + ", " + text(r[2][2]) + ") is not finite");
    if (!isFinite(body.linearMomentum))
        refuse(shape, "linear momentum " + text(body.linearMomentum) + " is not finite");
    if (!isFinite(body.angularMomentum))
        refuse(shape, "angular momentum " + text(body.angularMomentum) + " is not finite");
}

// The inertia of a solid box of the given edges, each element one double
// expression rounded once.
Matrix3 boxInertia(float mass, float sx, float sy, float sz)
{
    // Example: mass 12 and a cube of edge 2 give (12/12)·(4+4) = 8 on each diagonal entry.
    const double x2 = double(sx) * sx, y2 = double(sy) * sy, z2 = double(sz) * sz;
    // Starting from the identity leaves the off-diagonal entries at zero; all three diagonal
    // entries are then overwritten.
    Matrix3 inertia = Matrix3::identity();
    inertia[0][0] = float(mass / 12.0 * (y2 + z2));
    inertia[1][1] = float(mass / 12.0 * (x2 + z2));
    inertia[2][2] = float(mass / 12.0 * (x2 + y2));
    return inertia;
}

// Every vertex the triangles use, in body coordinates.
void checkMeshVertices(const MeshTree& tree)
{
    // Walks the three indices of each triangle, so a vertex shared by triangles is checked once
    // for each use; only its absolute coordinate is compared with MAX_BODY_REACH.
    for (std::size_t i = 0; i < 3 * std::size_t(tree.triangleCount); ++i) {
        const float* v = tree.vertices + 3 * std::size_t(tree.triangles[i]);
        for (int a = 0; a < 3; ++a)
            checkReach("mesh", "vertex " + std::to_string(tree.triangles[i]) + " at", std::fabs(v[a]), v[a]);
    }
}

}  // namespace

void initBox(BoxBody* body, float mass, float sizeX, float sizeY, float sizeZ)
{
    // All checks run before any field is written.
    checkMass("box", mass);
    const float sizes[3] = {sizeX, sizeY, sizeZ};
    for (int a = 0; a < 3; ++a)
        checkReach("box", std::string("size ") + char('x' + a), float(sizes[a] * 0.5), sizes[a]);
    const Matrix3 inertia = boxInertia(mass, sizeX, sizeY, sizeZ);
    checkInertia("box", inertia);
    // The inverse is checked separately because a finite inertia can still have an infinite
    // inverse.
    const Matrix3 inverse = Matrix3::inverse(inertia);
    checkInverseInertia("box", inertia, inverse);

    body->shapeType = SHAPE_BOX;
    body->mass = mass;
    // Finite and positive, because checkMass passed.
    body->inverseMass = 1.0f / mass;
    body->halfExtents = Vector3{float(sizeX * 0.5), float(sizeY * 0.5), float(sizeZ * 0.5)};
    body->inertia = inertia;
    body->inverseInertia = inverse;
}

void initSphere(SphereBody* body, float mass, float radius)
{
    checkMass("sphere", mass);
    // A sphere's radius is itself its reach from the centre.
    checkReach("sphere", "radius", radius, radius);

    body->shapeType = SHAPE_SPHERE;
    body->mass = mass;
    body->inverseMass = 1.0f / mass;
    body->radius = radius;
    // Deliberately the identity, whatever the mass and radius.
    body->inertia = Matrix3::identity();
    // The inverse of the identity.
    body->inverseInertia = Matrix3::inverse(body->inertia);
}

void initPlane(PlaneBody* body, const Plane& plane)
{
    // An inverse mass of zero and zero inertia tensors keep the plane from moving; a mass of 1
    // lets it pass checkMass when checkBody rechecks it.
    checkPlane(plane);
    body->shapeType = SHAPE_PLANE;
    body->mass = 1.0f;
    body->inverseMass = 0.0f;
    body->plane = plane;
    body->inertia = Matrix3::zero();
    body->inverseInertia = Matrix3::zero();
}

void initTriangleMesh(TriangleMeshBody* body, float mass, int vertexCount, float* vertices, int triangleCount,
                      std::uint16_t* triangles, bool dynamic)
{
    checkMass("mesh", mass);
    // Built before it is handed over, so that a refused mesh leaves the body untouched.
    std::unique_ptr<MeshTree> tree(new MeshTree());
    // Built first so that its bounds and triangle indices are available to the checks below.
    tree->build(vertexCount, vertices, triangleCount, triangles);
    checkMeshVertices(*tree);
    // Example: bounds from -5 to 5 on x give h.x = 5 and so a box edge of 10.
    const Vector3 h = tree->bounds.halfExtents();
    // A solid box the size of the mesh's bounds.
    const Matrix3 inertia = boxInertia(mass, float(2.0 * h.x), float(2.0 * h.y), float(2.0 * h.z));
    const Matrix3 inverse = Matrix3::inverse(inertia);
    // A static mesh skips these checks, because its inertia is replaced with zero below.
    if (dynamic) {
        checkInertia("mesh", inertia);
        checkInverseInertia("mesh", inertia, inverse);
    }
    // Ownership passes to the body only after every refusal has had its chance.
    body->meshTree = tree.release();

    body->mass = mass;
    body->shapeType = SHAPE_TRIANGLE_MESH;
    if (dynamic) {
        body->inverseMass = 1.0f / mass;
        body->inertia = inertia;
        body->inverseInertia = inverse;
    } else {
        // Static: like a plane, it has zero inverse mass and zero inertia tensors, but it keeps
        // its own mass.
        body->inverseMass = 0.0f;
        body->inertia = Matrix3::zero();
        body->inverseInertia = Matrix3::zero();
    }
}

// Rechecks the stored fields of a body of any shape, in the same order as the init functions.
void checkBody(const RigidBody* body)
{
    const char* shape = shapeName(body->shapeType);
    checkMass(shape, body->mass);
    // Zero is allowed here, since planes and static meshes store an inverse mass of 0.
    if (!(body->inverseMass >= 0.0f) || !std::isfinite(body->inverseMass))
        refuse(shape, "inverse mass " + text(body->inverseMass) + " is negative or not finite");
    // Zero inverse-inertia matrices, as stored for static bodies, pass this test.
    checkInverseInertia(shape, body->inertia, body->inverseInertia);
    switch (body->shapeType) {
    case SHAPE_SPHERE: {
        const float r = static_cast<const SphereBody*>(body)->radius;
        checkReach(shape, "radius", r, r);
        break;
    }
    case SHAPE_BOX: {
        const Vector3& h = static_cast<const BoxBody*>(body)->halfExtents;
        for (int a = 0; a < 3; ++a) checkReach(shape, std::string("half extent ") + char('x' + a), h[a], h[a]);
        break;
    }
    case SHAPE_TRIANGLE_MESH: {
        const MeshTree* tree = static_cast<const TriangleMeshBody*>(body)->meshTree;
        // Refused before its bounds are read.
        if (!tree) refuse(shape, "no mesh tree");
        // Both corners of the mesh's bounding box must lie within reach of the body's centre.
        for (const Vector3& corner : {tree->bounds.min, tree->bounds.max})
            for (int a = 0; a < 3; ++a) checkReach(shape, "bound", std::fabs(corner[a]), corner[a]);
        break;
    }
    case SHAPE_PLANE:
        checkPlane(static_cast<const PlaneBody*>(body)->plane);
        break;
    // Unknown shapes get only the mass, inverse-inertia and state checks.
    default:
        break;
    }
    checkState(shape, *body);
}

}  // namespace rigidbody
}  // namespace physics
