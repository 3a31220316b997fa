#include "platform/ShellApp.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#include <string>
#include <vector>
#endif

#include "app/PVWorldManager.h"
#include "engine/ImageWriter.h"
#include "services/PlatformFiles.h"
#include "services/StyleDownload.h"
#include "platform/DesktopSystemFunctions.h"
#include "platform/PhotoFileIntake.h"
#include "platform/RatingPrompt.h"
#include "base/ThreadObject.h"
#include "scene/GLES1.h"
#include "scene/WorldManager.h"

namespace {

constexpr long long kMouseTouch = 1;
constexpr long long kFingerBase = 1LL << 40;

bool isFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

#if defined(__SANITIZE_ADDRESS__)
// Address-checked builds keep the GL driver mapped until the process ends. Closing the window
// unloads it, and what it still held at that point would reach the leak check with neither an
// owner nor a library name, so the check could not tell it from ours or leave it out.
void keepGLDriverLoaded() {
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            if (info->dlpi_name != nullptr && std::strstr(info->dlpi_name, "/dri/") != nullptr)
                static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
            return 0;
        },
        &drivers);
    // Opened once more, never closed, and marked never to be unloaded.
    for (const std::string& d : drivers) dlopen(d.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
#else
void keepGLDriverLoaded() {}
#endif

}  // namespace

ShellApp::ShellApp(const ShellOptions& o) : options(o) {
    std::string error;
    if (!o.input.empty()) parseInputScript(o.input, scriptedInput, &error);
    // Events of one frame keep their order; frames ascend.
    std::stable_sort(scriptedInput.begin(), scriptedInput.end(),
                     [](const InputEvent& a, const InputEvent& b) { return a.frame < b.frame; });
}

ShellApp::~ShellApp() { shutdown(); }

bool ShellApp::openWindow() {
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr,
                     "vavivazir: cannot open a window: %s\n"
                     "Without a display, run it under a virtual one: xvfb-run -a build/vavivazir\n"
                     "(or headless with SDL_VIDEODRIVER=offscreen).\n",
                     SDL_GetError());
        return false;
    }
    sdlStarted = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    int w = options.windowWidth, h = options.windowHeight;
    if (w <= 0 || h <= 0) {
        SDL_Rect usable{0, 0, 0, 0};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 0, 0};
        fitWindowSize(usable.w, usable.h, w, h);
        // A dense display without its own scaling gets a window of twice the pixels.
        float ddpi = 0;
        if (SDL_GetDisplayDPI(0, &ddpi, nullptr, nullptr) == 0 && ddpi >= 168 && usable.w > 0 &&
            w * 2 <= usable.w && h * 2 <= usable.h) {
            w *= 2;
            h *= 2;
        }
    }
    window = SDL_CreateWindow("Vavivazir", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window == nullptr) {
        std::fprintf(stderr, "vavivazir: cannot open a window: %s\n", SDL_GetError());
        return false;
    }
    glContext = SDL_GL_CreateContext(window);
    if (glContext == nullptr) {
        // Drawing without a context would show a dead window: the program ends instead.
        std::fprintf(stderr, "Failed to create ES context (%s)\n", SDL_GetError());
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Vavivazir",
                                 "Failed to create an OpenGL context. Vavivazir cannot draw its window.",
                                 window);
        return false;
    }
    SDL_GL_MakeCurrent(window, glContext);
    keepGLDriverLoaded();
    SDL_GL_SetSwapInterval(1);  // the pacing below holds the rate wherever the swap does not wait
    SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);
    uiScale = options.uiScale > 0 ? options.uiScale : fittedUiScale(drawableHeight);
    {
        // No smaller than the pages need to keep every control on screen (in window units, which
        // a dense display draws with more pixels); a smaller window grows to it.
        int minW = 0, minH = 0, ww = 0, wh = 0;
        PVWorldManager::minimumScreenSize(0.5f * uiScale, minW, minH);
        SDL_GetWindowSize(window, &ww, &wh);
        const double px = ww > 0 && drawableWidth > 0 ? (double)drawableWidth / ww : 1.0;
        SDL_SetWindowMinimumSize(window, (int)std::ceil(minW / px), (int)std::ceil(minH / px));
        SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);
    }
    waitCursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAITARROW);
    arrowCursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    return true;
}

