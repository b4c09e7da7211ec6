/*
 * Builds a contact-test scene on top of TestShell and advances it. createScene first has the
 * subclass queue its dynamic bodies, then queues the enclosure and commits everything to the one
 * simulator. Only after that does it set the lights and shadows, create the drawn nodes, the
 * ground and the sun. Each body's id is the simulator's body count at the moment the body is made.
 * Scene nodes go into mNodes in the order the subclass adds them, and copyPoses matches them
 * against the simulator's bodies. mHasBoxes, set while bodies are added, decides whether the cube
 * mesh is made before the nodes.
 */
#include "frame/ContactTest.h"

#include <cstdio>

#include "assets/CubeMesh.h"
#include "assets/MeshBody.h"
#include "assets/ModelNode.h"
#include "assets/PlyMesh.h"
#include "assets/RandomPlacement.h"
#include "platform/CrtRandom.h"
#include "platform/Time64.h"

using namespace physics;
using namespace physics::rigidbody;

ContactTest::ContactTest() : TestShell({TIME_SCALE, STEP}, SceneManagerType::GENERIC, Stats::HIDDEN) {}

ContactTest::~ContactTest() = default;

void ContactTest::createCamera()
{
    mCamera = mSceneMgr->createCamera("PlayerCam");
    mCamera->setPosition(Ogre::Vector3(6, 6, -6));
    mCamera->lookAt(Ogre::Vector3(0, 0, 0));
    mCamera->setNearClipDistance(0.5);
}

void ContactTest::createScene()
{
    createBodies();
    mSceneMgr->setAmbientLight(Ogre::ColourValue(0, 0, 0, 1));
    mSceneMgr->setShadowTechnique(Ogre::SHADOWTYPE_STENCIL_ADDITIVE);
    // Must follow createBodies, because mHasBoxes is only set while bodies are added.
    createBodyDrawings();
    createGroundPlane(mSceneMgr);
    createSunLight(mSceneMgr, Ogre::Vector3(0, -1, 1));
}

void ContactTest::createBodies()
{
    // Seeding comes before the bodies so that placeBoxes draws its places from the fixed seed.
    seedRandomGenerator();
    addDynamicBodies();
    // The enclosure is queued after the dynamic bodies, so the dynamic bodies take the lowest ids.
    queueEnclosure(mSimulator);
    mSimulator.commitBodies();
}

void ContactTest::createBodyDrawings()
{
    if (mHasBoxes) createCubeMesh();
    createBodyNodes();
}

// One number from a time seed tells runs apart in their output; the scene itself
// draws from the fixed seed, so it is the same in every run.
void ContactTest::seedRandomGenerator()
{
    platform::crtSrand(std::uint32_t(platform::time64()));
    std::printf("--------- seeding with: %d\n", platform::crtRand());
    platform::crtSrand(SCENE_SEED);
}

void ContactTest::addSphere(float mass, float radius, const Vector3& position)
{
    SphereBody* body = new SphereBody();
    // The id is the body count before this body is added: with three bodies already there, this
    // one gets 3.
    body->id = std::int32_t(mSimulator.getNumBodies());
    initSphere(body, mass, radius);
    queueBody(body, position);
}

void ContactTest::addBox(float mass, float size, const Vector3& position)
{
    BoxBody* body = new BoxBody();
    body->id = std::int32_t(mSimulator.getNumBodies());
    initBox(body, mass, size, size, size);
    queueBody(body, position);
    // Makes createBodyDrawings create the cube mesh before the nodes are made.
    mHasBoxes = true;
}

void ContactTest::addMeshBody(float mass, PlyMesh& model, const Vector3& position)
{
    queueMeshBody(mSimulator, std::int32_t(mSimulator.getNumBodies()), mass, model, true, position);
}

void ContactTest::placeBoxes(int count, float mass, float size)
{
    placeAtRandom<BoxBody>(mSimulator, count, "box",
                           [&](BoxBody* body) { initBox(body, mass, size, size, size); });
    mHasBoxes = true;
}

void ContactTest::queueBody(RigidBody* body, const Vector3& position)
{
    // The body is put at rest at its position before the simulator receives it.
    setAtRest(body, position);
    mSimulator.addBody(body);
}

void ContactTest::addSphereNode(const std::string& entityName, const std::string& nodeName, NodeScale scale)
{
    appendNode(createSphereNode(entityName, nodeName, 0.5f), scale);
}

void ContactTest::addBoxNode(const std::string& entityName, const std::string& nodeName, NodeScale scale)
{
    appendNode(createBoxNode(entityName, nodeName), scale);
}

void ContactTest::addModelNode(const std::string& entityName, const std::string& meshName, bool castShadows)
{
    appendNode(createModelNode(mSceneMgr, entityName, meshName, castShadows), NodeScale::UNIT);
}

void ContactTest::appendNode(Ogre::SceneNode* node, NodeScale scale)
{
    // The node's current scale is divided by five: a unit sphere node of radius 0.5 scaled (1,1,1)
    // becomes (0.2,0.2,0.2), radius 0.1.
    if (scale == NodeScale::FIFTH) node->setScale(node->getScale() / 5.0f);
    // mNodes must follow body order, since copyDrawnPoses pairs the simulator's bodies with these
    // nodes.
    mNodes.push_back(node);
}

void ContactTest::stepSimulation(float t0, float t1) { mSimulator.simulate(t0, t1); }

// Called by the shell after stepping, so the nodes show the simulated poses.
void ContactTest::copyPoses() { copyDrawnPoses(mSimulator, mNodes); }
