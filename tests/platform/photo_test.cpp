// Photo intake and the photo-library save, on the camera photo of the Debian test images.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <exiv2/exiv2.hpp>
#include <memory>
#include <csignal>
#include <set>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testsupport/Compare.h"
#include "testsupport/ShellTest.h"
#include "engine/ImageWriter.h"
#include "engine/MultiImageLoaderSaver.h"
#include "engine/PhotoMetadata.h"
#include "platform/DesktopSystemFunctions.h"
#include "platform/PhotoFileIntake.h"
#include "platform/PhotoLibrary.h"
#include "base/ThreadObject.h"

using namespace shelltest;

namespace {

struct SavedFile {
    Exiv2::ExifData exif;
    Exiv2::IptcData iptc;
    Exiv2::XmpData xmp;
    bool hasThumbnail = false;
    std::vector<unsigned char> icc;
};

SavedFile readBack(const std::string& path) {
    SavedFile f;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    auto image = Exiv2::ImageFactory::open(path);
#pragma GCC diagnostic pop
    image->readMetadata();
    f.exif = image->exifData();
    f.iptc = image->iptcData();
    f.xmp = image->xmpData();
    Exiv2::ExifThumbC thumb(f.exif);
    f.hasThumbnail = thumb.copy().size_ > 0;
    if (image->iccProfileDefined())
        f.icc.assign(image->iccProfile()->pData_, image->iccProfile()->pData_ + image->iccProfile()->size_);
    return f;
}

std::string exifText(const Exiv2::ExifData& exif, const char* key) {
    auto it = exif.findKey(Exiv2::ExifKey(key));
    return it == exif.end() ? std::string("<none>") : it->toString();
}

bool hasKey(const Exiv2::ExifData& exif, const char* key) {
    return exif.findKey(Exiv2::ExifKey(key)) != exif.end();
}

// Runs queued main-thread work and the backend until the workers are done.
void pump(DesktopSystemFunctions& backend) {
    for (int i = 0; i < 400; i++) {
        backend.poll();
        drainMainThreadQueue();
        if (photoIntakesRunning() == 0 && pendingMainThreadTasks() == 0 && runningThreadObjects() == 0) break;
        usleep(5000);
    }
    backend.poll();
    drainMainThreadQueue();
}

}  // namespace

