// Textures, materials and textured quads: padding, alpha rules, sharing through the two lists,
// the atlas rectangle convention, and a quad drawn onto the right pixels.
#include <gtest/gtest.h>

#include <vector>

#include "testsupport/SceneTest.h"
#include "scene/GLES1.h"
#include "scene/Graphic2D.h"
#include "scene/Texture.h"

namespace {

using testsupport::fillPixels;

std::vector<unsigned char> texels(const Texture* t)
{
    std::vector<unsigned char> out((size_t)t->paddedWidth * t->paddedHeight * 4);
    glBindTexture(GL_TEXTURE_2D, (GLuint)t->glId);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

GLint wrapOf(const Texture* t)
{
    GLint wrap = 0;
    glBindTexture(GL_TEXTURE_2D, (GLuint)t->glId);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    return wrap;
}

TEST(SceneTexture, UploadPadsToPowersOfTwo)
{
    REQUIRE_GL(16, 16);
    struct Case {
        int w, h, channels;
        int pw, ph;
        int alpha00;  // alpha of texel (0, 0)
    };
    const Case cases[] = {
        {100, 300, 4, 128, 512, 200}, {2, 2, 4, 2, 2, 200}, {1, 1, 4, 2, 2, 200},
        {3, 5, 3, 4, 8, 0},  // a 3-channel picture arrives transparent
        {4, 4, 3, 4, 4, 0},  // ... also when no padding is needed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " x " << c.channels);
        FlexImage<unsigned char> image;
        fillPixels(image, c.w, c.h, c.channels, [&](int x, int y, unsigned char* px) {
            px[0] = 10, px[1] = 20, px[2] = 30;
            if (c.channels == 4)
                px[3] = 200;
        });
        Texture t;
        Texture::upload(&t, image, false);
        EXPECT_EQ(t.paddedWidth, c.pw);
        EXPECT_EQ(t.paddedHeight, c.ph);
        EXPECT_EQ(t.imageWidth, c.w);
        EXPECT_EQ(t.imageHeight, c.h);
        ASSERT_NE(t.glId, -1);
        std::vector<unsigned char> tx = texels(&t);
        EXPECT_EQ(tx[0], 10);
        EXPECT_EQ(tx[3], c.alpha00);
        if (c.pw > c.w) {  // the padding is transparent black
            size_t beyond = (size_t)c.w * 4;
            EXPECT_EQ(tx[beyond + 0], 0);
            EXPECT_EQ(tx[beyond + 3], 0);
        }
        EXPECT_EQ(wrapOf(&t), GL_CLAMP_TO_EDGE);
        GLuint id = (GLuint)t.glId;
        glDeleteTextures(1, &id);
    }
}

TEST(SceneTexture, UpdateImageKeepsOrReuploads)
{
    REQUIRE_GL(16, 16);
    FlexImage<unsigned char> rgb;
    fillPixels(rgb, 3, 3, 3, [](int x, int y, unsigned char* px) { px[0] = 50, px[1] = 60, px[2] = 70; });
    Texture t;
    Texture::upload(&t, rgb, true);
    EXPECT_EQ(texels(&t)[3], 0);
    EXPECT_EQ(wrapOf(&t), GL_REPEAT);

    // Same size: replaced in place, opaque; the texels outside the region keep their contents.
    FlexImage<unsigned char> rgb2;
    fillPixels(rgb2, 3, 3, 3, [](int x, int y, unsigned char* px) { px[0] = 90, px[1] = 91, px[2] = 92; });
    int id = t.glId;
    Texture::updateImage(&t, rgb2);
    EXPECT_EQ(t.glId, id);
    std::vector<unsigned char> tx = texels(&t);
    EXPECT_EQ(tx[0], 90);
    EXPECT_EQ(tx[3], 255);
    EXPECT_EQ(tx[3 * 4 + 3], 0);  // column 3 is padding

    // Another size: a new upload that keeps the stored wrap flag.
    FlexImage<unsigned char> big;
    fillPixels(big, 10, 6, 4,
               [](int x, int y, unsigned char* px) { px[0] = 1, px[1] = 2, px[2] = 3, px[3] = 4; });
    Texture::updateImage(&t, big);
    EXPECT_EQ(t.imageWidth, 10);
    EXPECT_EQ(t.paddedWidth, 16);
    EXPECT_EQ(t.paddedHeight, 8);
    EXPECT_EQ(wrapOf(&t), GL_REPEAT);
    EXPECT_EQ(texels(&t)[3], 4);

    Texture::updateImage(nullptr, big);  // nothing
}

TEST(SceneTexture, QuadsOfOneFileShareMaterialAndTexture)
{
    REQUIRE_GL(16, 16);
    scenetest::installImageLoader();
    FlexImage<unsigned char> atlas;
    fillPixels(atlas, 100, 60, 4,
               [](int x, int y, unsigned char* px) { px[0] = px[1] = px[2] = 128, px[3] = 255; });
    GrowString path(scenetest::writePicture("shared_atlas.png", atlas).c_str());
    int materials = materialList.numThings;
    Graphic2D a(path, 0, 0, 10, 10);
    Graphic2D b(path, 20, 5, 30, 10);
    EXPECT_EQ(materialList.numThings, materials + 1);
    EXPECT_EQ(a.material, b.material);
    ASSERT_NE(a.material->texture0, nullptr);
    EXPECT_EQ(a.material->texture0->referenceCount, 1);
    EXPECT_FALSE(a.material->lighting);
    EXPECT_TRUE(a.material->blend);
    EXPECT_EQ(a.material->specular[0], 0);
    EXPECT_EQ(a.material->emission[3], 1);

    // Any negative value: the whole image at its own size.
    Graphic2D whole(path, -1, 0, 10, 10);
    EXPECT_EQ(whole.width, 100);
    EXPECT_EQ(whole.height, 60);
    EXPECT_FLOAT_EQ(whole.texCoords[2], 100.0f / 128.0f);  // s1 of the second vertex
    EXPECT_FLOAT_EQ(whole.texCoords[3], 60.0f / 64.0f);    // t1

    // w = 10.7 truncates to 10 and s1 = (x + 10) / PW.
    Graphic2D cut(path, 5, 0, 10.7f, 4);
    EXPECT_EQ(cut.width, 10);
    EXPECT_FLOAT_EQ(cut.texCoords[2], 15.0f / 128.0f);
    EXPECT_EQ(cut.vertices.numThings, 12);

    // A file that cannot be read is still cached under its path.
    GrowString missing("/nonexistent/picture.png");
    Texture* m1 = Texture::loadFile(missing, false);
    Texture* m2 = Texture::loadFile(missing, false);
    EXPECT_EQ(m1, m2);
    EXPECT_EQ(m1->referenceCount, 2);
    EXPECT_EQ(m1->imageWidth, 10);
}

TEST(SceneTexture, AtlasRectangleCountsRowsFromTheBottom)
{
    REQUIRE_GL(16, 16);
    // The rectangle (761, 261, 50, 90) of a 1024-row atlas covers image rows 673 to 762.
    Material m;
    Texture t;
    t.imageWidth = t.paddedWidth = 1024;
    t.imageHeight = t.paddedHeight = 1024;
    t.glId = -1;
    m.texture0 = &t;
    Graphic2D g(&m);
    g.setAtlasRegion(761, 261, 50, 90);
    EXPECT_EQ(g.width, 50);
    EXPECT_EQ(g.height, 90);
    // Vertex 0 (0, 0) with (s0, t0), vertex 1 (W, H) with (s1, t1).
    EXPECT_FLOAT_EQ(g.texCoords[0], 761.0f / 1024);
    EXPECT_FLOAT_EQ(g.texCoords[1], 673.0f / 1024);
    EXPECT_FLOAT_EQ(g.texCoords[2], 811.0f / 1024);
    EXPECT_FLOAT_EQ(g.texCoords[3], 763.0f / 1024);
    const float expectVertices[] = {0, 0, 50, 90, 50, 0, 0, 0, 0, 90, 50, 90};
    ASSERT_EQ(g.vertices.numThings, 12);
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(g.vertices[i], expectVertices[i]) << i;

    // Without a texture a whole-image request is 0 x 0.
    Material bare;
    Graphic2D none(&bare);
    none.setAtlasRegion(-1, -1, -1, -1);
    EXPECT_EQ(none.width, 0);
    EXPECT_EQ(none.height, 0);
}

TEST(SceneTexture, MaterialsWithOneNameShareOneTexture)
{
    REQUIRE_GL(16, 16);
    FlexImage<unsigned char> red, blue;
    fillPixels(red, 2, 2, 4,
               [](int, int, unsigned char* px) { px[0] = 255, px[1] = 0, px[2] = 0, px[3] = 255; });
    fillPixels(blue, 4, 4, 4,
               [](int, int, unsigned char* px) { px[0] = 0, px[1] = 0, px[2] = 255, px[3] = 255; });
    Material first(red, GrowString("named thumb"), false);
    Material second(blue, GrowString("named thumb"), false);
    EXPECT_EQ(first.texture0, second.texture0);
    EXPECT_EQ(first.texture0->referenceCount, 2);
    EXPECT_EQ(second.texture0->imageWidth, 2);   // the second image was never uploaded
    EXPECT_EQ(texels(second.texture0)[0], 255);
    EXPECT_EQ(second.specular[0], 1);
    EXPECT_EQ(second.emission[3], 0);

    Material own1(red, GrowString(""), false);  // an empty name never matches
    Material own2(red, GrowString(""), false);
    EXPECT_NE(own1.texture0, own2.texture0);
}

// A picture shown under no name and dropped again leaves nothing behind (a chooser makes one for
// every thumbnail it shows); named textures stay cached for good.
TEST(SceneTexture, UnnamedTexturesGoWithTheirMaterial)
{
    REQUIRE_GL(16, 16);
    FlexImage<unsigned char> green;
    fillPixels(green, 3, 3, 4,
               [](int, int, unsigned char* px) { px[0] = 0, px[1] = 200, px[2] = 0, px[3] = 255; });
    const int before = textureCache.numThings;
    for (int i = 0; i < 50; i++) {
        Material* shown = new Material(green, GrowString(""), false);
        ASSERT_TRUE(shown->ownsTexture0);
        ASSERT_EQ(textureCache.numThings, before + 1);
        const GLuint id = static_cast<GLuint>(shown->texture0->glId);
        delete shown;
        EXPECT_EQ(glIsTexture(id), GL_FALSE);
    }
    EXPECT_EQ(textureCache.numThings, before);
    {
        Material named(green, GrowString("kept thumb"), false);
        EXPECT_FALSE(named.ownsTexture0);
    }
    EXPECT_NE(findCachedTexture(GrowString("kept thumb")), nullptr);
}

// A quad cut from an atlas rectangle lands upright on the right pixels with the right colours.
TEST(SceneTexture, QuadFromAtlasRectangleLandsOnTheRightPixels)
{
    const int W = 48, H = 32;
    REQUIRE_GL(W, H);
    scenetest::installImageLoader();
    // 64 x 64 atlas, green everywhere except the rectangle (8, 16, 16, 8): image rows 40..47,
    // columns 8..23; its upper four rows red, lower four blue, and its first column white.
    FlexImage<unsigned char> atlas;
    fillPixels(atlas, 64, 64, 4, [](int x, int y, unsigned char* px) {
        px[0] = 0, px[1] = 255, px[2] = 0, px[3] = 255;
        if (x >= 8 && x < 24 && y >= 40 && y < 48) {
            bool upper = y < 44;
            px[0] = upper ? 255 : 0, px[1] = 0, px[2] = upper ? 0 : 255;
            if (x == 8)
                px[0] = px[1] = px[2] = 255;
        }
    });
    GrowString path(scenetest::writePicture("pixel_atlas.png", atlas).c_str());
    Graphic2D quad(path, 8, 16, 16, 8);
    scenetest::DrawingWorld world(W, H);
    world.draw2D = [&] {
        glPushMatrix();
        glTranslatef(5, 7, 0);
        quad.draw2D();
        glPopMatrix();
    };
    gltest::Pixels p = scenetest::drawAndRead(world);
    scenetest::keepPicture(p, "atlas_quad");
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
            const unsigned char* px = p.at(x, y);
            bool inside = x >= 5 && x < 21 && y >= 7 && y < 15;
            if (!inside)
                ASSERT_TRUE(scenetest::near(px, 38, 38, 38));
            else if (x == 5)
                ASSERT_TRUE(scenetest::near(px, 255, 255, 255));
            else if (y < 11)
                ASSERT_TRUE(scenetest::near(px, 255, 0, 0));
            else
                ASSERT_TRUE(scenetest::near(px, 0, 0, 255));
        }
}

}  // namespace
