/*
 * Builds and runs the water programs. The constructor fixes the time scale at 1 and chooses the
 * terrain scene manager only when terrainMeshSamples is above 0. createScene's steps depend on one
 * another in order: models come before the terrain's mesh, bodies before the water that takes the
 * simulator, the water before its modifiers, and the layer, which needs the camera and the water,
 * comes last. On each frame the forces are cleared, the water and then the bodies are stepped, and
 * the layer is moved to the water's surface.
 */
#include "frame/WaterShell.h"

#include <OgreException.h>
#include <OgreLight.h>
#include <OgreMaterialManager.h>
#include <OgreTechnique.h>

#include <cstdio>

#include "assets/HydraxGrid.h"
#include "assets/MeshBody.h"
#include "assets/ModelNode.h"
#include "assets/OffMesh.h"
#include "assets/Terrain.h"
#include "frame/CouplingCamera.h"
#include "frame/PlayerCamera.h"
#include "platform/CrtRandom.h"
#include "platform/hydrax/Hydrax.h"
#include "platform/hydrax/Noise/Perlin.h"

using namespace physics;
using namespace physics::rigidbody;

WaterShell::WaterShell(const Settings& settings)
    : TestShell({1.0, settings.step},
                settings.terrainMeshSamples > 0 ? SceneManagerType::TERRAIN : SceneManagerType::GENERIC,
                settings.statsShownAtStart ? Stats::SHOWN : Stats::HIDDEN),
      mDraw(platform::crtRand),
      mSettings(settings)
{
}

WaterShell::~WaterShell() = default;

WaterShell::Settings WaterShell::couplingSettings(TerrainMeshSamples terrainMesh, Stats stats)
{
    Settings s;
    s.camera = createCouplingCamera;
    // The coupling water covers the whole 50-unit lake with 65 cells per side; the terrain takes
    // the same number of height samples.
    s.terrainMeshSamples = terrainMesh.perSide;
    s.waterSize = LAKE_SIZE;
    s.waterCells = 65;
    s.light = Light::LIGHT0;
    s.drops = Drops::EVERY_FRAME;
    s.step = 1.0 / 60.0;
    s.statsShownAtStart = stats == Stats::SHOWN;
    return s;
}

WaterShell::Settings WaterShell::rippleSettings(unsigned terrainMeshSamples, float waterSize, int waterCells,
                                                double step)
{
    Settings s;
    s.camera = createRippleCamera;
    s.terrainMeshSamples = terrainMeshSamples;
    s.waterSize = waterSize;
    s.waterCells = waterCells;
    s.light = Light::SUN_LIGHT;
    s.drops = Drops::EVERY_FRAME;
    s.step = step;
    s.statsShownAtStart = false;
    return s;
}

Ogre::Camera* WaterShell::createRippleCamera(Ogre::SceneManager* sceneMgr)
{
    // The camera aims at height 10, which is WATER_LEVEL, above the origin.
    return createPlayerCamera(sceneMgr, Ogre::Vector3(-70, 50, -70), Ogre::Vector3(0, 10, 0));
}

void WaterShell::createCamera()
{
    mCamera = mSettings.camera(mSceneMgr);
}

void WaterShell::createScene()
{
    createWorld();
    createBodies();
    createWater();
    addWaterModifiers();
    createBodyDrawings();
    createLighting();
    createWaterDrawing();
}

// The terrain scene manager loads the lake; its node holds the world geometry
// from 0 to the size, and is moved so that the lake is centred on the origin
// like the terrain's mesh and the water.
void WaterShell::createWorld()
{
    // Without terrain mTerrain stays null. createWater then gets no heights and createWaterDrawing
    // adds no depth technique.
    if (mSettings.terrainMeshSamples == 0) {
        loadModels();
        return;
    }
    mSceneMgr->setWorldGeometry(LAKE_TERRAIN);
    // With LAKE_SIZE 50 the node moves to (-25, 0, -25), so the geometry spans -25 to 25 on x and
    // z.
    mSceneMgr->getSceneNode("Terrain")->setPosition(-LAKE_SIZE / 2, 0, -LAKE_SIZE / 2);
    loadModels();
    // The terrain samples its heights on the water's grid, waterCells per side, while
    // terrainMeshSamples sets only its coarse mesh.
    mTerrain = new Terrain(mSceneMgr, LAKE_SIZE, unsigned(mSettings.waterCells), mSettings.terrainMeshSamples);
    mTerrain->create();
}