void ShellApp::createWorld(const WorldFactory& factory) {
    if (backend == nullptr) {
        DialogMode mode = options.dialogMode;
        if (!options.dialogModeGiven) mode = findExecutable("zenity") ? DialogMode::Zenity : DialogMode::MessageBox;
        backend = new DesktopSystemFunctions(mode);
        backend->addScriptSteps(parseDialogScript(options.dialogScript));
        backend->setLogFile(options.dialogLog.c_str());
    }
    backend->parentWindow = window;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window != nullptr && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
        backend->parentX11Window = std::to_string(static_cast<unsigned long>(info.info.x11.window));
    backend->onIndicatorChange = [this](bool spinning) {
        spinnerVisible = spinning;
        if (window != nullptr) SDL_SetCursor(spinning ? waitCursor : arrowCursor);
        // A show on the main thread is usually followed by work that blocks it (a save renders
        // at full size): the indicator is drawn and shown before that work starts.
        if (spinning && activityIndicatorShownInline()) presentBusyFrame();
    };
    setSystemFunctions(backend);
    float contentScale = 0.5f * uiScale;
    int w = drawableWidth > 0 ? drawableWidth : 640, h = drawableHeight > 0 ? drawableHeight : 960;
    world = factory ? factory(w, h, contentScale) : new PVWorldManager(w, h, contentScale);
    touches.input = world->input;
    ratingPromptUse(static_cast<long>(time(nullptr)));
}

void ShellApp::presentBusyFrame() {
    // Not from inside the world's update or drawing, whose frame then shows the indicator anyway.
    if (insideCycle || world == nullptr || window == nullptr || minimized || glContext == nullptr) return;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    if (w <= 0 || h <= 0) return;
    drawableWidth = w;
    drawableHeight = h;
    insideCycle = true;
    world->resize(w, h);
    world->drawFrame();
    insideCycle = false;
    drawSpinner();
    SDL_GL_SwapWindow(window);
    glFinish();
    framesDrawn++;
    busyFramesShown++;
    if (onBusyFrameShown) onBusyFrameShown();
}

float ShellApp::touchScaleX() const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    return ww > 0 && drawableWidth > 0 ? static_cast<float>(drawableWidth) / ww : 1.0f;
}

float ShellApp::touchScaleY() const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    return wh > 0 && drawableHeight > 0 ? static_cast<float>(drawableHeight) / wh : 1.0f;
}

void ShellApp::queueInput(const std::vector<InputEvent>& events) {
    std::vector<InputEvent> rest(scriptedInput.begin() + static_cast<long>(nextInput), scriptedInput.end());
    for (InputEvent e : events) {
        e.frame += frameCount;
        rest.push_back(e);
    }
    std::stable_sort(rest.begin(), rest.end(), [](const InputEvent& a, const InputEvent& b) { return a.frame < b.frame; });
    scriptedInput = rest;
    nextInput = 0;
}

void ShellApp::applyScriptedInput() {
    while (nextInput < scriptedInput.size() && scriptedInput[nextInput].frame <= frameCount) {
        const InputEvent& e = scriptedInput[nextInput++];
        switch (e.kind) {
        case InputEvent::Down:
            if (backend && backend->holdsBackTouches()) break;
            touches.touchBegan(kMouseTouch, e.x, e.y, 1);
            mouseDown = true;
            break;
        case InputEvent::Move:
            if (mouseDown) touches.touchMoved(kMouseTouch, e.x, e.y);
            break;
        case InputEvent::Up:
            if (mouseDown) {
                touches.touchEnded(kMouseTouch);
                touches.endedEventFinished();
                mouseDown = false;
            }
            break;
        case InputEvent::Resize:
            if (window) SDL_SetWindowSize(window, static_cast<int>(e.x), static_cast<int>(e.y));
            break;
        case InputEvent::Quit: {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
            break;
        }
        default: break;
        }
    }
}

