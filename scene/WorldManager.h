// The scene root: camera, light, touch-input channels, the font table, the frame cycle and the
// virtual hooks through which the platform shell reports to the application. Main thread only.
#pragma once

#include "engine/FlexImage.h"
#include "engine/GrowArray.h"
#include "engine/GrowString.h"
#include "base/LXThreadLock.h"
#include "scene/InputTracker.h"
#include "scene/WorldObject.h"

class FontDrawer;

// Taken once per frame around the frame's GL drawing (WorldManager::drawFrame); nothing else takes
// it. Created before the program's entry runs and never destroyed.
extern LXThreadLock& renderLock;

struct Vector3 {
    float x, y, z;
};

struct Camera3D {
    Vector3 position = {0, 4, 1};
    Vector3 target = {0, 0, 0};
    Vector3 up = {0, 1, 0};
    Vector3 translation = {0, 0, 0};
    float fovDegrees = 30;
    int viewport[4] = {0, 100, 0, 100};  // x0, x1, y0, y1
    float nearPlane = 0.1f;
    float farPlane = 400;
};

struct Light3D {
    Vector3 position = {0, 0, 0};
    Vector3 target = {-0.05f, -1, -0.1f};
    int type = 2;  // 2 directional, 1 spot, any other value a point light
    float diffuse[4] = {1, 1, 1, 0};
    float ambient[4] = {0.1f, 0.1f, 0.1f, 0.2f};
    float specular[4] = {0, 0, 0, 0};
    float spotCutoff = 45;
    float glPosition[4] = {0, 0, 0, 0};
    float spotExponent = 0.5f;
    float constantAttenuation = 0;
    float linearAttenuation = 0.05f;
    float quadraticAttenuation = 0.01f;
};

class WorldManager : public WorldObject {
public:
    GrowArray<WorldObject*> children;  // not owned
    Camera3D* camera;
    Light3D* light;
    InputTracker* input;
    GrowArray<FontDrawer*> fonts;      // indexed by font number, not owned
    int screenWidth = 0, screenHeight = 0;
    float contentScale = 1.0f;

    // Needs the GL context current.
    WorldManager(int width, int height, float contentScale);
    WorldManager(const WorldManager&) = delete;
    WorldManager& operator=(const WorldManager&) = delete;
    ~WorldManager() override;

    void update(float dt) override;
    void resize(int w, int h) override;

    // A picked photo arrives; the receiver owns it. Base: deletes it.
    virtual void imageLoaded(FlexImage<unsigned char>* image);
    virtual void dialogChoice(const GrowString& key, int index, const GrowString& text) {}
    virtual void closeMenu() {}
    // True when the application handled the link and the web page must not load it.
    virtual bool webLinkRequested(const GrowString& url) { return false; }
    virtual bool openURL(const GrowString& url) { return false; }
    virtual void preDraw3D() {}
    virtual void postDraw3D() {}
    virtual void preDraw2D() {}
    virtual void postDraw2D() {}
    virtual void preUpdate(float dt) {}
    virtual void postUpdate(float dt) {}
    virtual void resized() {}

    // Puts font at index, growing the table with null entries; the old entry is not deleted.
    void setFont(FontDrawer* font, int index);
    // Draws one frame: the perspective pass, then the 2-D pass (pixels, origin top left, y down),
    // under the program-wide render lock. The host calls resize first.
    void drawFrame();

    // The fixed step of the frame cycle.
    static constexpr float frameStep = 1.0f / 60.0f;
};