void WaterShell::createWater()
{
    // mHeights is passed only when a terrain exists; otherwise the water gets null.
    mWater = new water::WaterSimulator(mTerrain ? mTerrain->mHeights : nullptr, mSettings.waterSize, WATER_LEVEL,
                                       mSettings.waterCells);
    // createBodies has already run, so a program with bodies has its simulator by now; without one
    // the water stays uncoupled.
    if (mSimulator) mWater->mRigidBodySimulator = mSimulator;
}

void WaterShell::createLighting() { createWaterLighting(mSceneMgr, mSettings.light == Light::LIGHT0); }

void createWaterLighting(Ogre::SceneManager* sceneManager, bool light0)
{
    if (light0) {
        Ogre::Light* light = sceneManager->createLight("Light0");
        // Same height as the sun position that createWaterDrawing gives the layer.
        light->setPosition(Ogre::Vector3(0, 40000, 0));
        light->setDiffuseColour(1, 1, 1);
        light->setSpecularColour(1, 0.9f, 0.6f);
    } else {
        createSunLight(sceneManager, Ogre::Vector3(0, -1, 1));
    }
    sceneManager->setAmbientLight(Ogre::ColourValue(0.1f, 0.1f, 0.1f, 0.1f));
    // The sky box is drawn first, at SKY_BOX_DISTANCE, with no rotation, from the default resource
    // group.
    sceneManager->setSkyBox(true, "Sky/ClubTropicana", SKY_BOX_DISTANCE, true, Ogre::Quaternion::IDENTITY,
                            Ogre::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
}

// The grid's complexity and size are the water's; the configuration file,
// shared by grids of both sizes, may carry others, which the grid logs and
// leaves.
void WaterShell::createWaterDrawing()
{
    bool configured = false;
    mHydrax = createWaterLayer(mSceneMgr, mCamera, waterViewport(), mWater, mSettings.waterCells,
                               int(mSettings.waterSize), mTerrain ? terrainMaterial() : nullptr, configured);
    // This is set no matter which Light the settings choose.
    mHydrax->setSunPosition(Ogre::Vector3(0, 40000, 0));
}

Hydrax::Hydrax* createWaterLayer(Ogre::SceneManager* sceneManager, Ogre::Camera* camera, Ogre::Viewport* viewport,
                                 physics::water::WaterSimulator* water, int cells, int side,
                                 Ogre::Material* depthMaterial, bool& configured)
{
    auto* layer = new Hydrax::Hydrax(sceneManager, camera, viewport);
    HydraxGrid* grid =
        new HydraxGrid(Hydrax::MaterialManager::NM_VERTEX, layer, new Hydrax::Noise::Perlin(),
                       HydraxGrid::Options(cells, Hydrax::Size(side, side), 32.5f, false, true, 0.065f), water);
    layer->setModule(grid, true);
    // A new technique is created on the given material and handed to the layer's material manager.
    if (depthMaterial) layer->getMaterialManager()->addDepthTechnique(depthMaterial->createTechnique(), true);
    // The configuration is read after the grid module is set and before create.
    configured = layer->loadCfg(WaterShell::WATER_CONFIGURATION);
    layer->create();
    return layer;
}

void placeWaterLayer(Hydrax::Hydrax& layer, const physics::water::WaterSimulator& water)
{
    layer.setPosition(Ogre::Vector3(0, water.mMinSurface, 0));
    // The range is subtracted in double and only then narrowed: a minimum of 9.8 and a maximum of
    // 10.3 give 0.5.
    layer.setPlanesError(float(double(water.mMaxSurface) - water.mMinSurface));
}

Ogre::Viewport* WaterShell::waterViewport()
{
    return mWindow->getViewport(0);
}

Ogre::Material* WaterShell::terrainMaterial()
{
    Ogre::MaterialPtr terrain = Ogre::MaterialManager::getSingleton().getByName(TERRAIN_MATERIAL);
    // A missing material stops scene building with ERR_ITEM_NOT_FOUND.
    if (!terrain)
        OGRE_EXCEPT(Ogre::Exception::ERR_ITEM_NOT_FOUND,
                    std::string("no material \"") + TERRAIN_MATERIAL +
                        "\" of the terrain to add the water's depth technique to",
                    "WaterShell::terrainMaterial");
    return terrain.get();
}

void WaterShell::createSimulator()
{
    // The seed is set before any body is made, so a random scene comes out the same on every run.
    platform::crtSrand(SCENE_SEED);
    mSimulator = new RigidBodySimulator();
}

void WaterShell::addTerrainBody()
{
    // Its id is the count of committed bodies. It is static (dynamic false) with mass 4, at the
    // origin.
    queueMeshBody(*mSimulator, std::int32_t(mSimulator->getNumBodies()), 4.0f, *mTerrain, false, Vector3{0, 0, 0});
}

// The name "Bunny" is the one the entity "Ninja" shows: the terrain's coarse
// mesh, made later, takes another.
void WaterShell::loadBunny()
{
    mMesh = new OffMesh("Bunny", BUNNY_MODEL, 2.5f);
}

void WaterShell::addBunnyBody(float mass, const Vector3& position)
{
    // A dynamic body with a fixed id of 1, built from the loaded OffMesh.
    mBunnyBody = queueMeshBody(*mSimulator, 1, mass, *mMesh, true, position);
}

void WaterShell::createBunnyNode()
{
    mBunnyNode = createModelNode(mSceneMgr, "Ninja", "Bunny", true);
}

bool WaterShell::queueIfFree(RigidBody* body, const Vector3& position)
{
    // The body is placed first so the collision test checks it where it will stand. On a collision
    // it is not added, and the caller deletes it.
    setAtRest(body, position);
    if (mSimulator->isColliding(body)) return false;
    mSimulator->addBody(body);
    return true;
}

void WaterShell::refusePlace(const std::string& name, const Vector3& position)
{
    char place[96];
    std::snprintf(place, sizeof place, "(%g, %g, %g)", double(position.x), double(position.y), double(position.z));
    // This is the index the body would have had: with 2 bodies committed and 1 pending, it is
    // named body 3.
    const std::size_t index = mSimulator->getNumBodies() + mSimulator->mPendingBodies.size();
    OGRE_EXCEPT(Ogre::Exception::ERR_INVALID_STATE,
                "the " + name + " (body " + std::to_string(index) + ") cannot be placed at " + place +
                    ": it touches a body placed before it",
                "WaterShell::placeBody");
}

void WaterShell::createBodyNodes()
{
    // Only committed bodies get entries. Each gets one, even when it is null, so that entry i
    // still draws body i.
    for (unsigned i = 0; i < mSimulator->getNumBodies(); ++i) {
        char entityName[32];
        char nodeName[32];
        std::snprintf(entityName, sizeof entityName, "Object%u", i);
        std::snprintf(nodeName, sizeof nodeName, "object_parent%u", i);
        Ogre::SceneNode* node = nullptr;
        switch (mSimulator->getBody(i)->shapeType) {
        case SHAPE_BOX: node = createBoxNode(entityName, nodeName); break;
        case SHAPE_SPHERE: node = createSphereNode(entityName, nodeName, 0.5f); break;
        default: break;
        }
        mNodes.push_back(node);
    }
}

void WaterShell::beforeSteps(float dt)
{
    if (mSimulator) mSimulator->clearForces();
    // Forces are also cleared here, so the frame's first sub-step starts from none even before
    // stepSimulation.
    if (mSettings.drops == Drops::EVERY_FRAME) drawFrameDrop(dt);
}

// About one drop in two seconds: a frame of dt seconds draws one with the
// probability dt / 2 (for frames shorter than 2 s).
void WaterShell::drawFrameDrop(float dt)
{
    const int r = mDraw();
    // With dt = 1/60 the threshold is about 273.06, so a draw of 273 or below adds a drop, whose
    // position also comes from mDraw.
    if (double(dt) * 0.5 * 32767 >= r) mWater->addRandomDrop(mDraw);
}

// The coupling adds its forces in the water's step; clearing them first lets
// them act in exactly the body step that follows.
void WaterShell::stepSimulation(float t0, float t1)
{
    if (mSimulator) mSimulator->clearForces();
    // The water steps by the fixed settings step, narrowed to float, not by t1 - t0.
    mWater->step(float(mSettings.step));
    if (mSimulator) mSimulator->simulate(t0, t1);
}

// The layer is updated on both sides of the poses.
void WaterShell::afterSteps(float dt)
{
    // The layer is moved to the new surface before its update, so the update sees this frame's
    // water.
    placeWaterLayer(*mHydrax, *mWater);
    mHydrax->update(dt);
}

void WaterShell::copyPoses()
{
    // Programs without a simulator copy no poses.
    if (mSimulator) copyDrawnPoses(*mSimulator, mNodes);
}

void WaterShell::afterPoses(float dt) { mHydrax->update(dt); }