TEST(PhotoLibrary, SavedPhotoIsUprightWithItsMetadataButNoOrientationOrThumbnail) {
    std::unique_ptr<FlexImage<unsigned char>> photo(decodePhotoFile(rotatedTestPhoto()));
    ASSERT_TRUE(photo);
    // Orientation 6: stored 640 x 428, upright 428 x 640, three channels, metadata attached.
    EXPECT_EQ(photo->width, 428);
    EXPECT_EQ(photo->height, 640);
    EXPECT_EQ(photo->channels, 3);
    ASSERT_NE(photo->metadata, nullptr);
    // Upright as the test images' own turned reference shows it.
    std::unique_ptr<FlexImage<unsigned char>> reference(
        decodePhotoFile("/usr/libexec/installed-tests/gdk-pixbuf/bug725582-testrotate.png"));
    ASSERT_TRUE(reference);
    ASSERT_EQ(reference->width, 428);
    EXPECT_LT(meanDifference(*photo, *reference), 3.0);
    // The source itself has an orientation entry and an embedded thumbnail.
    SavedFile source = readBack(rotatedTestPhoto());
    ASSERT_EQ(exifText(source.exif, "Exif.Image.Orientation"), "6");
    ASSERT_TRUE(source.hasThumbnail);

    // A 4-channel picture (as the application saves) at another size.
    FlexImage<unsigned char> picture(300, 449, 4);
    for (int y = 0; y < picture.height; y++)
        for (int x = 0; x < picture.width; x++) {
            unsigned char* p = picture.data + (y * picture.width + x) * 4;
            p[0] = static_cast<unsigned char>(x * 255 / 299);
            p[1] = static_cast<unsigned char>(y * 255 / 448);
            p[2] = 128;
            p[3] = 0;  // ignored
        }
    ScratchFolder album;
    std::string error;
    std::string path = savePhotoToFolder(picture, photo->metadata, album.path(), &error);
    ASSERT_FALSE(path.empty()) << error;
    EXPECT_EQ(listFolder(album.path(), DotFiles::Skip).size(), 1u);  // no temporary file left behind
    mode_t mask = umask(022);
    umask(mask);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);  // like any new file, not private to the program

    SavedFile saved = readBack(path);
    EXPECT_FALSE(hasKey(saved.exif, "Exif.Image.Orientation"));
    EXPECT_FALSE(saved.hasThumbnail);
    EXPECT_EQ(exifText(saved.exif, "Exif.Image.Make"), "Panasonic");
    EXPECT_EQ(exifText(saved.exif, "Exif.Image.Model"), "DMC-GF1");
    EXPECT_EQ(exifText(saved.exif, "Exif.Photo.DateTimeOriginal"), "2013:06:23 16:49:15");
    EXPECT_EQ(exifText(saved.exif, "Exif.Photo.PixelXDimension"), "300");
    EXPECT_EQ(exifText(saved.exif, "Exif.Photo.PixelYDimension"), "449");
    EXPECT_TRUE(saved.iptc.findKey(Exiv2::IptcKey("Iptc.Application2.ImageOrientation")) == saved.iptc.end());
    EXPECT_TRUE(saved.xmp.findKey(Exiv2::XmpKey("Xmp.tiff.Orientation")) == saved.xmp.end());

    // The pixels read back as written (JPEG loss only), not turned.
    std::unique_ptr<FlexImage<unsigned char>> back(decodePhotoFile(path));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 300);
    EXPECT_EQ(back->height, 449);
    EXPECT_LT(meanDifference(picture, *back), 3.0);

    // The kept metadata is unchanged, so a second save finds the same entries: two files now.
    std::string second = savePhotoToFolder(picture, photo->metadata, album.path(), &error);
    ASSERT_FALSE(second.empty()) << error;
    EXPECT_NE(second, path);
    EXPECT_EQ(listFolder(album.path(), DotFiles::Skip).size(), 2u);
    EXPECT_EQ(exifText(readBack(second).exif, "Exif.Image.Make"), "Panasonic");
}

TEST(PhotoLibrary, SavedPhotoKeepsTheIccProfile) {
    std::unique_ptr<FlexImage<unsigned char>> photo(decodePhotoFile(iccTestPhoto()));
    ASSERT_TRUE(photo);
    auto* md = dynamic_cast<MultiImageLoaderSaverMetadata*>(photo->metadata);
    ASSERT_NE(md, nullptr);
    ASSERT_FALSE(md->iccProfile.empty());
    ScratchFolder album;
    std::string error;
    std::string path = savePhotoToFolder(*photo, photo->metadata, album.path(), &error);
    ASSERT_FALSE(path.empty()) << error;
    EXPECT_EQ(readBack(path).icc, md->iccProfile);
}

TEST(PhotoLibrary, FailedSavesReportAndLeaveNothing) {
    ScratchFolder root;
    FlexImage<unsigned char> picture(16, 16, 3);
    std::memset(picture.data, 90, 16 * 16 * 3);
    // The folder cannot exist (a file is in the way): even root cannot save there.
    writeFile(root / "file", "x");
    std::string error;
    EXPECT_EQ(savePhotoToFolder(picture, nullptr, root / "file/album", &error), "");
    EXPECT_FALSE(error.empty());
    // No picture at all.
    FlexImage<unsigned char> empty;
    EXPECT_EQ(savePhotoToFolder(empty, nullptr, root / "album", &error), "");
    // Without metadata the save still works.
    std::string path = savePhotoToFolder(picture, nullptr, root / "album", &error);
    EXPECT_FALSE(path.empty()) << error;
    EXPECT_EQ(listFolder(root / "album", DotFiles::Skip).size(), 1u);
}

