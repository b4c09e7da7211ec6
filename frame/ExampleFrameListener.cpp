/*
 * Flies the camera from OIS input and keeps the statistics overlay current. Both constructors
 * share the same steps: find the overlay, take a WindowInput (opened for the window or built over
 * the caller's devices), fit the mouse range to the window, show the overlay and register for
 * window events. Each frame, frameRenderingQueued pumps window messages and captures input. If any
 * device is unbuffered, it also resets the per-frame motion, reads the keyboard and then the
 * mouse, ramps the speed factor and moves the camera. frameEnded then writes the statistics.
 * windowClosed closes the shared input and sets mInputClosed, which windowResized checks before
 * touching the devices.
 */
#include "frame/ExampleFrameListener.h"

#include <Overlay/OgreOverlayElement.h>
#include <Overlay/OgreOverlayManager.h>

#include <vector>

#include "frame/ScreenshotFile.h"

bool ExampleFrameListener::sShowCameraDetails = false;

ExampleFrameListener::ExampleFrameListener(Ogre::RenderWindow* window, Ogre::Camera* camera)
    : mCamera(camera), mWindow(window)
{
    findStatsOverlay();
    // Only the constructor that opens the input system logs this line.
    Ogre::LogManager::getSingleton().logMessage("*** Initializing OIS ***", Ogre::LML_NORMAL, false);
    takeInput(WindowInput::open(mWindow));
    fitMouseToWindow(mWindow);
    startListening();
}

ExampleFrameListener::ExampleFrameListener(Ogre::RenderWindow* window, Ogre::Camera* camera,
                                           OIS::Keyboard* keyboard, OIS::Mouse* mouse)
    : mCamera(camera), mWindow(window)
{
    findStatsOverlay();
    takeInput(WindowInput::open(mWindow, keyboard, mouse));
    fitMouseToWindow(mWindow);
    startListening();
}

void ExampleFrameListener::findStatsOverlay()
{
    mStatsOverlay = Ogre::OverlayManager::getSingleton().getByName("Core/DebugOverlay");
}

void ExampleFrameListener::takeInput(std::shared_ptr<WindowInput> input)
{
    // The device pointers are copied out of the input so the rest of the listener can read them
    // directly.
    mInput = std::move(input);
    mInputFrame = mInput->captures();
    mInputClosed = mInput->isClosed();
    mInputManager = mInput->inputManager();
    mKeyboard = mInput->keyboard();
    mMouse = mInput->mouse();
    mJoystick = mInput->joystick();
}

void ExampleFrameListener::fitMouseToWindow(Ogre::RenderWindow* window)
{
    unsigned int width, height, depth;
    int left, top;
    window->getMetrics(width, height, depth, left, top);
    // OIS declares MouseState's width and height mutable, so they can be set through this const
    // reference. They bound the absolute mouse position to the window.
    const OIS::MouseState& state = mMouse->getMouseState();
    state.width = int(width);
    state.height = int(height);
}

void ExampleFrameListener::startListening()
{
    // A missing overlay is allowed here; nothing is shown then.
    if (mStatsOverlay) mStatsOverlay->show();
    OgreBites::WindowEventUtilities::addWindowEventListener(mWindow, this);
}

ExampleFrameListener::~ExampleFrameListener()
{
    // The listener unregisters before it gives up its share of the input, so no window event
    // reaches it afterwards.
    OgreBites::WindowEventUtilities::removeWindowEventListener(mWindow, this);
    // The last listener of the window closes its input.
    mInput.reset();
    mInputManager = nullptr;
}

