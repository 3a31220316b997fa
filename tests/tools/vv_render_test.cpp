// The vv-render tool, run as a separate process on files in a temporary folder.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "catalogue/ModCatalogue.h"
#include "engine/ImageLoaderSaver.h"
#include "engine/ImageModderMulti.h"
#include "engine/ImageWriter.h"
#include "engine/MultiImageLoaderSaver.h"
#include "engine/StyleDocument.h"
#include "testsupport/BuildTree.h"
#include "testsupport/Compare.h"
#include "testsupport/Files.h"
#include "testsupport/Pictures.h"
#include "testsupport/ScratchFolder.h"

namespace {

using namespace testsupport;

// Runs the tool through the shell in a scratch folder and judges it by its exit status, its
// printed text and the files it leaves. Each test starts with a fresh patterned in.png, and each
// run replaces the captured stdout and stderr, so these must be checked before the next run. Pixel
// comparisons go through PNG, which is lossless, so any difference comes from the tool's
// processing.
class VvRender : public ::testing::Test {
protected:
    void SetUp() override {
        installImageLoader();
        FlexImage<unsigned char> picture(131, 77, 3);
        // 251 is prime, so the samples take all values from 0 to 250 before repeating. A row has
        // 131 * 3 = 393 samples, no multiple of 251, so neighbouring rows differ and a shifted row
        // or tile would show.
        for (size_t i = 0; i < picture.sampleCount(); i++) picture.data[i] = static_cast<unsigned char>(i * 37 % 251);
        ASSERT_TRUE(savePngFile(picture, (dir + "/in.png").c_str()));
    }

    // Runs the tool with the arguments; returns its exit status, stdout and stderr in out / err.
    int run(const std::string& args) {
        // The arguments are pasted in as they are, so callers put their own single quotes around
        // paths.
        std::string command =
            "'" + renderToolPath() + "' " + args + " >'" + dir + "/stdout' 2>'" + dir + "/stderr'";
        int status = std::system(command.c_str());
        out = readFile(dir + "/stdout");
        err = readFile(dir + "/stderr");
        // The value from system is a wait status and not the exit code itself. If the shell did
        // not exit normally the result is -1, which no test takes for success.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void writeFile(const std::string& name, const std::string& text) {
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before the tool can open it.
        std::ofstream(dir + "/" + name) << text;
    }

