// The program's host: an SDL window with a desktop OpenGL compatibility context (24-bit depth),
// the frame loop at 60 frames per second with its own pacing, mouse and touch events turned into
// the scene's input channels, the main-thread task queue, the dialog backend and the
// single-instance channel polled each frame, and a clean exit that cancels running work.
#pragma once

#include <SDL_events.h>
#include <functional>
#include <string>
#include <vector>

#include "platform/InstanceChannel.h"
#include "platform/ShellOptions.h"
#include "scene/InputTracker.h"

struct SDL_Window;
struct SDL_Cursor;
class WorldManager;
class DesktopSystemFunctions;

class ShellApp {
public:
    explicit ShellApp(const ShellOptions& options);
    ~ShellApp();
    ShellApp(const ShellApp&) = delete;
    ShellApp& operator=(const ShellApp&) = delete;

    // Creates the window and the GL context. False (with the reason printed) when there is no
    // display or no GL context.
    bool openWindow();
    // Makes the world manager with the drawable size and the content scale (default factory: the
    // application's world manager) and installs the platform backend.
    using WorldFactory = std::function<WorldManager*(int width, int height, float contentScale)>;
    void createWorld(const WorldFactory& factory = WorldFactory());
    // One pass of the loop: events, backends, main-thread queue, update, resize, draw, swap.
    // False once the program should end.
    bool frame();
    // Runs frames until the end, with pacing; returns the exit status. Without the test hooks
    // that count frames (--frames, --input), a window with nothing to show waits instead of
    // drawing: no frame is drawn until an event, a task, an answer or a photo arrives, or the
    // application animates or renders.
    int run();
    // Whether the next pass of the loop has anything to draw: something happened in the last
    // half second of frames, or the application animates, renders or waits for a worker.
    bool wantsFrame();
    // Draws the scene with the activity indicator over it and shows it at once, outside the frame
    // cycle: the main thread is about to block (a save renders at full size).
    void presentBusyFrame();
    // Cancels running work, ends dialogs, deletes the world manager, closes the window.
    void shutdown();

    // An argument of the command line or of a later start: a photo, a style file, a link.
    void handleArgument(const std::string& argument);
    void requestQuit() { quitRequested = true; }
    // Adds scripted input (test hook): frame numbers count from the next frame.
    void queueInput(const std::vector<InputEvent>& events);

    WorldManager* world = nullptr;
    DesktopSystemFunctions* backend = nullptr;  // owned
    InstanceChannel instance;
    SDL_Window* window = nullptr;
    int frameCount = 0;
    int drawableWidth = 0, drawableHeight = 0;
    float uiScale = 2.0f;
    bool spinnerVisible = false;
    bool screenshotWritten = false;
    int framesDrawn = 0;       // frames drawn and shown, busy frames included
    int busyFramesShown = 0;   // frames shown outside the cycle before blocking work
    // Test hook: run right after a busy frame is shown.
    std::function<void()> onBusyFrameShown;

private:
    // Events, dialog backend and instance channel; true when anything arrived.
    bool pollEvents();
    bool pollBackendAndChannel();
    bool handleEvent(const SDL_Event& e);
    void applyScriptedInput();
    void drawSpinner();
    bool writeScreenshot(const std::string& path);
    float touchScaleX() const;
    float touchScaleY() const;

    ShellOptions options;
    void* glContext = nullptr;
    bool quitRequested = false;
    bool minimized = false;
    bool sdlStarted = false;
    TouchChannelWriter touches;
    bool mouseDown = false;
    int fingersDown = 0;
    // Touches pressed or released since the last update: their next press or release waits for
    // the next frame, with every event after it, so that an update sees each change.
    std::vector<long long> pressedThisFrame;
    std::vector<SDL_Event> deferredEvents;
    bool deferring = false;
    float wheelPixels = 0;     // scrolled since the last update, in drawable pixels
    bool insideCycle = false;  // in the world's update, resize or drawing
    int quietFrames = 0;       // frames since anything happened
    std::vector<InputEvent> scriptedInput;
    size_t nextInput = 0;
    // Finger taps, for double taps: time and place of the last finger down.
    unsigned lastFingerTicks = 0;
    float lastFingerX = -1e9f, lastFingerY = -1e9f;
    int fingerTapCount = 0;
    SDL_Cursor* waitCursor = nullptr;
    SDL_Cursor* arrowCursor = nullptr;
};

// The resource folder to use when neither --resources nor VV_RESOURCES names one: "resources/"
// beside the executable (the build tree), else the installed share folder; "" keeps the default.
std::string locateResourceFolder();