bool ExampleFrameListener::frameRenderingQueued(const Ogre::FrameEvent& evt)
{
    // Window events are not dispatched by the rendering loop itself: without the
    // pump a closed window would never be reported.
    OgreBites::WindowEventUtilities::messagePump();
    // Returning false from a frame listener ends Ogre's rendering loop.
    if (mWindow->isClosed()) return false;

    const float dt = evt.timeSinceLastFrame;
    mInput->capture(mInputFrame);

    // A missing joystick counts as buffered, so it does not force the unbuffered path by itself.
    const bool joystickBuffered = mJoystick ? mJoystick->buffered() : true;
    // The previous frame's motion is kept before the reset so that a released key can coast.
    const Ogre::Vector3 lastMotion = mTranslation;
    const bool unbufferedInput = !mMouse->buffered() || !mKeyboard->buffered() || !joystickBuffered;
    if (unbufferedInput) {
        // The toggle delay counts down only while it is non-negative; the toggle keys act only
        // once it is at or below zero.
        if (mToggleDelay >= 0) mToggleDelay -= dt;
        // The scales are per frame: with dt 0.01 s the camera moves 100 × 0.01 = 1 unit and turns
        // 36 × 0.01 = 0.36 degrees.
        mMoveScale = mMoveSpeed * dt;
        mRotateScale = mRotateSpeed * dt;
        mYaw = 0;
        mPitch = 0;
        mTranslation = Ogre::Vector3::ZERO;
    }

    // A false return from the keyboard (Escape or Q) ends the loop before the mouse is read.
    if (!mKeyboard->buffered() && !handleKeyboard(evt)) return false;
    if (!mMouse->buffered() && !handleMouse(evt)) return false;

    // Speed ramp: a held key reaches full speed after one second; on release the
    // last motion is reused with a falling factor, so the camera coasts to rest.
    if (mTranslation == Ogre::Vector3::ZERO) {
        // The factor falls by 0.3 per second, so from 1 it reaches 0 after about 3.3 s. With dt
        // 0.1 a factor of 0.5 becomes 0.47. The reused motion was already scaled the previous
        // frame, so the slowdown compounds.
        mSpeedFactor = float(mSpeedFactor - double(dt) * 0.3);
        mTranslation = lastMotion;
    } else {
        mSpeedFactor += dt;
    }
    // Clamped to [0, 1], so holding a key longer than a second adds no speed.
    if (mSpeedFactor > 1) mSpeedFactor = 1;
    if (mSpeedFactor < 0) mSpeedFactor = 0;
    mTranslation *= mSpeedFactor;

    // The camera is only moved on the unbuffered path.
    if (unbufferedInput) applyCameraMotion();
    return true;
}

