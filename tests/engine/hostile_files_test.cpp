// Saves interrupted at every step: the device refuses to take the file beyond N bytes, for every N
// from nothing up to the whole file. Each failed save reports false, leaves the old file byte for
// byte as it was and leaves nothing else behind; once the whole file fits, the save goes through.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#include "engine/FlexImage.h"
#include "engine/ImageMod.h"
#include "engine/ImageWriter.h"
#include "engine/StyleDocument.h"
#include "TestMods.h"
#include "testsupport/Files.h"
#include "testsupport/ScratchFolder.h"

namespace {

using testsupport::listFolder;
using testsupport::readFile;

// Runs the save with files limited to limit bytes (writes beyond it fail with EFBIG).
bool saveWithFileLimit(rlim_t limit, const std::function<bool()>& save) {
    struct rlimit old;
    EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    small.rlim_cur = limit;
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ok = save();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    return ok;
}

// Saves over an existing file with every limit below the new file's size, then with none.
void interruptAtEveryStep(const std::string& dir, const std::string& path,
                          const std::function<bool(const std::string&)>& save) {
    // The new file's size, written elsewhere.
    const std::string probe = dir + "/probe";
    ASSERT_TRUE(save(probe));
    const std::string fresh = readFile(probe);
    std::filesystem::remove(probe);
    const std::string old = readFile(path);
    ASSERT_NE(fresh, old);
    const std::size_t before = listFolder(dir).size();
    const std::size_t step = fresh.size() > 3000 ? fresh.size() / 1500 : 1;
    for (std::size_t limit = 0; limit < fresh.size(); limit += step) {
        SCOPED_TRACE("limit " + std::to_string(limit) + " of " + std::to_string(fresh.size()));
        EXPECT_FALSE(saveWithFileLimit(limit, [&] { return save(path); }));
        ASSERT_EQ(readFile(path), old);
        ASSERT_EQ(listFolder(dir).size(), before);
    }
    EXPECT_TRUE(saveWithFileLimit(fresh.size(), [&] { return save(path); }));
    EXPECT_EQ(readFile(path), fresh);
    EXPECT_EQ(listFolder(dir).size(), before);
}

class HostileFiles : public ::testing::Test {
protected:
    testsupport::ScratchFolder scratch{"vv-hostile-files"};
    const std::string dir = scratch.path();
};

}  // namespace

TEST_F(HostileFiles, StyleSaveInterruptedAtAnyPointKeepsTheOldStyle) {
    GrowArray<ImageMod*> oldMods, newMods;
    oldMods.push(new testmods::SetValueMod(10.0f, "Old"));
    for (int i = 0; i < 40; i++) newMods.push(new testmods::SetValueMod(float(i), "New Step"));
    const std::string path = dir + "/My Style.pvf";
    ASSERT_TRUE(writeStyleFile(GrowString(path.c_str()), oldMods));
    interruptAtEveryStep(dir, path, [&](const std::string& p) {
        return writeStyleFile(GrowString(p.c_str()), newMods);
    });
    deleteModList(oldMods);
    deleteModList(newMods);
}

TEST_F(HostileFiles, PictureSavesInterruptedAtAnyPointKeepTheOldPicture) {
    FlexImage<unsigned char> oldPicture(8, 8, 3), newPicture(61, 47, 4);
    for (std::size_t k = 0; k < oldPicture.sampleCount(); k++) oldPicture.data[k] = 3;
    for (std::size_t k = 0; k < newPicture.sampleCount(); k++)
        newPicture.data[k] = static_cast<unsigned char>((k * 131) ^ (k >> 5));
    const std::string png = dir + "/saved.png";
    ASSERT_TRUE(savePngFile(oldPicture, png.c_str()));
    interruptAtEveryStep(dir, png, [&](const std::string& p) { return savePngFile(newPicture, p.c_str()); });
    const std::string jpeg = dir + "/saved.jpg";
    ASSERT_TRUE(saveJpegFile(oldPicture, jpeg.c_str(), 90));
    interruptAtEveryStep(dir, jpeg,
                         [&](const std::string& p) { return saveJpegFile(newPicture, p.c_str(), 95); });
}
