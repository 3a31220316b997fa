#include "platform/PhotoFileIntake.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <new>
#include <thread>
#include <deque>

#include "engine/MultiImageLoaderSaver.h"
#include "services/SystemFunctionsHelper.h"
#include "base/ThreadObject.h"

namespace {

struct IntakeRequest {
    WorldManager* wm;
    std::string path;
};

std::mutex intakeMutex;
std::deque<IntakeRequest> requests;  // waiting for the worker
std::deque<std::string> failures;    // names of files that could not be opened, for the alert
int running = 0;                     // requests taken or waiting
bool workerStarted = false;          // the one intake worker runs (under intakeMutex)

void showFailureAlert() {
    std::string name;
    {
        std::lock_guard<std::mutex> hold(intakeMutex);
        if (failures.empty()) return;
        name = failures.front();
        failures.pop_front();
    }
    std::fprintf(stderr, "vavivazir: cannot open the photo %s\n", name.c_str());
    systemFunctions().showAlert("Cannot Open Photo",
                                "The photo could not be opened. It may be damaged, too large, or "
                                "not a JPEG, PNG, TIFF or WebP picture.");
}

// Photos handed to the main thread and not yet taken by the world manager, and whether the shell
// is closing (waitForPhotoIntakes): then nothing more is decoded or waited for.
int awaitingDelivery = 0;
bool closing = false;
// Never destroyed: a worker may still wait on it while the program exits.
std::condition_variable& deliveryTaken = *new std::condition_variable;

// Queued on the main thread right after a photo's delivery: the world manager has taken it (and
// let its previous photo go) once this runs.
void markDelivered() {
    std::lock_guard<std::mutex> hold(intakeMutex);
    awaitingDelivery--;
    deliveryTaken.notify_all();
}

// The one intake worker: decodes the photos one at a time and hands each to the main thread, and
// decodes the next only once the world manager has taken it. Photos handed over together (a file
// manager's "open with" on many files) thus never sit in memory all at once: the photo shown, the
// one delivered and the one being decoded at most.
void intakeWorker() {
    for (;;) {
        IntakeRequest request;
        {
            std::lock_guard<std::mutex> hold(intakeMutex);
            if (closing) {
                running -= static_cast<int>(requests.size());
                requests.clear();
            }
            if (requests.empty()) {
                workerStarted = false;
                return;
            }
            request = requests.front();
            requests.pop_front();
        }
        showActivityIndicator();
        std::string why;
        FlexImage<unsigned char>* photo = nullptr;
        try {
            photo = decodePhotoFile(request.path, &why);
        } catch (const std::bad_alloc&) {
            photo = nullptr;
        }
        if (photo != nullptr) {
            {
                std::lock_guard<std::mutex> hold(intakeMutex);
                awaitingDelivery++;
            }
            systemFunctions().deliverPickedImage(request.wm, photo);
            runThreadObjectOnMainThread(new ThreadObject(markDelivered, nullptr, nullptr, -1));
        } else {
            {
                std::lock_guard<std::mutex> hold(intakeMutex);
                failures.push_back(request.path);
            }
            runThreadObjectOnMainThread(new ThreadObject(showFailureAlert, nullptr, nullptr, -1));
        }
        hideActivityIndicator();
        std::unique_lock<std::mutex> hold(intakeMutex);
        deliveryTaken.wait(hold, [] { return awaitingDelivery <= 0 || closing; });
        running--;
    }
}

}  // namespace

FlexImage<unsigned char>* decodePhotoFile(const std::string& path, std::string* why) {
    // The program's loader once the application installed it; the same kind of loader before.
    static MultiImageLoaderSaver fallback;  // stateless; safe on several threads at once
    ImageLoaderSaver* loader = globalImageLoader != nullptr ? globalImageLoader : &fallback;
    FlexImage<unsigned char>* photo = new FlexImage<unsigned char>;
    if (!loader->load(GrowString(path.c_str()), *photo) || photo->data == nullptr || photo->width < 1 ||
        photo->height < 1) {
        if (why) *why = "not a readable photo";
        delete photo;
        return nullptr;
    }
    if (photo->channels != 3) {
        // The application works on RGB photos: a fourth channel is dropped.
        FlexImage<unsigned char>* rgb = new FlexImage<unsigned char>(photo->width, photo->height, 3);
        if (rgb->data == nullptr) {
            delete rgb;
            delete photo;
            if (why) *why = "out of memory";
            return nullptr;
        }
        size_t n = static_cast<size_t>(photo->width) * photo->height;
        int c = photo->channels;
        for (size_t i = 0; i < n; i++)
            for (int k = 0; k < 3; k++) rgb->data[i * 3 + k] = photo->data[i * c + (k < c ? k : c - 1)];
        rgb->metadata = photo->metadata;
        photo->metadata = nullptr;
        delete photo;
        photo = rgb;
    }
    photo->pixelScale = 1.0f;
    return photo;
}

void openPhotoFile(WorldManager* wm, const std::string& path) {
    {
        std::lock_guard<std::mutex> hold(intakeMutex);
        requests.push_back({wm, path});
        running++;
        if (workerStarted) return;  // the running worker takes it
        workerStarted = true;
    }
    startThreadObject(new ThreadObject(intakeWorker, nullptr, nullptr, 0.5f));
}

int photoIntakesRunning() {
    std::lock_guard<std::mutex> hold(intakeMutex);
    return running;
}

bool waitForPhotoIntakes(double seconds) {
    {
        std::lock_guard<std::mutex> hold(intakeMutex);
        closing = true;
        deliveryTaken.notify_all();
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    bool idle = true;
    while (photoIntakesRunning() > 0) {
        if (std::chrono::steady_clock::now() >= until) {
            idle = false;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::lock_guard<std::mutex> hold(intakeMutex);
    closing = false;
    return idle;
}
