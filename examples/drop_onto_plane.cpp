// A box and a mesh dropped onto a plane, with nothing but the library: every
// half second of simulated time the program prints where the two bodies are.
#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include "sim/Version.h"
#include "sim/rigidbody/MeshTree.h"
#include "sim/rigidbody/RigidBody.h"
#include "sim/rigidbody/Simulator.h"

using namespace physics;
using namespace physics::rigidbody;

namespace {

// A square pyramid, 1 wide and 1 high, its base centred 0.25 below its origin.
// The library keeps this array (it does not copy the vertices): it must live as
// long as the mesh.
float pyramidVertices[] = {
    -0.5f, -0.25f, -0.5f,  //
    0.5f,  -0.25f, -0.5f,  //
    0.5f,  -0.25f, 0.5f,   //
    -0.5f, -0.25f, 0.5f,   //
    0.0f,  0.75f,  0.0f,   // apex
};
// Counter-clockwise seen from outside; the indices are copied.
std::uint16_t pyramidTriangles[] = {
    0, 1, 2, 0, 2, 3,  // base, facing down
    0, 4, 1, 1, 4, 2, 2, 4, 3, 3, 4, 0,
};

void print(float t, const RigidBody& box, const RigidBody& mesh)
{
    std::printf("t %4.1f  box (%6.3f, %6.3f, %6.3f)  mesh (%6.3f, %6.3f, %6.3f)\n", t, box.position.x,
                box.position.y, box.position.z, mesh.position.x, mesh.position.y, mesh.position.z);
}

}  // namespace

int main()
{
    std::printf("Marrowfield %s\n", MARROWFIELD_VERSION);

    // The floor: the points p with dot(normal, p) + d = 0, here y = 0. The
    // normal must be of unit length; anything else is refused.
    PlaneBody floor;
    try {
        initPlane(&floor, Plane{Vector3{0.0f, 2.0f, 0.0f}, 0.0f});
    } catch (const std::invalid_argument& refused) {
        std::printf("refused: %s\n", refused.what());
    }
    initPlane(&floor, Plane{Vector3{0.0f, 1.0f, 0.0f}, 0.0f});

    // A box of mass 2, 1 x 0.5 x 1 (full sizes), 3 above the floor, turned a
    // little about x so that it lands on an edge.
    BoxBody box;
    initBox(&box, 2.0f, 1.0f, 0.5f, 1.0f);
    setAtRest(&box, Vector3{-1.5f, 3.0f, 0.0f}, Matrix3::makeRotationX(0.3f));

    // The pyramid as a movable mesh of mass 1, base down, 2 above the floor.
    TriangleMeshBody pyramid;
    initTriangleMesh(&pyramid, 1.0f, 5, pyramidVertices, 6, pyramidTriangles, true);
    setAtRest(&pyramid, Vector3{1.5f, 2.0f, 0.0f});

    // The simulator holds pointers: the bodies must outlive it (or at least its
    // last step). Bodies take part from commitBodies on.
    Simulator<ODERungeKutta> simulator;
    simulator.addBody(&box);
    simulator.addBody(&pyramid);
    simulator.addBody(&floor);
    simulator.commitBodies();

    // Fixed steps of 1/60 s, each from the time the last one ended.
    const int stepsPerSecond = 60;
    for (int step = 0; step < 4 * stepsPerSecond; ++step) {
        const float t0 = float(step) / stepsPerSecond, t1 = float(step + 1) / stepsPerSecond;
        simulator.simulate(t0, t1);
        if ((step + 1) % (stepsPerSecond / 2) == 0) print(t1, box, pyramid);
    }

    // The library never frees a mesh tree; the program does, after the last step.
    delete pyramid.meshTree;
    return 0;
}
