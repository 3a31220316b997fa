// Scene core: page ownership, the font table, the resize rule, the frame's matrix stacks, camera and
// light set-up, and the 2-D pass's pixel space.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "testsupport/SceneTest.h"
#include "scene/GLES1.h"
#include "scene/WorldManager.h"
#include "scene/WorldObject.h"

namespace {

// Reports its deletion through an outside counter, which can still be read after the object itself
// is gone, and records each size it is handed.
struct Counting : WorldObject {
    int* deletions;
    std::vector<std::pair<int, int>> sizes;
    explicit Counting(int* d) : deletions(d) {}
    ~Counting() override { (*deletions)++; }
    void resize(int w, int h) override { sizes.push_back({w, h}); }
};

TEST(ScenePage, AddingTwiceKeepsOneEntryAndDeletesOnce)
{
    int deleted = 0;
    Counting* child = new Counting(&deleted);
    {
        // The inner scope ends the page's life before the counter is read: owning the child twice
        // would show up as a second delete.
        WorldObjectPage page;
        page.addChild(child, 1);
        page.addChild(child, 1);
        EXPECT_EQ(page.children.numThings, 1);
        EXPECT_EQ(page.ownedChildren.numThings, 1);
    }
    EXPECT_EQ(deleted, 1);
}

TEST(ScenePage, RemoveWithDisownHandsTheChildBack)
{
    int deleted = 0;
    Counting* a = new Counting(&deleted);
    // These two live on the stack, so a page that took ownership of either would delete memory
    // that never came from new.
    Counting b(&deleted), c(&deleted);
    {
        WorldObjectPage page;
        page.addChild(&b, 0);
        page.addChild(a, 1);
        page.addChild(&c, 2);  // only exactly 1 owns
        // The second argument 1 gives up ownership as well as the entry, which is why a outlives
        // the page and the test has to delete it.
        page.removeChild(a, 1);
        page.removeChild(&c, 0);
        page.removeChild(&c, 0);  // not a child any more: nothing
        ASSERT_EQ(page.children.numThings, 1);
        EXPECT_EQ(page.children.theArray[0], &b);
        EXPECT_EQ(page.ownedChildren.numThings, 0);
    }
    EXPECT_EQ(deleted, 0);
    delete a;
    EXPECT_EQ(deleted, 1);
}

TEST(SceneWorld, SetFontGrowsTheTableWithNulls)
{
    REQUIRE_GL(16, 16);
    WorldManager world(16, 16, 1.0f);
    // A made-up address that this test only compares. Index 3 needs four entries, so the table
    // must grow to exactly that.
    FontDrawer* font = reinterpret_cast<FontDrawer*>(0x1234);
    world.setFont(font, 3);
    ASSERT_EQ(world.fonts.numThings, 4);
    EXPECT_EQ(world.fonts.maxThings, 4);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(world.fonts.theArray[i], nullptr);
    EXPECT_EQ(world.fonts.theArray[3], font);
    world.setFont(nullptr, 3);
    EXPECT_EQ(world.fonts.numThings, 4);
}

struct ResizeCounting : WorldManager {
    int resizedCalls = 0;
    ResizeCounting() : WorldManager(320, 480, 1.0f) {}
    void resized() override { resizedCalls++; }
};

TEST(SceneWorld, ResizeOnlyOnARealChange)
{
    REQUIRE_GL(16, 16);
    // The expected counts are running totals, since one world goes through all the steps: 640 x
    // 960 raises them to 1, its repeat and the two zero sizes leave them there, and 700 x 500
    // makes them 2.
    struct Step {
        int w, h;
        int viewport[4];
        int resizedCalls;
        size_t childResizes;
    };
    // A zero side never reaches the scene: it would give a 0/0 aspect and zero-sized layouts.
    const Step steps[] = {
        {320, 480, {0, 100, 0, 100}, 0, 0},  // the constructor's size: nothing moves
        {640, 960, {0, 640, 0, 960}, 1, 1},
        {640, 960, {0, 640, 0, 960}, 1, 1},
        {0, 0, {0, 640, 0, 960}, 1, 1},
        {640, 0, {0, 640, 0, 960}, 1, 1},
        {700, 500, {0, 700, 0, 500}, 2, 2},
    };
    ResizeCounting world;
    int deleted = 0;
    Counting child(&deleted);
    world.children.push(&child);
    for (const Step& s : steps) {
        world.resize(s.w, s.h);
        SCOPED_TRACE(testing::Message() << s.w << " x " << s.h);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(world.camera->viewport[i], s.viewport[i]);
        EXPECT_EQ(world.resizedCalls, s.resizedCalls);
        EXPECT_EQ(child.sizes.size(), s.childResizes);
    }
    EXPECT_EQ(child.sizes.back(), std::make_pair(700, 500));
    EXPECT_EQ(world.screenWidth, 700);
    EXPECT_EQ(world.screenHeight, 500);
}

TEST(SceneWorld, UpdateRunsHooksAroundChildrenInOrder)
{
    REQUIRE_GL(16, 16);
    // Static because member functions of a local class cannot use the enclosing function's
    // automatic variables; the clear keeps a repeated run from seeing old entries.
    static std::vector<std::string> log;
    log.clear();
    struct Logged : WorldObject {
        std::string name;
        explicit Logged(const char* n) : name(n) {}
        void update(float dt) override { log.push_back(name); }
    };
    struct World : WorldManager {
        World() : WorldManager(16, 16, 1.0f) {}
        void preUpdate(float dt) override { log.push_back("pre"); }
        void postUpdate(float dt) override { log.push_back("post"); }
    } world;
    Logged a("a"), b("b");
    b.active = false;  // the manager updates inactive children too
    world.children.push(&a);
    world.children.push(&b);
    world.update(WorldManager::frameStep);
    EXPECT_EQ(log, (std::vector<std::string>{"pre", "a", "b", "post"}));
}

TEST(SceneFrame, StacksBalancedAndCameraAndLightAsSpecified)
{
    REQUIRE_GL(64, 48);
    struct Probe : WorldManager {
        Probe() : WorldManager(64, 48, 1.0f) {}
        float projection[16] = {0};
        float spotCutoff = 0;
        float lightPosition[4] = {0};
        // Samples GL from inside drawFrame, when the camera and light are set up and the matrices
        // not yet put back.
        void preDraw3D() override
        {
            glGetFloatv(GL_PROJECTION_MATRIX, projection);
            glGetLightfv(GL_LIGHT0, GL_SPOT_CUTOFF, &spotCutoff);
        }
    } world;
    world.resize(64, 48);
    world.resize(80, 40);  // a real change: viewport 0..80 x 0..40
    GLint mv0 = 0, pr0 = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &mv0);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &pr0);
    // One unmatched push per frame would add up over 3000 frames and run into the stack limit,
    // showing as a changed depth or as a GL error below.
    for (int i = 0; i < 3000; i++)
        world.drawFrame();
    GLint mv = 0, pr = 0, mode = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &mv);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &pr);
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mv, mv0);
    EXPECT_EQ(pr, pr0);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

    // Frustum: element [5] is 2n / (top - bottom) = n / t with t = n tan(15 degrees).
    double t = 0.1 * std::tan(15.0 * M_PI / 180.0);
    EXPECT_NEAR(t, 0.0267949, 1e-7);
    // With n = 0.1 this is 0.1 / 0.0267949, about 3.732; the x term is half of it, about 1.866,
    // because the frustum is twice as wide as it is high.
    EXPECT_NEAR(world.projection[5], 0.1 / t, 1e-3);
    EXPECT_NEAR(world.projection[0], 0.1 / (t * 2.0), 1e-3);  // aspect 80 / 40
    EXPECT_FLOAT_EQ(world.spotCutoff, 180.0f);                // directional light: no spot

    world.light->type = 1;
    world.light->position = {0, 5, 0};
    // GL accepts a spot cutoff of 0 to 90 degrees or exactly 180, so 120 has to be limited before
    // it gets there; the limited value is also stored back in the light.
    world.light->spotCutoff = 120;
    world.drawFrame();
    EXPECT_FLOAT_EQ(world.spotCutoff, 89.999f);
    EXPECT_FLOAT_EQ(world.light->spotCutoff, 89.999f);
    EXPECT_EQ(world.light->glPosition[3], 1.0f);  // a positioned light
}

