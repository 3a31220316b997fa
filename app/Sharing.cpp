// Sharing and following (see Sharing.h).
#include "app/Sharing.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/PVWorldManager.h"
#include "engine/ImageWriter.h"
#include "services/PlatformFiles.h"
#include "services/SystemFunctionsHelper.h"
#include "services/UserDefaults.h"
#include "base/ThreadObject.h"

// The spaces at both ends separate the tag from the words before and after it in the Instagram
// message.
const char* const kShareCaption = " #zerudarud2 ";
const char* const kInstagramFileName = "Image.igo";
const char* const kOtherShareFileName = "Vavivazir Photo.png";

namespace {

const FollowTarget kFollowTargets[] = {
    {"Facebook", "FollowFacebookAddress", ""},  // the page id is the maker's: a setting
    {"Instagram", "FollowInstagramAddress", "https://www.instagram.com/vavivazir/"},
    {"Twitter", "FollowTwitterAddress", "https://twitter.com/vavivazir"},
};

// The values are the menu indexes passed to shareChoice; 0 is left free for no choice.
enum ShareTarget { kShareFacebook = 1, kShareTwitter = 2, kShareInstagram = 3, kShareOther = 4 };

void alert(const char* title, const GrowString& message) {
    systemFunctions().showAlert(GrowString(title), message);
}

GrowString folderWithSlash(const char* path) {
    GrowString folder(path);
    // The length test comes first, so an empty path never reads the character before its start; it
    // becomes "/".
    if (folder.length() == 0 || folder.c_str()[folder.length() - 1] != '/') folder.appendChar('/');
    return folder;
}

// The picture as 4 channels (alpha 255); a picture with 3 (or an unset count) gets a new buffer.
void ensureFourChannels(FlexImage<unsigned char>& image) {
    if (image.channels == 4) return;
    std::printf("wrong component count");
    FlexImage<unsigned char> wide(image.width, image.height, 4);
    copyImage(wide, image, false);
    // Samples the image does not own belong to someone else and are left alone.
    if (image.ownsData) delete[] image.data;
    image.data = wide.data;
    image.ownsData = true;
    image.channels = 4;
    // The buffer now belongs to image. Without this, wide would free it on leaving the function.
    wide.data = nullptr;
}

// Writes the picture as a PNG file; false when it could not be written.
bool writeShareFile(const FlexImage<unsigned char>& image, const GrowString& path) {
    // The folder has to exist before the file can be created, so a failure here ends the attempt.
    if (!createDirectoryForPath(path)) return false;
    return savePngFile(image, path.c_str());
}

}  // namespace

// Centres the picture on a white square with its longer side. An 800 x 600 picture gets side 800,
// offsetX 0 and offsetY 100, so 100 white rows lie above and below it. The image is changed only
// after the new buffer has been allocated.
void padToSquare(FlexImage<unsigned char>& image) {
    if (image.data == nullptr || image.width == image.height) return;
    const int side = image.width > image.height ? image.width : image.height;
    const int channels = image.channels ? image.channels : 3;
    unsigned char* square = allocateImageSamples<unsigned char>(side, side, channels);
    if (square == nullptr) return;  // too large to pad: shared as it is
    // Computed in size_t, so the byte counts of a large picture do not overflow int.
    const std::size_t rowBytes = static_cast<std::size_t>(side) * channels;
    // Every byte is 255, which makes the margins white and, with 4 channels, also opaque.
    std::memset(square, 255, rowBytes * side);
    // An odd difference is rounded down, so the extra column or row falls on the right or at the
    // bottom.
    const int offsetX = (side - image.width) / 2;
    const int offsetY = (side - image.height) / 2;
    const std::size_t sourceRow = static_cast<std::size_t>(image.width) * channels;
    for (int y = 0; y < image.height; y++)
        std::memcpy(square + (static_cast<std::size_t>(y + offsetY) * side + offsetX) * channels,
                    image.data + static_cast<std::size_t>(y) * sourceRow, sourceRow);
    // The old samples are freed only after the rows have been copied out of them.
    if (image.ownsData) delete[] image.data;
    image.data = square;
    image.ownsData = true;
    image.channels = channels;
    image.width = side;
    image.height = side;
}

GrowString shareCacheDirectory() {
    // This setting is used as the folder itself, with no vavivazir subfolder added.
    if (const char* env = std::getenv("VV_CACHE"); env && *env) return folderWithSlash(env);
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg && xdg[0] == '/')
        return GrowString::concat(folderWithSlash(xdg), "vavivazir/");
    // The last resort. With HOME unset or empty the result is /tmp/.cache/vavivazir/.
    const char* home = std::getenv("HOME");
    return GrowString::concat(folderWithSlash(home && *home ? home : "/tmp"), ".cache/vavivazir/");
}

const FollowTarget* followTarget(int index) {
    // Menu indexes 1 to 3 map to table entries 0 to 2; anything else gives null, which
    // followChoice ignores.
    if (index < 1 || index > 3) return nullptr;
    return &kFollowTargets[index - 1];
}

