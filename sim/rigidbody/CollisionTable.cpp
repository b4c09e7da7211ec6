/*
 * Holds the two pair tables that pick a contact search by the shapes of two bodies, and the check
 * that a body's shape can index them. Every entry takes a search context: entries that ignore it
 * are wrapped by keepsNothing, and entries with the bodies reversed are wrapped by mirrored.
 * SearchForms::library hands out the table whose mesh and box-sphere entries use the context, and
 * SearchForms::plain hands out the table whose entries all ignore it.
 */
#include <stdexcept>
#include <string>

#include "sim/rigidbody/Collide.h"
#include "sim/rigidbody/SearchContext.h"

namespace physics {
namespace rigidbody {

// Rows follow the first body's shape and columns the second's, in the order box, sphere, triangle
// mesh, plane, as numbered in requireKnownShape's message.
const CollisionFunction collisionTable[16] = {
    collideBoxBox,     collideBoxSphere,     collideBoxTriMesh,     collideBoxPlane,
    collideSphereBox,  collideSphereSphere,  collideSphereTriMesh,  collideSpherePlane,
    collideTriMeshBox, collideTriMeshSphere, collideTriMeshTriMesh, collideTriMeshPlane,
    collidePlaneBox,   collidePlaneSphere,   collidePlaneTriMesh,   collidePlanePlane,
};

// Throws for a null body, or for a shape type outside SHAPE_BOX to SHAPE_PLANE.
void requireKnownShape(const RigidBody* body)
{
    if (!body) throw std::invalid_argument("simulator: no body given");
    if (body->shapeType < SHAPE_BOX || body->shapeType > SHAPE_PLANE)
        throw std::invalid_argument("simulator: body of unknown shape type " + std::to_string(body->shapeType) +
                                    " (box 0, sphere 1, triangle mesh 2, plane 3)");
}

namespace {

// A pair that keeps nothing between calls.
template <CollisionFunction pair>
void keepsNothing(RigidBody* first, RigidBody* second, ContactList* contacts, SearchContext&)
{
    // The context is dropped, so nothing is carried from one call to the next.
    pair(first, second, contacts);
}

// A mirrored entry: its partner with the bodies exchanged.
template <PairFunction partner>
void mirrored(RigidBody* first, RigidBody* second, ContactList* contacts, SearchContext& context)
{
    // The same body order at every call gives the partner the same context, whichever side the
    // pair was listed on.
    partner(second, first, contacts, context);
}

// The sphere-box and mesh-sphere entries reuse their partners with the bodies swapped, so they
// keep their partners' use of the context.
constexpr PairFunction libraryPairs[16] = {
    keepsNothing<collideBoxBox>,
    collideBoxSphere,
    collideBoxTriMesh,
    keepsNothing<collideBoxPlane>,
    mirrored<collideBoxSphere>,
    keepsNothing<collideSphereSphere>,
    mirrored<collideTriMeshSphere>,
    keepsNothing<collideSpherePlane>,
    mirrored<collideBoxTriMesh>,
    collideTriMeshSphere,
    collideTriMeshTriMesh,
    collideTriMeshPlane,
    keepsNothing<collidePlaneBox>,
    keepsNothing<collidePlaneSphere>,
    mirrored<collideTriMeshPlane>,
    keepsNothing<collidePlanePlane>,
};

// Every entry ignores the context, including the mirrored ones.
constexpr PairFunction plainPairs[16] = {
    keepsNothing<collideBoxBox>,
    keepsNothing<plain::collideBoxSphere>,
    keepsNothing<plain::collideBoxTriMesh>,
    keepsNothing<collideBoxPlane>,
    mirrored<keepsNothing<plain::collideBoxSphere>>,
    keepsNothing<collideSphereSphere>,
    mirrored<keepsNothing<plain::collideTriMeshSphere>>,
    keepsNothing<collideSpherePlane>,
    mirrored<keepsNothing<plain::collideBoxTriMesh>>,
    keepsNothing<plain::collideTriMeshSphere>,
    keepsNothing<plain::collideTriMeshTriMesh>,
    keepsNothing<plain::collideTriMeshPlane>,
    keepsNothing<collidePlaneBox>,
    keepsNothing<collidePlaneSphere>,
    mirrored<keepsNothing<plain::collideTriMeshPlane>>,
    keepsNothing<collidePlanePlane>,
};

}  // namespace

SearchForms SearchForms::library() { return SearchForms{false, libraryPairs}; }
SearchForms SearchForms::plain() { return SearchForms{true, plainPairs}; }

}  // namespace rigidbody
}  // namespace physics