bool ShellApp::pollEvents() {
    bool any = false;
    // Events held back from the last frame go first, in their order.
    std::vector<SDL_Event> held;
    held.swap(deferredEvents);
    deferring = false;
    for (const SDL_Event& e : held) {
        any = true;
        if (deferring || !handleEvent(e)) {
            deferring = true;
            deferredEvents.push_back(e);
        }
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        any = true;
        if (deferring || !handleEvent(e)) {
            deferring = true;
            deferredEvents.push_back(e);
        }
    }
    return any;
}

namespace {
// Asks the window manager to show and focus the window, minimised or not. Under X this is the
// desktop's activation request, sent without waiting: SDL's own restore maps the window and then
// waits for the map to be reported, which never returns when the window manager does not map it
// (the main thread would hang, deaf even to a quit).
void bringWindowToFront(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display != nullptr) {
        Display* display = info.info.x11.display;
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
        e.xclient.format = 32;
        e.xclient.window = info.info.x11.window;
        // Sent for the user, who asked for the window by starting the program again: window
        // managers that hold back an application's own requests (focus stealing) honour it.
        e.xclient.data.l[0] = 2;
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, DefaultRootWindow(display), False, SubstructureNotifyMask | SubstructureRedirectMask, &e);
        XRaiseWindow(display, info.info.x11.window);
        XFlush(display);
        return;
    }
    if (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(window);
    SDL_RaiseWindow(window);
}
}  // namespace

// False when the event must wait for the next frame: a press or release of a touch that was
// already pressed or released since the last update, which would otherwise never see the first
// change (a click whose press and release arrive together would be lost).
bool ShellApp::handleEvent(const SDL_Event& e) {
    auto pressedNow = [&](long long id) {
        return std::find(pressedThisFrame.begin(), pressedThisFrame.end(), id) != pressedThisFrame.end();
    };
    bool dialogUp = backend != nullptr && backend->holdsBackTouches();
    switch (e.type) {
    case SDL_QUIT: quitRequested = true; break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) minimized = true;
        else if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
                 e.window.event == SDL_WINDOWEVENT_MAXIMIZED) {
            // Back from the task bar: a return to the foreground for the rating prompt.
            if (minimized && e.window.event == SDL_WINDOWEVENT_RESTORED) ratingPromptUse(static_cast<long>(time(nullptr)));
            minimized = false;
        }
        else if (e.window.event == SDL_WINDOWEVENT_CLOSE) quitRequested = true;
        else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && mouseDown) {
            touches.touchCancelled(kMouseTouch);
            mouseDown = false;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        if (dialogUp) break;  // the dialog is not modal to this window: touches wait
        if (pressedNow(kMouseTouch)) return false;
        touches.touchBegan(kMouseTouch, e.button.x * touchScaleX(), e.button.y * touchScaleY(),
                           e.button.clicks);
        mouseDown = true;
        pressedThisFrame.push_back(kMouseTouch);
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown) break;
        touches.touchMoved(kMouseTouch, e.motion.x * touchScaleX(), e.motion.y * touchScaleY());
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown) break;
        if (pressedNow(kMouseTouch)) return false;
        touches.touchMoved(kMouseTouch, e.button.x * touchScaleX(), e.button.y * touchScaleY());
        touches.touchEnded(kMouseTouch);
        touches.endedEventFinished();
        mouseDown = false;
        pressedThisFrame.push_back(kMouseTouch);
        break;
    case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID || dialogUp) break;
        // One notch moves the list as a drag of 40 points would (touchpads report fractions);
        // scrolling up shows what lies above, as a drag downward does.
        float notches = e.wheel.preciseY;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        wheelPixels -= notches * 40.0f * uiScale * 0.5f * touchScaleY();
        break;
    }
    case SDL_FINGERDOWN: {
        if (dialogUp) break;
        if (pressedNow(kFingerBase + e.tfinger.fingerId)) return false;
        float x = e.tfinger.x * drawableWidth, y = e.tfinger.y * drawableHeight;
        unsigned now = SDL_GetTicks();
        bool again = now - lastFingerTicks <= 300 && std::fabs(x - lastFingerX) <= 20 &&
                     std::fabs(y - lastFingerY) <= 20;
        fingerTapCount = again ? fingerTapCount + 1 : 1;
        lastFingerTicks = now;
        lastFingerX = x;
        lastFingerY = y;
        touches.touchBegan(kFingerBase + e.tfinger.fingerId, x, y, fingerTapCount);
        pressedThisFrame.push_back(kFingerBase + e.tfinger.fingerId);
        fingersDown++;
        break;
    }
    case SDL_FINGERMOTION:
        touches.touchMoved(kFingerBase + e.tfinger.fingerId, e.tfinger.x * drawableWidth,
                           e.tfinger.y * drawableHeight);
        break;
    case SDL_FINGERUP:
        if (pressedNow(kFingerBase + e.tfinger.fingerId)) return false;
        touches.touchMoved(kFingerBase + e.tfinger.fingerId, e.tfinger.x * drawableWidth,
                           e.tfinger.y * drawableHeight);
        touches.touchEnded(kFingerBase + e.tfinger.fingerId);
        touches.endedEventFinished();
        if (fingersDown > 0) fingersDown--;
        pressedThisFrame.push_back(kFingerBase + e.tfinger.fingerId);
        break;
    case SDL_DROPFILE:
        if (e.drop.file != nullptr) {
            handleArgument(e.drop.file);
            SDL_free(e.drop.file);
        }
        break;
    default: break;
    }
    return true;
}

