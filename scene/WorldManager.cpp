/*
 * Runs the scene: it updates the child objects, passes size changes on to them and draws each
 * frame. drawFrame holds renderLock throughout and draws the children twice, first in perspective
 * with camera and light, then in pixel coordinates on top. Hooks before and after each stage let a
 * derived manager add its own work. The constructor issues GL calls, so a GL context must be
 * current by then.
 */
#include "scene/WorldManager.h"

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "base/NeverDestroyed.h"
#include "scene/GLES1.h"
#include "scene/Texture.h"

namespace {
// constinit guarantees that the lock is set up without run-time initialisation, so it is ready
// before other files' static constructors run.
constinit NeverDestroyed<LXThreadLockIOS> renderLockStorage;
}  // namespace

constinit LXThreadLock& renderLock = renderLockStorage.object;

WorldManager::WorldManager(int width, int height, float scale)
    : camera(new Camera3D), light(new Light3D), input(new InputTracker(inputChannelCount)), contentScale(scale)
{
    active = true;
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glShadeModel(GL_FLAT);
    glClearDepthf(1.0f);
    glDepthRangef(0, 1);
    glCullFace(GL_BACK);
    glDisable(GL_CULL_FACE);
    glDisable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0);
    materialList.push(Material::makeDefault());
    std::srand((unsigned)std::time(nullptr));
    screenWidth = width;
    screenHeight = height;
}

WorldManager::~WorldManager()
{
    delete camera;
    delete light;
    delete input;
}

void WorldManager::update(float dt)
{
    preUpdate(dt);
    // Children are updated in list order, between the two hooks. The count is read again on each
    // turn, so a child appended during the loop is updated in the same frame.
    for (int i = 0; i < children.numThings; i++)
        children.theArray[i]->update(dt);
    postUpdate(dt);
}

void WorldManager::resize(int w, int h)
{
    // An empty drawable (a minimised window) would give a 0/0 aspect and zero-sized layouts: it is
    // never passed on.
    if (w < 1 || h < 1)
        return;
    if (w == screenWidth && h == screenHeight)
        return;
    screenWidth = w;
    screenHeight = h;
    // The viewport holds edges, not sizes: left, right, then the two vertical limits. Drawing
    // subtracts them to get width and height.
    camera->viewport[0] = 0;
    camera->viewport[1] = w;
    camera->viewport[2] = 0;
    camera->viewport[3] = h;
    for (int i = 0; i < children.numThings; i++)
        children.theArray[i]->resize(w, h);
    resized();
}

// The image is owned by this call and gone afterwards, so the caller must not use it again.
void WorldManager::imageLoaded(FlexImage<unsigned char>* image) { delete image; }

void WorldManager::setFont(FontDrawer* font, int index)
{
    if (index < 0)
        return;
    // Missing slots are filled with null: setting index 3 in an empty list leaves 0 to 2 null. A
    // font being replaced is not deleted here.
    while (fonts.numThings < index + 1)
        fonts.push(nullptr);
    fonts.theArray[index] = font;
}

static Vector3 sub(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
static Vector3 cross(Vector3 a, Vector3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
static Vector3 normalised(Vector3 v)
{
    float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector is returned unchanged instead of being divided by zero.
    if (len == 0)
        return v;
    return {v.x / len, v.y / len, v.z / len};
}

static void applyProjection(const Camera3D& cam)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Issued before the frustum, this shifts the projected picture rather than the scene: an x of
    // 0.5 moves it right by a quarter of the viewport's width.
    glTranslatef(cam.translation.x, cam.translation.y, cam.translation.z);
    float n = cam.nearPlane;
    // The factor is pi / 360, which turns the full vertical angle in degrees into half of it in
    // radians. At 90 degrees and a near distance of 1, t is 1, and an 800 by 600 viewport spans
    // about -1.333 to 1.333 sideways.
    float t = (float)((double)n * std::tan((double)cam.fovDegrees * 0.008726646259971648));
    float a = (float)(cam.viewport[1] - cam.viewport[0]) / (float)(cam.viewport[3] - cam.viewport[2]);
    glFrustumf(-t * a, t * a, -t, t, n, cam.farPlane);
}

static void applyLookAt(const Camera3D& cam)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // f points from the target back to the camera, because GL looks along negative z. The up
    // vector must not be parallel to it, or s becomes zero and the view collapses.
    Vector3 f = normalised(sub(cam.position, cam.target));
    Vector3 s = cross(cam.up, f);
    Vector3 u = cross(f, s);
    s = normalised(s);
    u = normalised(u);
    float m[16] = {0};
    // GL matrices are stored by column, so s, u and f form the rows of the rotation.
    m[0] = s.x, m[4] = s.y, m[8] = s.z;
    m[1] = u.x, m[5] = u.y, m[9] = u.z;
    m[2] = f.x, m[6] = f.y, m[10] = f.z;
    m[15] = 1;
    glMultMatrixf(m);
    glTranslatef(-cam.position.x, -cam.position.y, -cam.position.z);
}