GrowString followAddress(const FollowTarget& target) {
    // A stored setting wins over the built-in address whatever it contains; followChoice deals
    // with an empty result.
    if (hasUserDefault(target.defaultsKey)) return userDefaultString(target.defaultsKey);
    return GrowString(target.builtInAddress);
}

void shareChoice(PVWorldManager& world, int index) {
    // Choosing nothing returns before the photo check, so it shows no alert.
    if (index == 0) return;
    if (world.sourcePhoto == nullptr) {
        alert("No Photo Loaded", GrowString("Can't share because no photo is loaded."));
        return;
    }
    // No compose sheet exists here for the social networks.
    if (index == kShareFacebook) {
        alert("Facebook not available",
              GrowString("Posting to Facebook from Vavivazir is not available on this computer. Save the photo, "
                         "or choose \"Email, Print, Etc.\", and post it from there."));
        return;
    }
    if (index == kShareTwitter) {
        alert("Twitter not available",
              GrowString("Posting to Twitter from Vavivazir is not available on this computer. Save the photo, "
                         "or choose \"Email, Print, Etc.\", and post it from there."));
        return;
    }
    // From here on index is either Instagram or the general share, which is why the tests below
    // need only one comparison.
    if (index != kShareInstagram && index != kShareOther) return;

    // Each way out after this line has to start the thread object that hides the indicator, or it
    // would stay on screen.
    showActivityIndicator();
    incrementUserDefault("statTotalShares");
    incrementUserDefault(index == kShareInstagram ? "statInstagramShares" : "statOtherShares");

    FlexImage<unsigned char>* picture = world.renderFinalImage(index == kShareInstagram ? 800 : 1200);
    // Padding follows the render at 800, so a picture of 800 x 600 is shared as 800 x 800. The
    // general share keeps its proportions.
    if (picture != nullptr && index == kShareInstagram) padToSquare(*picture);
    std::printf("share image from here, look at functions like presentAlert");
    if (picture == nullptr || picture->data == nullptr) {
        std::printf("\n shareMe is NULL");
        // The picture may exist without samples and still has to be freed; deleting null does
        // nothing.
        delete picture;
        startThreadObject(new ThreadObject(hideActivityIndicator, nullptr, nullptr, 0.5f));
        return;
    }
    // Pictures from renderFinalImage already have 4 channels, so this normally returns at once. It
    // runs after the padding, which keeps the channel count.
    ensureFourChannels(*picture);

    SystemFunctionsHelper& platform = systemFunctions();
    if (index == kShareInstagram) {
        GrowString documents;
        documentsDirectory(documents);
        GrowString path = GrowString::concat(documents, kInstagramFileName);
        if (writeShareFile(*picture, path)) {
            GrowString message("The square photo is ready for Instagram: it was saved as the PNG picture \"");
            message.append(path.c_str());
            message.append("\". Post it from Instagram, with the caption");
            message.append(kShareCaption);
            message.append("if you like.");
            alert("Photo Ready for Instagram", message);
        } else {
            GrowString message("The photo could not be written to \"");
            message.append(path.c_str());
            message.append("\". Check that the folder can be written and has free space, then try again.");
            alert("Photo Not Shared", message);
        }
    } else {
        // The file name is fixed, so each general share writes to the same path in the cache
        // folder.
        GrowString path = GrowString::concat(shareCacheDirectory(), kOtherShareFileName);
        // Opening is tried only once the file has been written. If no program starts, the file
        // stays and the alert gives its path.
        if (!writeShareFile(*picture, path)) {
            GrowString message("The photo could not be written to \"");
            message.append(path.c_str());
            message.append("\". Check that the folder can be written and has free space, then try again.");
            alert("Photo Not Shared", message);
        } else if (!platform.openExternalURL(path)) {
            GrowString message("No program could be started to open the photo. It was saved as \"");
            message.append(path.c_str());
            message.append("\".");
            alert("Photo Not Shared", message);
        }
    }

    world.closeMenu();
    // The picture is owned here and is no longer needed, since the shared copy is the file on
    // disk.
    delete picture;
    startThreadObject(new ThreadObject(hideActivityIndicator, nullptr, nullptr, 0.5f));
}

void followChoice(PVWorldManager& world, int index) {
    (void)world;
    const FollowTarget* target = followTarget(index);
    if (target == nullptr) return;
    GrowString address = followAddress(*target);
    GrowString title(target->name);
    // Checked before opening, so a missing address gets its own alert instead of the browser one.
    if (address.length() == 0) {
        title.append(" page not set");
        GrowString message("This copy of Vavivazir has no address for its ");
        message.append(target->name);
        message.append(" page set up, so the page cannot be opened. How to set it up is described in the "
                       "README, under \"Web pages and links\".");
        alert(title.c_str(), message);
        return;
    }
    // Success is silent; the alert below is only for a page that could not be opened.
    if (systemFunctions().openExternalURL(address)) return;
    title.append(" page not opened");
    GrowString message("The page \"");
    message.append(address.c_str());
    message.append("\" could not be opened. A web browser is needed to use this feature.");
    alert(title.c_str(), message);
}
