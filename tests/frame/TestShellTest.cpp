#include "frame/TestShell.h"

#include <Overlay/OgreOverlayManager.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "HeadlessOgre.h"
#include "LogCapture.h"
#include "ScriptedInput.h"

namespace {

using testsupport::FakeWindow;
using testsupport::HeadlessOgre;
using testsupport::ScriptedKeyboard;
using testsupport::ScriptedMouse;

// A shell on the test process's root, which it must not delete, with steps of
// 1/120 s. Its frame step's parts leave one letter each in mParts: b before the
// steps, s a step, a after them, p the poses, e after the poses.
class Shell : public TestShell {
public:
    explicit Shell(SceneManagerType sceneManager = SceneManagerType::GENERIC, Stats stats = Stats::HIDDEN)
        : TestShell({1.0, 1.0 / 120}, sceneManager, stats)
    {
        mRoot = Ogre::Root::getSingletonPtr();
    }
    ~Shell() override
    {
        if (mSceneMgr) mRoot->destroySceneManager(mSceneMgr);
        mRoot = nullptr;
    }

    void createScene() override {}

    void frame(float dt)
    {
        Ogre::FrameEvent evt{};
        evt.timeSinceLastFrame = dt;
        updateSimulation(evt);
    }

    int mFrames = 0;
    float mLastFrameTime = 0;
    std::string mParts;

protected:
    void beforeSteps(float dt) override
    {
        ++mFrames;
        mLastFrameTime = dt;
        mParts += 'b';
    }
    void stepSimulation(float, float) override { mParts += 's'; }
    void afterSteps(float) override { mParts += 'a'; }
    void copyPoses() override { mParts += 'p'; }
    void afterPoses(float) override { mParts += 'e'; }
};

// Stands in for the terrain plug-in's factory, which the headless root lacks.
class TerrainFactory : public Ogre::SceneManagerFactory {
public:
    Ogre::SceneManager* createInstance(const Ogre::String& name) override
    {
        made = OGRE_NEW Ogre::DefaultSceneManager(name);
        return made;
    }
    void destroyInstance(Ogre::SceneManager* instance) override { OGRE_DELETE instance; }

    Ogre::SceneManager* made = nullptr;

protected:
    void initMetaData() const override { mMetaData.typeName = "TerrainSceneManager"; }
};

TEST(TestShell, GenericSceneManagerUnlessTheProgramHasTerrain)
{
    TerrainFactory terrain;
    Ogre::Root::getSingleton().addSceneManagerFactory(&terrain);
    {
        Shell generic;
        generic.chooseSceneManager();
        ASSERT_NE(generic.mSceneMgr, nullptr);
        EXPECT_EQ(generic.mSceneMgr->getName(), "ExampleSMInstance");
        EXPECT_EQ(generic.mSceneMgr->getTypeName(), Ogre::DefaultSceneManagerFactory::FACTORY_TYPE_NAME);
        EXPECT_EQ(terrain.made, nullptr);

        Shell withTerrain(TestShell::SceneManagerType::TERRAIN);
        withTerrain.chooseSceneManager();
        ASSERT_NE(withTerrain.mSceneMgr, nullptr);
        EXPECT_EQ(withTerrain.mSceneMgr, terrain.made);
        EXPECT_NE(withTerrain.mSceneMgr->getName(), "");  // chosen by Ogre
    }
    Ogre::Root::getSingleton().removeSceneManagerFactory(&terrain);
}

class ScriptedListener : public TestShell::MyListener {
public:
    ScriptedListener(Ogre::RenderWindow* window, Ogre::Camera* camera, TestShell* app, ScriptedKeyboard* keyboard,
                     ScriptedMouse* mouse)
        : MyListener(window, camera, app, keyboard, mouse)
    {
    }
};

class MyListenerTest : public ::testing::Test {
protected:
    MyListenerTest() : window(800, 600)
    {
        camera = HeadlessOgre::sceneManager()->createCamera(HeadlessOgre::uniqueName("Camera"));
        Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
        overlay = overlays.getByName("Core/DebugOverlay");
        if (!overlay) overlay = overlays.create("Core/DebugOverlay");
        overlay->show();
    }
    ~MyListenerTest() override
    {
        listener.reset();
        HeadlessOgre::sceneManager()->destroyCamera(camera);
        Ogre::MaterialManager::getSingleton().setDefaultTextureFiltering(Ogre::TFO_BILINEAR);
        Ogre::MaterialManager::getSingleton().setDefaultAnisotropy(1);
    }

