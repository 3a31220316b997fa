// Saves on a device that fails: a full disk (writes that stop after N bytes, short or with
// ENOSPC, or that take nothing), a flush that fails. Every failure is reported with its reason,
// the earlier file stays byte for byte, and nothing else is left in the folder. Also the removal
// of the temporary files a killed process left, and saves cut short by SIGKILL.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/FlexImage.h"
#include "engine/ImageWriter.h"
#include "testsupport/Files.h"
#include "testsupport/Pictures.h"
#include "testsupport/ScratchFolder.h"

namespace {

using testsupport::listFolder;
using testsupport::readFile;

// The stand-in device: takes `budget` bytes in all, then fails as `mode` says.
enum class Failure { NoSpace, TakesNothing, FlushFails };
long long budget = 0;
Failure mode = Failure::NoSpace;

ssize_t deviceWrite(int fd, const void* data, std::size_t size) {
    if (mode == Failure::FlushFails) return ::write(fd, data, size);
    if (budget <= 0) {
        if (mode == Failure::TakesNothing) return 0;
        errno = ENOSPC;
        return -1;
    }
    // The last bytes that fit go in as a short write, as on a real device.
    const std::size_t n = std::min<std::size_t>(size, static_cast<std::size_t>(budget));
    const ssize_t written = ::write(fd, data, n);
    if (written > 0) budget -= written;
    return written;
}

int deviceFsync(int fd) {
    if (mode == Failure::FlushFails) {
        errno = EIO;
        return -1;
    }
    return ::fsync(fd);
}

const FileWriteCalls failingDevice{deviceWrite, deviceFsync};

class SaveFailure : public ::testing::Test {
protected:
    void TearDown() override { setFileWriteCalls(nullptr); }
    testsupport::ScratchFolder scratch{"vv-save-failure"};
    const std::string dir = scratch.path();
};

FlexImage<unsigned char>* pattern(int w, int h, int c) {
    // Noise, which neither format compresses much: the files are far larger than the room given.
    auto* image = new FlexImage<unsigned char>;
    testsupport::fillNoise(*image, w, h, c, 12345);
    return image;
}

}  // namespace

TEST_F(SaveFailure, AFailingDeviceFailsTheSaveWithItsReasonAndKeepsTheEarlierFile) {
    std::unique_ptr<FlexImage<unsigned char>> picture(pattern(197, 161, 4));
    const std::string bytes(5000, 'x');
    struct Save {
        const char* name;
        std::function<bool(const std::string&, std::string*)> run;
    };
    const std::vector<Save> saves = {
        {"png", [&](const std::string& p, std::string* e) { return savePngFile(*picture, p.c_str(), e); }},
        {"jpeg", [&](const std::string& p, std::string* e) { return saveJpegFile(*picture, p.c_str(), 90, e); }},
        {"bytes",
         [&](const std::string& p, std::string* e) {
             return saveFileBytes(p.c_str(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), e);
         }},
    };
    struct Case {
        Failure failure;
        long long room;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {Failure::NoSpace, 0, "No space left on device"},    {Failure::NoSpace, 1, "No space left on device"},
        {Failure::NoSpace, 700, "No space left on device"},  {Failure::NoSpace, 4999, "No space left on device"},
        {Failure::TakesNothing, 300, "No space left on device"}, {Failure::FlushFails, 0, "Input/output error"},
    };
    for (const Save& save : saves) {
        const std::string path = dir + "/earlier." + save.name;
        std::ofstream(path) << "the earlier file";
        const std::vector<std::string> before = listFolder(dir);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(save.name) + " room " + std::to_string(c.room));
            mode = c.failure;
            budget = c.room;
            setFileWriteCalls(&failingDevice);
            std::string why;
            EXPECT_FALSE(save.run(path, &why));
            setFileWriteCalls(nullptr);
            EXPECT_EQ(why, c.reason);
            EXPECT_TRUE(readFile(path) == "the earlier file");
            EXPECT_EQ(listFolder(dir), before);
        }
        // With room for all of it the save goes through.
        std::string why;
        EXPECT_TRUE(save.run(path, &why)) << why;
        EXPECT_TRUE(readFile(path) != "the earlier file");
        EXPECT_EQ(listFolder(dir), before);
    }
}

