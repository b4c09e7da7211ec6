/*
 * Runs the frame step shared by every program. MyListener forwards each frame event to
 * updateSimulation, which calls the subclass hooks around advanceClock. advanceClock hands
 * mRealTime, mSimTime and the clock settings to advanceFixedStepClock, which calls stepSimulation
 * once per fixed step and measures the work with mWorkClock. Two problems are each logged only the
 * first time they happen: dropped steps (tracked by mStepsDropped) and a body's non-finite pose
 * (tracked per index in mNonFinitePoses).
 */
#include "frame/TestShell.h"

#include <chrono>
#include <cstdio>

#include "assets/BodyNodes.h"
#include "frame/PoseCopy.h"

TestShell::MyListener::MyListener(Ogre::RenderWindow* window, Ogre::Camera* camera, TestShell* app)
    : ExampleFrameListener(window, camera), mApp(app)
{
    // Called after the base constructor, which is where mStatsOverlay gets its value.
    showStatsAtStart();
}

TestShell::MyListener::MyListener(Ogre::RenderWindow* window, Ogre::Camera* camera, TestShell* app,
                                  OIS::Keyboard* keyboard, OIS::Mouse* mouse)
    : ExampleFrameListener(window, camera, keyboard, mouse), mApp(app)
{
    showStatsAtStart();
}

// Only the overlay changes: mStatsVisible keeps its true, so in a program that
// starts hidden the first F hides the hidden overlay and the second shows it.
void TestShell::MyListener::showStatsAtStart()
{
    // With no overlay there is nothing to show or hide.
    if (!mStatsOverlay) return;
    if (mApp->statsShownAtStart())
        mStatsOverlay->show();
    else
        mStatsOverlay->hide();
}

bool TestShell::MyListener::frameStarted(const Ogre::FrameEvent& evt)
{
    mApp->updateSimulation(evt);
    // Always returning true keeps Ogre's render loop running; returning false would end it.
    return true;
}

TestShell::TestShell(Clock clock, SceneManagerType sceneManager, Stats stats)
    : mWorkClock([] {
          // Seconds since the steady clock's epoch; only the differences between two readings are
          // used.
          return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
      }),
      mClock(clock),
      mSceneManagerType(sceneManager),
      mStats(stats)
{
}

TestShell::~TestShell() = default;

bool TestShell::configure()
{ return configureSavedOrAsked(); }

void TestShell::chooseSceneManager()
{
    if (usesTerrainSceneManager())
        mSceneMgr = mRoot->createSceneManager("TerrainSceneManager", Ogre::StringUtil::BLANK);
    else
        ExampleApplication::chooseSceneManager();
}

void TestShell::createFrameListener()
{
    // Registering the listener with the root is what makes frameStarted run on every frame.
    mFrameListener = new MyListener(mWindow, mCamera, this);
    mRoot->addFrameListener(mFrameListener);
}

void TestShell::updateSimulation(const Ogre::FrameEvent& evt)
{
    const float dt = evt.timeSinceLastFrame;
    beforeSteps(dt);
    advanceClock(dt);
    afterSteps(dt);
    copyPoses();
    afterPoses(dt);
}

void TestShell::advanceClock(float dt)
{
    const FrameSteps steps =
        advanceFixedStepClock(mRealTime, mSimTime, dt, mClock.timeScale, mClock.step,
                              [this](float t0, float t1) { stepSimulation(t0, t1); }, mWorkClock);
    // The warning is built only for frames that actually dropped time.
    if (steps.dropped > 0) reportDroppedSteps(steps);
}

Ogre::SceneNode* TestShell::createSphereNode(const std::string& entityName, const std::string& nodeName,
                                              float radius)
{
    return ::createSphereNode(mSceneMgr, entityName, nodeName, radius);
}

Ogre::SceneNode* TestShell::createBoxNode(const std::string& entityName, const std::string& nodeName)
{
    return ::createBoxNode(mSceneMgr, entityName, nodeName);
}

void TestShell::reportDroppedSteps(const FrameSteps& steps)
{
    if (mStepsDropped) return;
    mStepsDropped = true;
    char line[256];
    // snprintf cuts the message at 255 characters. It reads like "after 12 steps one frame's work
    // passed …".
    std::snprintf(line, sizeof line,
                  "The simulation cannot keep up: after %d steps one frame's work passed %g s, and the %g s of "
                  "simulated time still owed were dropped. Later frames drop theirs without a word.",
                  steps.taken, CATCH_UP_LIMIT, steps.dropped);
    Ogre::LogManager::getSingleton().logMessage(line, Ogre::LML_WARNING);
}

void TestShell::copyDrawnPoses(physics::rigidbody::AbstractSimulator& simulator,
                               const std::vector<Ogre::SceneNode*>& nodes)
{
    // ::copyPoses returns the indices of the bodies whose poses it could not copy.
    for (unsigned body : ::copyPoses(simulator, nodes)) reportNonFinitePose(body);
}

void TestShell::copyDrawnPose(physics::rigidbody::AbstractSimulator& simulator,
                              const physics::rigidbody::RigidBody& body, Ogre::Node* node)
{
    // The fallback search is linear. A body the simulator does not hold ends with index equal to
    // getNumBodies(): with 3 bodies it is reported as body 3.
    if (copyPose(body, node)) return;
    // Named by its index, as the node list names the bodies.
    unsigned index = 0;
    while (index < simulator.getNumBodies() && simulator.getBody(index) != &body) ++index;
    reportNonFinitePose(index);
}

void TestShell::reportNonFinitePose(unsigned body)
{
    // insert's second member is false for an index already in the set, so each body is logged only
    // once.
    if (!mNonFinitePoses.insert(body).second) return;
    Ogre::LogManager::getSingleton().logMessage(
        "The pose of body " + std::to_string(body) +
            " is not finite: its node stays where it was last shown, and the body is not reported again.",
        Ogre::LML_WARNING);
}