namespace {

// A device that takes `deviceRoom` bytes and then reports a full disk.
long long deviceRoom = 0;
ssize_t fullDeviceWrite(int fd, const void* data, size_t size) {
    if (deviceRoom <= 0) {
        errno = ENOSPC;
        return -1;
    }
    const ssize_t n = ::write(fd, data, std::min<size_t>(size, static_cast<size_t>(deviceRoom)));
    if (n > 0) deviceRoom -= n;
    return n;
}
const FileWriteCalls fullDevice{fullDeviceWrite, nullptr};

// The camera photo with 60 KB of XMP added, as the hostile run's photos had.
std::unique_ptr<FlexImage<unsigned char>> photoWithLargeMetadata() {
    std::unique_ptr<FlexImage<unsigned char>> photo(decodePhotoFile(rotatedTestPhoto()));
    if (!photo) return photo;
    auto* md = dynamic_cast<MultiImageLoaderSaverMetadata*>(photo->metadata);
    if (md != nullptr) md->xmp["Xmp.dc.description"] = std::string(60000, 'd');
    return photo;
}

// Every name in the folder, hidden ones included.
std::vector<std::string> allEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
    return names;
}

// The album holds nothing but complete pictures: each decodes whole (those not in `checked` yet).
void expectOnlyCompletePictures(const std::string& album, std::set<std::string>* checked = nullptr) {
    for (const std::string& name : allEntries(album)) {
        if (checked != nullptr && !checked->insert(name).second) continue;
        SCOPED_TRACE(name);
        EXPECT_EQ(name.rfind("Vavivazir ", 0), 0u);
        DecodedBitmap bitmap;
        EXPECT_TRUE(decodeImageFile((album + "/" + name).c_str(), bitmap));
    }
}

}  // namespace

// The disk fills up anywhere in the save, the metadata's part included: the save reports it, and
// the album holds nothing new, neither a broken picture nor a temporary file.
TEST(PhotoLibrary, ASaveOntoAFullDiskFailsAndLeavesNothing) {
    std::unique_ptr<FlexImage<unsigned char>> photo = photoWithLargeMetadata();
    ASSERT_TRUE(photo);
    ScratchFolder album;
    std::string error;
    const std::string probe = savePhotoToFolder(*photo, photo->metadata, album.path(), &error);
    ASSERT_FALSE(probe.empty()) << error;
    const long long size = static_cast<long long>(readFile(probe).size());
    ASSERT_GT(size, 60000);
    unlink(probe.c_str());
    for (long long room : {0LL, 1000LL, size / 2, size - 60000, size - 1}) {
        SCOPED_TRACE("room " + std::to_string(room) + " of " + std::to_string(size));
        deviceRoom = room;
        setFileWriteCalls(&fullDevice);
        EXPECT_EQ(savePhotoToFolder(*photo, photo->metadata, album.path(), &error), "");
        setFileWriteCalls(nullptr);
        EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
        EXPECT_TRUE(allEntries(album.path()).empty());
    }
    deviceRoom = size;
    setFileWriteCalls(&fullDevice);
    EXPECT_NE(savePhotoToFolder(*photo, photo->metadata, album.path(), &error), "") << error;
    setFileWriteCalls(nullptr);
    expectOnlyCompletePictures(album.path());
}