bool ShellApp::pollBackendAndChannel() {
    bool any = false;
    if (backend) {
        int presented = backend->presentedDialogs, queued = backend->queuedDialogs();
        int tasks = pendingMainThreadTasks();
        backend->poll();
        any = presented != backend->presentedDialogs || queued != backend->queuedDialogs() ||
              tasks != pendingMainThreadTasks();
    }
    std::vector<std::vector<std::string>> received;
    instance.poll(received);
    for (const auto& list : received) {
        any = true;
        // Another start: the window comes back from the task bar and to the front.
        if (window) bringWindowToFront(window);
        for (const std::string& a : list) handleArgument(a);
    }
    return any;
}

void ShellApp::handleArgument(const std::string& argument) {
    if (world == nullptr) return;
    switch (classifyArgument(argument)) {
    case ArgumentKind::Link: {
        // Longer addresses than the platform's text limit arrive as empty text, which the
        // application ignores.
        GrowString url(argument.size() <= static_cast<size_t>(kPlatformTextLimit) ? argument.c_str() : "");
        world->openURL(url);
        break;
    }
    case ArgumentKind::StyleFile: {
        PVWorldManager* app = dynamic_cast<PVWorldManager*>(world);
        if (app == nullptr) break;
        // Checked as a download is, then copied into the documents folder and imported; a refusal
        // or a failure is told with its reason.
        app->importStyleFile(GrowString(localPathOfArgument(argument).c_str()));
        break;
    }
    case ArgumentKind::Photo: openPhotoFile(world, localPathOfArgument(argument)); break;
    }
}