// One-pixel quads at the corners of the 2-D pass land in the corners of the drawable.
TEST(SceneFrame, TwoDPassHasItsOriginTopLeft)
{
    const int W = 40, H = 30;
    REQUIRE_GL(W, H);
    scenetest::DrawingWorld world(W, H);
    auto quad = [](float x, float y, float r, float g, float b) {
        // Two triangles sharing the diagonal from (x, y) to (x + 1, y + 1). GL reads v during
        // glDrawArrays, so a local array lives long enough.
        float v[] = {x, y, x + 1, y, x + 1, y + 1, x, y, x + 1, y + 1, x, y + 1};
        glDisable(GL_TEXTURE_2D);
        glColor4f(r, g, b, 1);
        glEnableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, v);
        glDrawArrays(GL_TRIANGLES, 0, 6);
    };
    // A page draws its children in page-local pixels offset by its position.
    struct Dot : WorldObject {
        std::function<void()> f;
        void draw2D() override { f(); }
    } dot;
    // Yellow at the local origin, so the page's position (10, 5) alone decides where it lands.
    dot.f = [&] { quad(0, 0, 1, 1, 0); };
    WorldObjectPage page;
    page.x = 10, page.y = 5;
    page.addChild(&dot, 0);
    // Runs inside drawFrame. A quad covers one unit from its corner, so the last column starts at
    // W - 1 = 39 and the last row at H - 1 = 29.
    world.draw2D = [&] {
        quad(0, 0, 1, 0, 0);
        quad(W - 1, 0, 0, 1, 0);
        quad(0, H - 1, 0, 0, 1);
        quad(W - 1, H - 1, 1, 1, 1);
        page.draw2D();
    };
    gltest::Pixels p = scenetest::drawAndRead(world);
    scenetest::keepPicture(p, "two_d_origin");
    EXPECT_TRUE(scenetest::near(p.at(0, 0), 255, 0, 0));
    EXPECT_TRUE(scenetest::near(p.at(W - 1, 0), 0, 255, 0));
    EXPECT_TRUE(scenetest::near(p.at(0, H - 1), 0, 0, 255));
    EXPECT_TRUE(scenetest::near(p.at(W - 1, H - 1), 255, 255, 255));
    EXPECT_TRUE(scenetest::near(p.at(W / 2, H / 2), 38, 38, 38));  // the clear colour 0.15
    // The pixel right of a quad is still background, here and at (11, 5), so the quads are really
    // one pixel wide.
    EXPECT_TRUE(scenetest::near(p.at(1, 0), 38, 38, 38));
    EXPECT_TRUE(scenetest::near(p.at(10, 5), 255, 255, 0));
    EXPECT_TRUE(scenetest::near(p.at(11, 5), 38, 38, 38));
}

}  // namespace
