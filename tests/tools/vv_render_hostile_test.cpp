// vv-render against a full disk, kills, special files, damaged pictures and impossible sizes, run
// as a separate process: a failure gives a message and a non-zero exit, OUTPUT is either the
// earlier file or the complete new one, and what a killed run left is removed by the next.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <exiv2/exiv2.hpp>

#include "engine/ImageLoaderSaver.h"
#include "engine/ImageWriter.h"
#include "engine/MultiImageLoaderSaver.h"
#include "testsupport/BuildTree.h"
#include "testsupport/Files.h"
#include "testsupport/Pictures.h"
#include "testsupport/ScratchFolder.h"

namespace {

using namespace testsupport;

// A noisy photo (so its JPEG is large) with EXIF and about 60 KB of XMP, as the hostile run used.
void writePhotoWithMetadata(const std::string& path, int w, int h) {
    FlexImage<unsigned char> picture;
    fillNoise(picture, w, h, 3, 99);
    ASSERT_TRUE(saveJpegFile(picture, path.c_str(), 90));
    prepareImageMetadataLibrary();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    auto image = Exiv2::ImageFactory::open(path);
#pragma GCC diagnostic pop
    ASSERT_NE(image.get(), nullptr);
    image->readMetadata();
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = "Hostile Test Camera";
    Exiv2::XmpData xmp;
    xmp["Xmp.dc.description"] = std::string(60000, 'd');
    image->setExifData(exif);
    image->setXmpData(xmp);
    image->writeMetadata();
}

class VvRenderHostile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
        installImageLoader();
    }

    // Runs a shell command line around the tool ("TOOL" stands for its path); returns the exit
    // status, with stdout and stderr in out and err.
    int shell(std::string line) {
        for (size_t at; (at = line.find("TOOL")) != std::string::npos;)
            line.replace(at, 4, "'" + renderToolPath() + "'");
        const std::string command = "(" + line + ") >'" + dir + "/stdout' 2>'" + dir + "/stderr'";
        const int status = std::system(command.c_str());
        out = readFile(dir + "/stdout");
        err = readFile(dir + "/stderr");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string q(const std::string& name) { return "'" + work + "/" + name + "'"; }

    ScratchFolder scratch{"vv-render-hostile"};
    const std::string dir = scratch.path();
    const std::string work = dir + "/work";
    std::string out, err;
};

}  // namespace

// The device fills up at points through the file, the metadata's part included: the earlier output
// stays and the exit says why. A file size limit stands in for the full disk.
TEST_F(VvRenderHostile, AFullDiskFailsTheRunAndKeepsTheEarlierOutput) {
    writePhotoWithMetadata(work + "/in.jpg", 640, 480);
    ASSERT_EQ(shell("TOOL " + q("in.jpg") + " " + dir + "/reference.jpg"), 0) << err;
    const std::string reference = readFile(dir + "/reference.jpg");
    ASSERT_GT(reference.size(), 60000u);
    ASSERT_NE(reference.find("Hostile Test Camera"), std::string::npos);  // the metadata came along
    std::ofstream(work + "/out.jpg") << "the earlier file";
    const std::vector<std::string> before = listFolder(work);
    // Limits in blocks of 512 bytes: nothing, the pixels' part, inside the 60 KB of metadata, one
    // block short of the whole file.
    const long blocks = static_cast<long>(reference.size() / 512);
    for (long limit : {1L, blocks / 3, blocks - 100, blocks - 60, blocks - 1}) {
        SCOPED_TRACE("limit " + std::to_string(limit * 512) + " of " + std::to_string(reference.size()));
        EXPECT_NE(shell("trap '' XFSZ; ulimit -f " + std::to_string(limit) + "; TOOL " + q("in.jpg") + " " +
                        q("out.jpg")),
                  0);
        EXPECT_NE(err.find("cannot write"), std::string::npos) << err;
        EXPECT_NE(err.find("File too large"), std::string::npos) << err;
        EXPECT_TRUE(readFile(work + "/out.jpg") == "the earlier file");
        EXPECT_EQ(listFolder(work), before);
    }
    EXPECT_EQ(shell("ulimit -f " + std::to_string(blocks + 2) + "; TOOL " + q("in.jpg") + " " + q("out.jpg")), 0)
        << err;
    EXPECT_TRUE(readFile(work + "/out.jpg") == reference);
}