void ShellApp::drawSpinner() {
    // Twelve bars around the centre, the brightest one turning once a second.
    const float cx = drawableWidth * 0.5f, cy = drawableHeight * 0.5f;
    const float scale = uiScale * 0.5f;
    const float inner = 14 * scale, outer = 30 * scale, half = 3 * scale;
    const int lead = static_cast<int>(SDL_GetTicks() / 83) % 12;
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glViewport(0, 0, drawableWidth, drawableHeight);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrthof(0, static_cast<float>(drawableWidth), static_cast<float>(drawableHeight), 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    for (int i = 0; i < 12; i++) {
        float a = static_cast<float>(i) * 3.14159265f / 6.0f;
        float c = std::cos(a), s = std::sin(a);
        float v[12] = {cx + c * inner - s * half, cy + s * inner + c * half, cx + c * outer - s * half,
                       cy + s * outer + c * half, cx + c * outer + s * half, cy + s * outer - c * half,
                       cx + c * inner - s * half, cy + s * inner + c * half, cx + c * outer + s * half,
                       cy + s * outer - c * half, cx + c * inner + s * half, cy + s * inner - c * half};
        int age = (lead - i + 12) % 12;
        glColor4f(1, 1, 1, 1.0f - age / 14.0f);
        glVertexPointer(2, GL_FLOAT, 0, v);
        glDrawArrays(GL_TRIANGLES, 0, 6);
    }
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopClientAttrib();
    glPopAttrib();
}

bool ShellApp::writeScreenshot(const std::string& path) {
    FlexImage<unsigned char> shot(drawableWidth, drawableHeight, 3);
    if (shot.data == nullptr) return false;
    std::vector<unsigned char> rows(static_cast<size_t>(drawableWidth) * drawableHeight * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, drawableWidth, drawableHeight, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    size_t stride = static_cast<size_t>(drawableWidth) * 3;
    for (int y = 0; y < drawableHeight; y++)
        std::memcpy(shot.data + y * stride, rows.data() + (drawableHeight - 1 - y) * stride, stride);
    bool ok = savePngFile(shot, path.c_str());
    if (!ok) std::fprintf(stderr, "vavivazir: cannot write the screenshot %s\n", path.c_str());
    screenshotWritten = ok;
    return ok;
}

bool ShellApp::frame() {
    bool active = nextInput < scriptedInput.size() && scriptedInput[nextInput].frame <= frameCount;
    applyScriptedInput();
    if (pollEvents()) active = true;
    if (pollBackendAndChannel()) active = true;
    if (drainMainThreadQueue() > 0) active = true;
    if (quitRequested) return false;

    bool drawn = false;
    if (!minimized && world != nullptr) {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window, &w, &h);
        if (w > 0 && h > 0) {
            if (w != drawableWidth || h != drawableHeight) active = true;
            drawableWidth = w;
            drawableHeight = h;
            world->input->setValue(scrollWheelY, wheelPixels);
            wheelPixels = 0;
            insideCycle = true;
            world->update(WorldManager::frameStep);
            world->input->latchAfterUpdate();
            world->input->setValue(scrollWheelY, 0);
            world->resize(w, h);
            world->drawFrame();
            insideCycle = false;
            if (spinnerVisible) drawSpinner();
            drawn = true;
        }
    }
    // Held-back presses and releases go on with the next frame, updated or not (a minimised
    // window updates nothing, and must not hold back its events for ever).
    pressedThisFrame.clear();
    frameCount++;
    quietFrames = active ? 0 : quietFrames + 1;
    if (options.frames > 0 && frameCount >= options.frames) {
        if (drawn && !options.screenshot.empty()) writeScreenshot(options.screenshot);
        quitRequested = true;
    }
    if (drawn) {
        SDL_GL_SwapWindow(window);
        framesDrawn++;
    }
    return !quitRequested;
}

bool ShellApp::wantsFrame() {
    // Half a second of frames after anything happened: presses settle, results are taken.
    if (quietFrames < 30) return true;
    if (quitRequested || spinnerVisible || mouseDown || fingersDown > 0 || !deferredEvents.empty()) return true;
    if (pendingMainThreadTasks() > 0 || runningThreadObjects() > 0 || photoIntakesRunning() > 0) return true;
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return true;
    PVWorldManager* app = dynamic_cast<PVWorldManager*>(world);
    if (app != nullptr && app->wantsFrames()) return true;
    return world != nullptr && app == nullptr;  // another world manager: every frame
}

namespace {
void wakeEventLoop() {
    SDL_Event wake{};
    wake.type = SDL_USEREVENT;
    SDL_PushEvent(&wake);
}
}  // namespace

int ShellApp::run() {
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const Uint64 period = frequency / 60;
    Uint64 next = SDL_GetPerformanceCounter() + period;
    // Runs driven by frame numbers (tests) draw every frame.
    const bool waitsWhenIdle = options.throttle && options.frames <= 0 && options.input.empty();
    if (waitsWhenIdle) setMainThreadWakeHook(wakeEventLoop);
    for (;;) {
        if (waitsWhenIdle && !wantsFrame()) {
            // Nothing to draw: sleep until an event, a queued task, or the next look at the dialogs
            // and the instance socket.
            SDL_WaitEventTimeout(nullptr, 50);
            if (pollBackendAndChannel()) quietFrames = 0;
            next = SDL_GetPerformanceCounter() + period;
            continue;
        }
        if (!frame()) break;
        if (!options.throttle) continue;
        // Swaps do not wait under every driver (virtual displays, offscreen): the loop keeps its
        // own pace, and never tries to catch up after a slow frame.
        Uint64 now = SDL_GetPerformanceCounter();
        if (now < next) {
            Uint64 ms = (next - now) * 1000 / frequency;
            if (ms > 0) SDL_Delay(static_cast<Uint32>(ms));
            while (SDL_GetPerformanceCounter() < next) {
            }
            next += period;
        } else {
            next = now + period;
        }
    }
    if (waitsWhenIdle) setMainThreadWakeHook(nullptr);
    if (!options.screenshot.empty() && !screenshotWritten && world != nullptr && window != nullptr && !minimized &&
        drawableWidth > 0) {
        world->update(WorldManager::frameStep);
        world->input->latchAfterUpdate();
        world->drawFrame();
        writeScreenshot(options.screenshot);
    }
    shutdown();
    return 0;
}

void ShellApp::shutdown() {
    // Dialogs and the chooser close at once; decoding photos finish (they cannot be cut short)
    // before the world manager that would receive them goes.
    if (backend) backend->shutdown();
    waitForPhotoIntakes(30.0);
    if (world != nullptr) {
        // The world manager's destructor forgets its dialogs and photos, cancels its downloads and
        // waits for its renderer.
        delete world;
        world = nullptr;
    }
    waitForThreadObjects(10.0);
    drainMainThreadQueue();  // tasks left over address nobody now; running them frees them
    instance.close();
    if (backend) {
        setSystemFunctions(nullptr);
        delete backend;
        backend = nullptr;
    }
    if (waitCursor) SDL_FreeCursor(waitCursor);
    if (arrowCursor) SDL_FreeCursor(arrowCursor);
    waitCursor = arrowCursor = nullptr;
    if (glContext) SDL_GL_DeleteContext(glContext);
    glContext = nullptr;
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
    if (sdlStarted) SDL_Quit();
    sdlStarted = false;
}

std::string locateResourceFolder() {
    if (const char* env = std::getenv("VV_RESOURCES"); env && *env) return std::string();
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = '\0';
        std::string dir(exe);
        dir = dir.substr(0, dir.rfind('/') + 1);
        if (isFolder(dir + "resources")) return dir + "resources/";
        if (isFolder(dir + "../share/vavivazir/resources")) return dir + "../share/vavivazir/resources/";
    }
#ifdef VV_INSTALLED_RESOURCES
    if (isFolder(VV_INSTALLED_RESOURCES)) return VV_INSTALLED_RESOURCES;
#endif
    return std::string();
}