bool ExampleFrameListener::handleKeyboard(const Ogre::FrameEvent&)
{
    // On the same axis a later key overwrites an earlier one: D wins over A, Down or S over Up or
    // W, PgDown over PgUp.
    if (mKeyboard->isKeyDown(OIS::KC_A)) mTranslation.x = -mMoveScale;
    if (mKeyboard->isKeyDown(OIS::KC_D)) mTranslation.x = mMoveScale;
    if (mKeyboard->isKeyDown(OIS::KC_UP) || mKeyboard->isKeyDown(OIS::KC_W)) mTranslation.z = -mMoveScale;
    if (mKeyboard->isKeyDown(OIS::KC_DOWN) || mKeyboard->isKeyDown(OIS::KC_S)) mTranslation.z = mMoveScale;
    if (mKeyboard->isKeyDown(OIS::KC_PGUP)) mTranslation.y = mMoveScale;
    if (mKeyboard->isKeyDown(OIS::KC_PGDOWN)) mTranslation.y = -mMoveScale;
    // Arrow-key yaw is applied to the camera at once, not through mYaw.
    if (mKeyboard->isKeyDown(OIS::KC_RIGHT)) mCamera->yaw(Ogre::Degree(-mRotateScale));
    if (mKeyboard->isKeyDown(OIS::KC_LEFT)) mCamera->yaw(Ogre::Degree(mRotateScale));

    if (mKeyboard->isKeyDown(OIS::KC_ESCAPE) || mKeyboard->isKeyDown(OIS::KC_Q)) return false;

    // All toggles share one delay, so pressing F blocks the other toggle keys for one second.
    if (mKeyboard->isKeyDown(OIS::KC_F) && mToggleDelay <= 0) {
        mStatsVisible = !mStatsVisible;
        setStatsOverlayVisible(mStatsVisible);
        mToggleDelay = 1;
    }

    if (mKeyboard->isKeyDown(OIS::KC_T) && mToggleDelay <= 0) {
        // Cycles bilinear → trilinear → anisotropic with anisotropy 8 → bilinear. Any other value
        // is left as it is but is still applied.
        switch (mTextureFiltering) {
        case Ogre::TFO_BILINEAR:
            mTextureFiltering = Ogre::TFO_TRILINEAR;
            mAnisotropy = 1;
            break;
        case Ogre::TFO_TRILINEAR:
            mTextureFiltering = Ogre::TFO_ANISOTROPIC;
            mAnisotropy = 8;
            break;
        case Ogre::TFO_ANISOTROPIC:
            mTextureFiltering = Ogre::TFO_BILINEAR;
            mAnisotropy = 1;
            break;
        default:
            break;
        }
        Ogre::MaterialManager::getSingleton().setDefaultTextureFiltering(
            Ogre::TextureFilterOptions(mTextureFiltering));
        Ogre::MaterialManager::getSingleton().setDefaultAnisotropy(mAnisotropy);
        setStatsOverlayVisible(mStatsVisible);
        mToggleDelay = 1;
    }

    if (mKeyboard->isKeyDown(OIS::KC_SYSRQ) && mToggleDelay <= 0) {
        const std::string name = writeScreenshot();
        mToggleDelay = 0.5;
        mDebugText = "Saved: " + name;
    }

    if (mKeyboard->isKeyDown(OIS::KC_R) && mToggleDelay <= 0) {
        // The index cycles 0, 1, 2 over solid, wireframe and points.
        mPolygonModeIndex = (mPolygonModeIndex + 1) % 3;
        static const Ogre::PolygonMode modes[3] = {Ogre::PM_SOLID, Ogre::PM_WIREFRAME, Ogre::PM_POINTS};
        mCamera->setPolygonMode(modes[mPolygonModeIndex]);
        mToggleDelay = 0.5;
    }

    if (mKeyboard->isKeyDown(OIS::KC_P) && mToggleDelay <= 0) {
        mToggleDelay = 0.5;
        sShowCameraDetails = !sShowCameraDetails;
        // Switching the details off clears the text. While on, the block below overwrites it every
        // frame, replacing any "Saved:" message.
        if (!sShowCameraDetails) mDebugText = "";
    }

    if (sShowCameraDetails) {
        mDebugText = "P: " + Ogre::StringConverter::toString(mCamera->getDerivedPosition()) + " " +
                     "O: " + Ogre::StringConverter::toString(mCamera->getDerivedOrientation());
    }
    return true;
}

// A screenshot that cannot be written whole ends the program like any Ogre error,
// naming the file, which the codec's own messages do not. Returns the name of
// the file written.
std::string ExampleFrameListener::writeScreenshot()
{
    // The name is made before anything is written, so a failure at any step can still name the
    // file.
    std::string name = screenshotName(mScreenshotCount + 1);
    std::string failure;
    try {
        Ogre::Image image(mWindow->suggestPixelFormat(), mWindow->getWidth(), mWindow->getHeight());
        mWindow->copyContentsToMemory(Ogre::Box(0, 0, mWindow->getWidth(), mWindow->getHeight()),
                                      image.getPixelBox());
        const Ogre::DataStreamPtr png = image.encode("png");
        // The buffer is sized to the stream, then cut to the bytes actually read.
        std::vector<unsigned char> bytes(png->size());
        bytes.resize(png->read(bytes.data(), bytes.size()));
        failure = writeNewScreenshot(mScreenshotCount, bytes.data(), bytes.size(), name);
    } catch (const Ogre::Exception& e) {
        // An Ogre error from copying or encoding becomes failure text, so it is rethrown below
        // with the file name.
        failure = e.getDescription();
    }
    if (!failure.empty())
        OGRE_EXCEPT(Ogre::Exception::ERR_CANNOT_WRITE_TO_FILE, "cannot write the screenshot '" + name + "': " + failure,
                    "ExampleFrameListener::handleKeyboard");
    return name;
}