    // This must stay declared before dir, since members are initialised in declaration order and
    // dir takes its value from it.
    ScratchFolder scratch{"vv-render-test"};
    const std::string dir = scratch.path();
    std::string out, err;
};

TEST_F(VvRender, WithoutModsTheOutputHoldsTheInputPixels) {
    ASSERT_TRUE(fileExists(renderToolPath())) << renderToolPath();
    writeFile("empty.pvf", "<filter version=\"3\">\n</filter>\n");
    ASSERT_EQ(run("'" + dir + "/in.png' '" + dir + "/out.png'"), 0) << err;
    EXPECT_NE(out.find("ms"), std::string::npos);  // the render time is printed
    // An empty style must act like no style at all, here with tiles of 32 that fit neither 131 nor
    // 77, several threads and a second render.
    ASSERT_EQ(run("--style '" + dir + "/empty.pvf' --tile 32 --threads 3 --repeat 2 '" + dir + "/in.png' '" + dir +
                  "/out2.png'"),
              0)
        << err;
    EXPECT_NE(out.find("render 2"), std::string::npos);
    FlexImage<unsigned char> in, result, result2;
    ASSERT_TRUE(loadImageFile(in, (dir + "/in.png").c_str()));
    ASSERT_TRUE(loadImageFile(result, (dir + "/out.png").c_str()));
    ASSERT_TRUE(loadImageFile(result2, (dir + "/out2.png").c_str()));
    EXPECT_TRUE(samePixels(in, result));
    EXPECT_TRUE(samePixels(in, result2));

    // JPEG is lossy, so only the size is compared. The upper-case extension must select the format
    // just as a lower-case one would.
    ASSERT_EQ(run("'" + dir + "/in.png' '" + dir + "/out.JPG'"), 0) << err;
    FlexImage<unsigned char> jpeg;
    ASSERT_TRUE(loadImageFile(jpeg, (dir + "/out.JPG").c_str()));
    EXPECT_EQ(jpeg.width, 131);
    EXPECT_EQ(jpeg.height, 77);
}

TEST_F(VvRender, BadInputGivesAMessageAndWritesNothing) {
    writeFile("garbage.png", "this is not a picture");
    writeFile("notastyle.pvf", "hello");
    // The trailing blank separates this argument from the output path appended later.
    const std::string in = "'" + dir + "/in.png' ";
    const struct {
        std::string args;
        const char* message;
    } cases[] = {
        {"'" + dir + "/missing.png' ", "cannot read the picture"},
        {"'" + dir + "/garbage.png' ", "cannot read the picture"},
        {"--style '" + dir + "/missing.pvf' " + in, "cannot read the style"},
        {"--style '" + dir + "/notastyle.pvf' " + in, "not a style document"},
        {"--tile 0 " + in, "positive whole number"},
        {"--threads x " + in, "positive whole number"},
        {"--bogus " + in, "unknown option"},
        {in, "usage"},  // no output named
    };
    for (const auto& c : cases) {
        std::string args = c.args;
        // The usage case has to lack an output name, so it alone goes without one.
        if (std::string(c.message) != "usage") args += "'" + dir + "/out.png'";
        SCOPED_TRACE(args);
        EXPECT_NE(run(args), 0);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        // Nothing removes out.png between cases, so a file written by one would also fail those
        // after it.
        EXPECT_FALSE(fileExists(dir + "/out.png"));
    }
    for (const char* output : {"out.bmp", "out"}) {  // another or no extension
        EXPECT_NE(run(in + "'" + dir + "/" + output + "'"), 0);
        EXPECT_NE(err.find("format"), std::string::npos) << err;
        EXPECT_FALSE(fileExists(dir + "/" + output));
    }
    EXPECT_NE(run(in + "'" + dir + "/no-such-folder/out.png'"), 0);
    EXPECT_NE(err.find("cannot write"), std::string::npos);
}

// A style of catalogue mods renders in the tool exactly as the renderer renders it in process.
TEST_F(VvRender, RendersAStyleAsTheRendererDoes) {
    const GrowArray<ImageMod*>& catalogue = allModPrototypes();
    if (catalogue.numThings == 0) GTEST_SKIP() << "the catalogue holds no mods yet";
    GrowArray<ImageMod*> mods;
    // Takes at most the first three matching mods, as clones, because deleteModList frees this
    // list while the prototypes belong to the catalogue.
    for (int i = 0; i < catalogue.numThings && mods.numThings < 3; i++)
        if (catalogue.theArray[i]->getModKind() == kModAdjustment && !catalogue.theArray[i]->isGeometry())
            mods.push(cloneMod(*catalogue.theArray[i]));
    if (mods.numThings == 0) GTEST_SKIP() << "no plain adjustment in the catalogue yet";
    ASSERT_TRUE(writeStyleFile(GrowString((dir + "/style.pvf").c_str()), mods));
    ASSERT_EQ(run("--style '" + dir + "/style.pvf' --tile 50 '" + dir + "/in.png' '" + dir + "/out.png'"), 0) << err;

    FlexImage<unsigned char> expected, result;
    ASSERT_TRUE(loadImageFile(expected, (dir + "/in.png").c_str()));
    GrowArray<ImageMod*> reread;
    // The expected picture uses the mods read back from the file, so any rounding in the written
    // text affects both sides alike.
    ASSERT_TRUE(readStyleFile(GrowString((dir + "/style.pvf").c_str()), reread, catalogue));
    // A tile of 256 covers the whole 131 x 77 picture, while the tool ran with 50, so equality
    // also shows that tiling leaves no trace.
    ImageModderMulti renderer(false, false, 256, 0.9f);
    renderer.render(reread, &expected, -1, 0);
    ASSERT_TRUE(loadImageFile(result, (dir + "/out.png").c_str()));
    EXPECT_TRUE(samePixels(expected, result));
    deleteModList(mods);
    deleteModList(reread);
}

}  // namespace
