#pragma once
// The part of every simulation program's application class that is the same in
// all of them: the two clocks, the node list, the window configuration, the
// scene manager, the frame listener and the frame step it runs: the clock's
// fixed steps and the drawn poses, with the program's own parts between them.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "frame/ExampleApplication.h"
#include "frame/ExampleFrameListener.h"
#include "frame/FixedStepClock.h"
#include "sim/rigidbody/AbstractSimulator.h"

class TestShell : public ExampleApplication {
public:
    // Runs the frame step from frameStarted.
    class MyListener : public ExampleFrameListener {
    public:
        MyListener(Ogre::RenderWindow* window, Ogre::Camera* camera, TestShell* app);
        bool frameStarted(const Ogre::FrameEvent& evt) override;

        TestShell* mApp;

    protected:
        // With devices that the caller made and keeps, as the base's.
        MyListener(Ogre::RenderWindow* window, Ogre::Camera* camera, TestShell* app, OIS::Keyboard* keyboard,
                   OIS::Mouse* mouse);

    private:
        void showStatsAtStart();
    };

    // What the programs with random scenes seed the generator with, so that
    // their scenes are the same in every run.
    static constexpr std::uint32_t SCENE_SEED = 27493;

    // The clock's fixed steps: seconds of one step, and the divisor of frame
    // time (3 runs at a third of real time).
    struct Clock {
        double timeScale;
        double step;
    };
    // The scene manager: the base's generic one, or for the programs with
    // terrain the terrain scene manager by its type name (from a plug-in
    // "plugins.cfg" lists).
    enum class SceneManagerType { GENERIC, TERRAIN };
    // Whether the statistics overlay is shown when the listener starts.
    enum class Stats { HIDDEN, SHOWN };

    TestShell(Clock clock, SceneManagerType sceneManager, Stats stats);
    ~TestShell() override;

    // A saved configuration when there is one, else Ogre's dialog; then the window.
    bool configure() override;
    void chooseSceneManager() override;
    void createFrameListener() override;

    // The frame step, once per frame before rendering, with dt the frame's time:
    // beforeSteps(dt); the clock's fixed steps, each stepSimulation(t0, t1);
    // afterSteps(dt); copyPoses(); afterPoses(dt).
    void updateSimulation(const Ogre::FrameEvent& evt);

    // Scene nodes that draw a body (sphere.mesh, or the cube mesh) at unit size.
    Ogre::SceneNode* createSphereNode(const std::string& entityName, const std::string& nodeName, float radius);
    Ogre::SceneNode* createBoxNode(const std::string& entityName, const std::string& nodeName);

    // Entry i draws body i; a null entry draws nothing.
    std::vector<Ogre::SceneNode*> mNodes;
    // Frame time accumulated (divided by the program's time scale), in seconds.
    double mRealTime = 0.0;
    // Time the simulation has reached; negative until the first frame starts it.
    double mSimTime = -1.0;

    bool statsShownAtStart() const { return mStats == Stats::SHOWN; }
    bool usesTerrainSceneManager() const { return mSceneManagerType == SceneManagerType::TERRAIN; }

    // Seconds on a steady clock, which bounds a frame's catch-up; the tests drive their own.
    std::function<double()> mWorkClock;

protected:
    // The program's parts of the frame step, in the order updateSimulation runs
    // them: every program gives its step; a part it does not give does nothing.
    virtual void beforeSteps(float /*dt*/) {}
    virtual void stepSimulation(float t0, float t1) = 0;
    virtual void afterSteps(float /*dt*/) {}
    virtual void copyPoses() {}
    virtual void afterPoses(float /*dt*/) {}

    // The drawn bodies' poses, in the node-list form or of one body; a pose that
    // is not finite leaves its node where it was, and its body is logged once.
    void copyDrawnPoses(physics::rigidbody::AbstractSimulator& simulator, const std::vector<Ogre::SceneNode*>& nodes);
    void copyDrawnPose(physics::rigidbody::AbstractSimulator& simulator, const physics::rigidbody::RigidBody& body,
                       Ogre::Node* node);

private:
    // The fixed-step clock of the frame steps (see advanceFixedStepClock) on
    // mRealTime and mSimTime. When a frame's steps pass the catch-up limit, the
    // rest of its backlog is dropped; the first time, the log says so.
    void advanceClock(float dt);
    void reportDroppedSteps(const FrameSteps& steps);
    void reportNonFinitePose(unsigned body);

    const Clock mClock;
    const SceneManagerType mSceneManagerType;
    const Stats mStats;
    bool mStepsDropped = false;
    // The bodies whose pose was found not finite, by index.
    std::set<unsigned> mNonFinitePoses;
};