    void start(bool statsShown)
    {
        shell.emplace(TestShell::SceneManagerType::GENERIC,
                      statsShown ? TestShell::Stats::SHOWN : TestShell::Stats::HIDDEN);
        listener.reset(new ScriptedListener(&window, camera, &*shell, &keyboard, &mouse));
    }

    // A frame long enough for every toggle delay to have run out.
    void frame()
    {
        Ogre::FrameEvent evt{};
        evt.timeSinceLastFrame = 1.1f;
        listener->frameRenderingQueued(evt);
    }

    FakeWindow window;
    Ogre::Camera* camera;
    Ogre::Overlay* overlay;
    std::optional<Shell> shell;
    ScriptedKeyboard keyboard;
    ScriptedMouse mouse;
    std::unique_ptr<ScriptedListener> listener;
};

// The overlay starts hidden while mStatsVisible stays true: the first F hides the
// hidden overlay, the second shows it.
TEST_F(MyListenerTest, OverlayHiddenAtStartStillWantedVisible)
{
    start(false);
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_TRUE(listener->mStatsVisible);

    keyboard.press(OIS::KC_F);
    frame();
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_FALSE(listener->mStatsVisible);
    frame();
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_TRUE(listener->mStatsVisible);
}

TEST_F(MyListenerTest, TShowsTheOverlayHiddenAtStart)
{
    start(false);
    keyboard.press(OIS::KC_T);
    frame();
    EXPECT_TRUE(overlay->isVisible());
}

TEST_F(MyListenerTest, OverlayShownAtStartWhereTheProgramAsks)
{
    start(true);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_TRUE(listener->mStatsVisible);
}

TEST_F(MyListenerTest, FrameStartedRunsTheProgramsStepAndNeverEndsTheLoop)
{
    start(false);
    Ogre::FrameEvent evt{};
    evt.timeSinceLastFrame = 0.25f;
    EXPECT_TRUE(listener->frameStarted(evt));
    EXPECT_EQ(shell->mFrames, 1);
    EXPECT_EQ(shell->mLastFrameTime, 0.25f);
}

// The first frame only starts the clock; a later one takes its steps between
// the program's parts before and after them, and the poses come last but one.
TEST(TestShell, FrameRunsTheProgramsPartsAroundTheClocksSteps)
{
    Shell shell;
    shell.frame(0.01f);
    EXPECT_EQ(shell.mParts, "bape");
    shell.frame(0.03f);  // real time 0.04 s: steps ending at 1/120 s past 0.01 s, 2/120 and 3/120
    EXPECT_EQ(shell.mParts, "bapebsssape");
}

// A program whose every step costs `mCost` seconds of work on a driven clock.
class SlowProgram : public Shell {
public:
    explicit SlowProgram(double cost) : mCost(cost) { mWorkClock = [this] { return mWork; }; }

    int mSteps = 0;
    double mCost;
    double mWork = 0;

protected:
    void stepSimulation(float, float) override
    {
        ++mSteps;
        mWork += mCost;
    }
};

// Steps of a second each: every frame takes one and drops what else it owes, so
// frames keep coming (and keys keep being read); the log says it the first time.
TEST(TestShell, SimulationThatCannotKeepUpDropsItsBacklogAndSaysSoOnce)
{
    testsupport::LogCapture log;
    SlowProgram program(1.0);
    program.frame(0.0f);
    for (int i = 1; i <= 3; ++i) {
        program.frame(2.0f);
        EXPECT_EQ(program.mSteps, i);
        EXPECT_GE(program.mSimTime + 1.0 / 120, program.mRealTime);
    }
    EXPECT_EQ(log.countStartingWith("The simulation cannot keep up"), 1);
}

TEST(TestShell, SimulationThatKeepsUpTakesEveryStepWithoutAWord)
{
    testsupport::LogCapture log;
    SlowProgram program(0.001);
    program.frame(0.0f);
    program.frame(0.4f);
    EXPECT_TRUE(program.mSteps == 47 || program.mSteps == 48) << program.mSteps;
    EXPECT_EQ(log.countStartingWith("The simulation cannot keep up"), 0);
}

}  // namespace