// Saves killed at moments spread over their run: the album holds complete pictures and at most
// the temporary file of the killed save, which the next start removes.
TEST(PhotoLibrary, AKilledSaveLeavesOnlyCompletePicturesAndItsLeftOverGoesAtTheNextStart) {
    std::unique_ptr<FlexImage<unsigned char>> photo = photoWithLargeMetadata();
    ASSERT_TRUE(photo);
    FlexImage<unsigned char> picture(1600, 1200, 4);
    for (size_t k = 0; k < picture.sampleCount(); k++) picture.data[k] = static_cast<unsigned char>(k * 2654435761u >> 24);
    ScratchFolder album;
    std::set<std::string> checked;
    int leftOvers = 0;
    for (int k = 0; k < 20; k++) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;) savePhotoToFolder(picture, photo->metadata, album.path(), nullptr);
        }
        if (k < 19) {
            usleep(static_cast<useconds_t>(20000 + k * 4000));
        } else {
            // The last kill waits for a picture to have been saved, however slow the machine.
            for (int i = 0; i < 20000 && listFolder(album.path(), DotFiles::Skip).empty(); i++) usleep(1000);
        }
        kill(child, SIGKILL);
        ASSERT_EQ(waitpid(child, nullptr, 0), child);
        for (const std::string& name : allEntries(album.path()))
            if (name.rfind(".vavivazir-save-", 0) == 0) leftOvers++;
        removeStalePhotoSaves(album.path());
        expectOnlyCompletePictures(album.path(), &checked);
    }
    std::printf("%d left-over temporary files removed after 20 kills\n", leftOvers);
    EXPECT_FALSE(listFolder(album.path(), DotFiles::Skip).empty());
}

TEST(PhotoLibrary, PicturesFolderFromUserDirs) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/u/Bilder"},
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"/data/pics/\"\n", "/data/pics"},
        {"XDG_PICTURES_DIR=\"$HOME/\"\n", ""},  // disabled: the home folder itself
        {"XDG_PICTURES_DIR=relative\n", ""},
        {"XDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\"\"\n", "/home/u/My \"Pics\""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(picturesDirFromUserDirs(c.text, "/home/u"), c.expected) << c.text;

    ScratchFolder home;
    setenv("HOME", home.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "cfg").c_str(), 1);
    unsetenv("VV_PICTURES");
    setPhotoAlbumDirectory("");
    EXPECT_EQ(photoAlbumDirectory(), home / "Pictures/Vavivazir/");
    mkdir((home / "cfg").c_str(), 0700);
    writeFile(home / "cfg/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n");
    EXPECT_EQ(photoAlbumDirectory(), home / "Fotos/Vavivazir/");
    setPhotoAlbumDirectory("/tmp/album");
    EXPECT_EQ(photoAlbumDirectory(), "/tmp/album/");
    setPhotoAlbumDirectory("");
}

TEST(PhotoIntake, UndecodableOrOversizedFilesRaiseAnAlertAndDeliverNothing) {
    ScratchFolder files;
    writeFile(files / "notes.jpg", "this is not a picture");
    writeFile(files / "cut.jpg", readFile(rotatedTestPhoto()).substr(0, 200));
    // A PNG whose header claims 60000 x 60000 pixels (3.6 gigapixels).
    auto be32 = [](unsigned v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    std::string ihdr = "IHDR" + be32(60000) + be32(60000) + std::string("\x08\x02\x00\x00\x00", 5);
    unsigned crc = 0xFFFFFFFFu;
    for (unsigned char c : ihdr) {
        crc ^= c;
        for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    writeFile(files / "huge.png", std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + ihdr + be32(~crc));

    DesktopSystemFunctions backend(DialogMode::Scripted);
    backend.setLogFile((files / "log.txt").c_str());
    setSystemFunctions(&backend);
    for (const char* name : {"notes.jpg", "cut.jpg", "huge.png", "missing.jpg"}) {
        int shownBefore = backend.presentedDialogs;
        openPhotoFile(nullptr, files / name);
        pump(backend);
        EXPECT_EQ(backend.presentedDialogs, shownBefore + 1) << name;
    }
    std::string log = readFile(files / "log.txt");
    EXPECT_NE(log.find("dialog\talert\t\tCannot Open Photo"), std::string::npos) << log;
    // The indicator spun during each decode and stopped.
    EXPECT_NE(log.find("indicator\t1"), std::string::npos);
    EXPECT_EQ(activityIndicatorCount(), 0);

    // A good photo raises nothing.
    int shownBefore = backend.presentedDialogs;
    openPhotoFile(nullptr, rotatedTestPhoto());
    pump(backend);
    EXPECT_EQ(backend.presentedDialogs, shownBefore);
    setSystemFunctions(nullptr);
}