// A real full disk: a tmpfs too small for the earlier file and the new one together, in a mount
// namespace of the test's own (skipped where none can be made without privileges).
TEST_F(VvRenderHostile, OnAFullTmpfsTheRunFailsAndKeepsTheEarlierOutput) {
    if (std::system("unshare -rm sh -c 'mount -t tmpfs -o size=64k tmpfs /mnt' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here without privileges";
    writePhotoWithMetadata(work + "/in.jpg", 640, 480);
    ASSERT_EQ(shell("TOOL " + q("in.jpg") + " " + dir + "/reference.jpg"), 0) << err;
    const std::string reference = readFile(dir + "/reference.jpg");
    for (long kib : {8L, static_cast<long>(reference.size() / 1024) - 24, static_cast<long>(reference.size() / 1024) - 4}) {
        SCOPED_TRACE("tmpfs of " + std::to_string(kib) + " KiB");
        const std::string disk = dir + "/disk";
        std::filesystem::create_directory(disk);
        const int status = shell("unshare -rm sh -c \"mount -t tmpfs -o size=" + std::to_string(kib) + "k tmpfs '" +
                                 disk + "' && echo 'the earlier file' >'" + disk + "/out.jpg' && { TOOL " +
                                 q("in.jpg") + " '" + disk + "/out.jpg'; echo exit=\\$?; cat '" + disk +
                                 "/out.jpg' >'" + dir + "/kept'; ls -A '" + disk + "' >'" + dir + "/listing'; }\"");
        ASSERT_EQ(status, 0) << err;
        EXPECT_NE(out.find("exit=1"), std::string::npos) << out;
        EXPECT_NE(err.find("No space left on device"), std::string::npos) << err;
        EXPECT_EQ(readFile(dir + "/kept"), "the earlier file\n");
        EXPECT_EQ(readFile(dir + "/listing"), "out.jpg\n");
    }
}

// SIGKILL at moments spread over whole runs: OUTPUT is always the earlier file or the new one,
// and the next run removes what the killed one was writing.
TEST_F(VvRenderHostile, AKilledRunLeavesTheEarlierOutputOrTheNewOne) {
    writePhotoWithMetadata(work + "/in.jpg", 1600, 1200);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(shell("TOOL " + q("in.jpg") + " " + dir + "/reference.jpg"), 0) << err;
    const double runMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const std::string reference = readFile(dir + "/reference.jpg");
    const std::string tool = renderToolPath(), input = work + "/in.jpg", output = work + "/out.jpg";
    int kept = 0, replaced = 0;
    for (int k = 0; k < 30; k++) {
        std::ofstream(output) << "the earlier file";
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (freopen("/dev/null", "w", stdout) == nullptr) _exit(126);
            execl(tool.c_str(), tool.c_str(), input.c_str(), output.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(runMs * (0.3 + 0.8 * k / 30.0)));
        kill(child, SIGKILL);
        ASSERT_EQ(waitpid(child, nullptr, 0), child);
        const std::string now = readFile(output);
        ASSERT_TRUE(now == "the earlier file" || now == reference) << "kill " << k << ": " << now.size() << " bytes";
        kept += now == "the earlier file";
        replaced += now == reference;
    }
    std::printf("kept %d, replaced %d of 30 kills\n", kept, replaced);
    // A left-over of a killed run, as a kill during the write leaves it.
    std::ofstream(output + ".tmp-999999999-0") << "half";
    ASSERT_EQ(shell("TOOL " + q("in.jpg") + " " + q("out.jpg")), 0) << err;
    EXPECT_TRUE(readFile(output) == reference);
    EXPECT_EQ(listFolder(work), (std::vector<std::string>{"in.jpg", "out.jpg"}));
}

// Special files, damaged pictures, an impossible size and an empty style: each says what happened.
TEST_F(VvRenderHostile, SpecialFilesDamagedPicturesAndImpossibleSizesSayWhatHappened) {
    FlexImage<unsigned char> picture(120, 90, 3);
    for (std::size_t k = 0; k < picture.sampleCount(); k++) picture.data[k] = static_cast<unsigned char>(k * 7);
    ASSERT_TRUE(savePngFile(picture, (work + "/in.png").c_str()));
    ASSERT_EQ(mkfifo((work + "/fifo.jpg").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo((work + "/fifo.pvf").c_str(), 0644), 0);
    std::ofstream(work + "/nothing.pvf") << "<filter version=\"3\">\n<mod name=\"No Such Mod\"/>\n</filter>\n";
    struct Case {
        std::string args;
        int exit;
        const char* message;
    };
    const std::vector<Case> cases = {
        // Named like a picture or a style, a FIFO is refused at once instead of waiting for a writer.
        {q("fifo.jpg") + " " + q("out.png"), 1, "cannot read the picture"},
        {"--style " + q("fifo.pvf") + " " + q("in.png") + " " + q("out.png"), 1, "cannot read the style"},
        {"--size 100000 --border none " + q("in.png") + " " + q("out.png"), 1, "more than"},
        {"--style " + q("nothing.pvf") + " " + q("in.png") + " " + q("out.png"), 0, "rendered without a style"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::filesystem::remove(work + "/out.png");
        EXPECT_EQ(shell("timeout 60 TOOL " + c.args), c.exit) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(std::filesystem::exists(work + "/out.png"), c.exit == 0);
    }
}

// Under an address-space limit the Circle blur of a long thin picture (a tile margin of some 600
// pixels: tiles of 1,458 x 1,458 and a 1,201 x 1,201 weight table per thread) runs out of memory
// in the pool's workers: the run says so and exits 1 instead of ending in std::terminate. The
// sanitizers reserve far more address space than any such limit allows, so their builds skip it.
TEST_F(VvRenderHostile, RunningOutOfMemoryInARenderSaysSoAndExits) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "an address-space limit cannot be combined with a sanitizer";
#endif
    FlexImage<unsigned char> thin(16000, 16, 3);
    for (std::size_t k = 0; k < thin.sampleCount(); k++) thin.data[k] = static_cast<unsigned char>(k % 251);
    ASSERT_TRUE(savePngFile(thin, (work + "/thin.png").c_str()));
    std::ofstream(work + "/circle.pvf") << "<filter version=\"3\">\n"
                                           "  <mod name=\"Radial Blur\" version=\"1\" enabled=\"1\">\n"
                                           "    <var name=\"Amount\" type=\"float\">1.000000</var>\n"
                                           "    <var name=\"Falloff\" type=\"float\">0.000000</var>\n"
                                           "    <var name=\"Radius\" type=\"float\">2.000000</var>\n"
                                           "    <var name=\"Blur Method\" type=\"choice\">2</var>\n"
                                           "  </mod>\n"
                                           "</filter>\n";
    const std::string args = "--threads 2 --style " + q("circle.pvf") + " " + q("thin.png") + " " + q("out.png");
    EXPECT_EQ(shell("ulimit -v 180000; TOOL " + args), 1) << err;
    EXPECT_NE(err.find("not enough memory"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(work + "/out.png"));
    // Without the limit the same run goes through.
    EXPECT_EQ(shell("TOOL " + args), 0) << err;
    EXPECT_TRUE(std::filesystem::exists(work + "/out.png"));
}