bool ExampleFrameListener::handleMouse(const Ogre::FrameEvent&)
{
    const OIS::MouseState& state = mMouse->getMouseState();
    if (state.buttonDown(OIS::MB_Right)) {
        // With the right button held, the mouse pans: 0.13 units per pixel, added to any keyboard
        // motion. Y is subtracted because screen y grows downward, so 10 px down moves the camera
        // 1.3 down.
        mTranslation.x = float(mTranslation.x + state.X.rel * 0.13);
        mTranslation.y = float(mTranslation.y - state.Y.rel * 0.13);
    } else {
        // Otherwise the mouse turns the camera: 10 px to the right gives a yaw of −1.3 degrees.
        mYaw = Ogre::Degree(float(-state.X.rel * 0.13));
        mPitch = Ogre::Degree(float(-state.Y.rel * 0.13));
    }
    return true;
}

void ExampleFrameListener::applyCameraMotion()
{
    // Yaw and pitch come first, so the translation is taken in the camera's new orientation.
    mCamera->yaw(mYaw);
    mCamera->pitch(mPitch);
    mCamera->moveRelative(mTranslation);
}

void ExampleFrameListener::setStatsOverlayVisible(bool visible)
{
    if (!mStatsOverlay) return;
    if (visible)
        mStatsOverlay->show();
    else
        mStatsOverlay->hide();
}

bool ExampleFrameListener::frameEnded(const Ogre::FrameEvent&)
{
    updateStatsOverlay();
    return true;
}

void ExampleFrameListener::updateStatsOverlay()
{
    static const std::string currFps = "Current FPS: ";
    static const std::string avgFps = "Average FPS: ";
    static const std::string bestFps = "Best FPS: ";
    static const std::string worstFps = "Worst FPS: ";
    static const std::string tris = "Triangle Count: ";
    static const std::string batches = "Batch Count: ";

    // The overlay is decoration: a missing element must not end the program.
    try {
        Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
        Ogre::OverlayElement* guiAvg = overlays.getOverlayElement("Core/AverageFps", false);
        Ogre::OverlayElement* guiCurr = overlays.getOverlayElement("Core/CurrFps", false);
        Ogre::OverlayElement* guiBest = overlays.getOverlayElement("Core/BestFps", false);
        Ogre::OverlayElement* guiWorst = overlays.getOverlayElement("Core/WorstFps", false);

        const Ogre::RenderTarget::FrameStats& stats = mWindow->getStatistics();
        using Ogre::StringConverter;
        guiAvg->setCaption(avgFps + StringConverter::toString(stats.avgFPS));
        guiCurr->setCaption(currFps + StringConverter::toString(stats.lastFPS));
        // Frame times are cut to whole milliseconds for the captions.
        guiBest->setCaption(bestFps + StringConverter::toString(stats.bestFPS) + " " +
                            StringConverter::toString(unsigned(stats.bestFrameTime)) + " ms");
        guiWorst->setCaption(worstFps + StringConverter::toString(stats.worstFPS) + " " +
                             StringConverter::toString(unsigned(stats.worstFrameTime)) + " ms");

        Ogre::OverlayElement* guiTris = overlays.getOverlayElement("Core/NumTris", false);
        guiTris->setCaption(tris + StringConverter::toString(unsigned(stats.triangleCount)));
        Ogre::OverlayElement* guiBatches = overlays.getOverlayElement("Core/NumBatches", false);
        guiBatches->setCaption(batches + StringConverter::toString(unsigned(stats.batchCount)));
        Ogre::OverlayElement* guiDbg = overlays.getOverlayElement("Core/DebugText", false);
        guiDbg->setCaption(mDebugText);
    } catch (...) {
    }
}

void ExampleFrameListener::windowResized(Ogre::RenderWindow* window)
{
    // After windowClosed the device fields point at destroyed devices.
    if (mInputClosed) return;
    fitMouseToWindow(window);
}

void ExampleFrameListener::windowClosed(Ogre::RenderWindow* window)
{
    // Events for other windows are ignored; only this listener's window closes its input.
    if (window != mWindow) return;
    mInputClosed = true;
    // Closes the input shared with the window's other listeners. mInputClosed keeps windowResized
    // from reaching the closed devices.
    mInput->close();
    mInputManager = nullptr;
}