static void applyLight(Light3D& light)
{
    // GL transforms the light position by the current modelview matrix, so this has to follow
    // applyLookAt.
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, light.diffuse);
    glLightfv(GL_LIGHT0, GL_AMBIENT, light.ambient);
    glLightfv(GL_LIGHT0, GL_SPECULAR, light.specular);
    Vector3 v = sub(light.position, light.target);
    double len = std::sqrt((double)v.x * v.x + (double)v.y * v.y + (double)v.z * v.z);
    float d[3] = {(float)(v.x / len), (float)(v.y / len), (float)(v.z / len)};
    if (light.type == 2) {
        light.glPosition[0] = d[0], light.glPosition[1] = d[1], light.glPosition[2] = d[2];
        // A fourth component of 0 makes the light directional; 1 below makes it a point in the
        // scene.
        light.glPosition[3] = 0;
    } else {
        light.glPosition[0] = light.position.x, light.glPosition[1] = light.position.y;
        light.glPosition[2] = light.position.z, light.glPosition[3] = 1;
    }
    glLightfv(GL_LIGHT0, GL_POSITION, light.glPosition);
    glLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, d);
    if (light.type == 1) {
        // GL accepts cutoffs from 0 to 90, or 180 for no cone. The limit is written back into the
        // light itself.
        if (light.spotCutoff > 89.999f)
            light.spotCutoff = 89.999f;
        glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, light.spotCutoff);
        glLightf(GL_LIGHT0, GL_SPOT_EXPONENT, light.spotExponent);
    } else {
        glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 180);
        glLightf(GL_LIGHT0, GL_SPOT_EXPONENT, 0);
    }
    glLightf(GL_LIGHT0, GL_CONSTANT_ATTENUATION, light.constantAttenuation);
    glLightf(GL_LIGHT0, GL_LINEAR_ATTENUATION, light.linearAttenuation);
    glLightf(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, light.quadraticAttenuation);
}

void WorldManager::drawFrame()
{
    if (screenWidth < 1 || screenHeight < 1)
        return;
    // Held until the function returns, so the hooks and the children's draw methods run with the
    // lock taken.
    LXThreadLockHolder hold(renderLock);
    const Camera3D& cam = *camera;

    glClearColor(0.15f, 0.15f, 0.15f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // The frame's save, then the perspective pass's.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();

    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glViewport(cam.viewport[0], cam.viewport[2], cam.viewport[1] - cam.viewport[0],
               cam.viewport[3] - cam.viewport[2]);
    // A degenerate viewport has no aspect: the perspective pass is skipped rather than given 0/0.
    bool perspective = cam.viewport[1] > cam.viewport[0] && cam.viewport[3] > cam.viewport[2];
    if (perspective) {
        applyProjection(cam);
        applyLookAt(cam);
        applyLight(*light);
        preDraw3D();
        for (int i = 0; i < children.numThings; i++)
            children.theArray[i]->draw3D();
        postDraw3D();
    }

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();

    // The 2-D pass: one unit is one pixel, origin top left, y down.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    // Without a depth test the drawing order decides what is on top, so later children cover
    // earlier ones.
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glLoadIdentity();
    glViewport(0, 0, screenWidth, screenHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Passing the height as bottom and 0 as top turns y downwards. Near 0 and far -1 keep z from 0
    // to 1 visible; other depths are clipped even with the depth test off.
    glOrthof(0, (float)screenWidth, (float)screenHeight, 0, 0, -1);
    glMatrixMode(GL_MODELVIEW);
    preDraw2D();
    for (int i = 0; i < children.numThings; i++)
        children.theArray[i]->draw2D();
    postDraw2D();

    // Undoes the 2-D pass's save and then the frame's, leaving both matrix stacks as deep as they
    // were on entry.
    for (int i = 0; i < 2; i++) {
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
}