TEST_F(SaveFailure, OnlyLeftOversOfDeadProcessesWithTheProgramsOwnNamesAreRemoved) {
    // A process id that is certainly not alive: a child that has been reaped.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const std::string dead = std::to_string(child);
    const std::string alive = std::to_string(getpid());
    struct Case {
        std::string name;
        bool removed;
    };
    const std::vector<Case> cases = {
        {"out.jpg.tmp-" + dead + "-0", true},
        {"out.jpg.tmp-" + dead + "-17", true},
        {"out.jpg.tmp-" + alive + "-0", false},  // a save still being written
        {"other.jpg.tmp-" + dead + "-0", false},  // another output's
        {"out.jpg.tmp-" + dead + "-", false},
        {"out.jpg.tmp-x" + dead + "-0", false},
        {"out.jpg", false},
        {".vavivazir-save-" + dead + "-Xy12Ab", true},  // the photo album's (old and new tails)
        {".vavivazir-save-" + dead + "-3", true},
        {".vavivazir-save-" + alive + "-3", false},
        {"Sunset.pvf.tmp-" + dead + "-2", true},  // the style folder's
        {".pvf.tmp-" + dead + "-2", false},
        {"Sunset.pvf", false},
        {"Sunset.pvf.part-" + dead + "-2", false},
    };
    for (const Case& c : cases) std::ofstream(dir + "/" + c.name) << "x";
    // A folder with such a name is never removed.
    ASSERT_EQ(mkdir((dir + "/out.jpg.tmp-" + dead + "-9").c_str(), 0755), 0);

    EXPECT_EQ(removeStaleTemporaryFiles(dir, "out.jpg", ".tmp-"), 2);
    EXPECT_EQ(removeStaleTemporaryFiles(dir + "/", "", ".vavivazir-save-"), 2);
    EXPECT_EQ(removeStaleTemporaryFiles(dir, "*", ".pvf.tmp-"), 1);
    for (const Case& c : cases)
        EXPECT_EQ(std::filesystem::exists(dir + "/" + c.name), !c.removed) << c.name;
    EXPECT_TRUE(std::filesystem::is_directory(dir + "/out.jpg.tmp-" + dead + "-9"));
    EXPECT_EQ(removeStaleTemporaryFiles(dir + "/missing", "*", ".pvf.tmp-"), 0);
}

TEST_F(SaveFailure, ASaveKilledAtAnyMomentLeavesTheEarlierFileOrTheNewOne) {
    std::unique_ptr<FlexImage<unsigned char>> picture(pattern(1200, 900, 3));
    const std::string path = dir + "/picture.jpg";
    ASSERT_TRUE(saveJpegFile(*picture, (dir + "/probe").c_str(), 92));
    const std::string fresh = readFile(dir + "/probe");
    std::filesystem::remove(dir + "/probe");
    int replaced = 0;
    for (int k = 0; k < 24; k++) {
        std::ofstream(path) << "the earlier file";
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child saves again and again until it is killed.
            for (;;) saveJpegFile(*picture, path.c_str(), 92);
        }
        if (k < 23) {
            usleep(static_cast<useconds_t>(500 + k * 1300));
        } else {
            // The last kill waits for a save to have gone through (however slow the machine), so
            // that both outcomes are seen.
            for (int i = 0; i < 20000 && readFile(path) != fresh; i++) usleep(1000);
        }
        kill(child, SIGKILL);
        ASSERT_EQ(waitpid(child, nullptr, 0), child);
        const std::string now = readFile(path);
        ASSERT_TRUE(now == "the earlier file" || now == fresh) << "kill " << k << ": " << now.size() << " bytes";
        replaced += now == fresh;
        // What the killed process was writing is removed by the next run.
        removeStaleTemporaryFiles(dir, "picture.jpg", ".tmp-");
        EXPECT_EQ(listFolder(dir), std::vector<std::string>{"picture.jpg"});
    }
    EXPECT_GT(replaced, 0);
}
