// The real program, started as a user would, without a display (SDL's offscreen driver) or on a
// virtual X server: photo intake from the command line, the screenshot hook, the scripted dialog
// backend, the single-instance hand-over, and clean exits while work runs.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "testsupport/ShellTest.h"
#include "platform/ChildProcess.h"
#include "engine/Resample.h"
#include "platform/PhotoFileIntake.h"

using namespace shelltest;

namespace {

// A run of the program in its own folders (home, documents, config, pictures, runtime).
struct ProgramRun {
    ScratchFolder root;
    std::map<std::string, std::string> env;
    ProgramRun() {
        for (const char* f : {"home", "docs", "config", "pictures", "runtime"})
            mkdir((root / f).c_str(), 0700);
        env = {{"SDL_VIDEODRIVER", "offscreen"}, {"HOME", root / "home"}, {"XDG_RUNTIME_DIR", root / "runtime"},
               {"XDG_CONFIG_HOME", root / "home/.config"}, {"XDG_DATA_HOME", root / "home/.local/share"},
               {"VV_DIALOGS", ""}, {"VV_DIALOG_SCRIPT", ""}, {"VV_DIALOG_LOG", ""}, {"VV_RESOURCES", ""},
               {"VV_DOCUMENTS", ""}, {"VV_CONFIG", ""}, {"VV_PICTURES", ""}, {"DISPLAY", ""}};
    }
    std::vector<std::string> command(std::vector<std::string> extra) const {
        std::vector<std::string> argv{programPath(), "--documents", root / "docs", "--config", root / "config",
                                      "--pictures", root / "pictures", "--resources", builtResources(),
                                      "--size", "640x960", "--dialog-log", root / "log.txt", "--no-throttle"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return argv;
    }
    RunResult run(std::vector<std::string> extra, double seconds = 120) {
        return runCommand(command(extra), env, seconds);
    }
    std::string log() const { return readFile(root / "log.txt"); }
};

// A loopback HTTP server that accepts connections and never answers (a download that hangs).
class StalledServer {
public:
    StalledServer() {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        listen(fd, 4);
        thread = std::thread([this] {
            while (!stop) {
                timeval tv{0, 50000};
                fd_set set;
                FD_ZERO(&set);
                FD_SET(fd, &set);
                if (select(fd + 1, &set, nullptr, nullptr, &tv) > 0) {
                    int c = accept(fd, nullptr, nullptr);
                    if (c >= 0) {
                        accepted++;
                        clients.push_back(c);
                    }
                }
            }
        });
    }
    ~StalledServer() {
        stop = true;
        thread.join();
        for (int c : clients) close(c);
        close(fd);
    }
    int port = 0;
    std::atomic<int> accepted{0};

private:
    int fd = -1;
    std::atomic<bool> stop{false};
    std::thread thread;
    std::vector<int> clients;
};

}  // namespace

TEST(ProgramEndToEnd, StartsOnACameraPhotoAndWritesTheScreenshot) {
    ProgramRun run;
    RunResult r = run.run({"--dialogs", "script", "--frames", "90", "--screenshot", run.root / "shot.png",
                           rotatedTestPhoto()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::string log = run.log();
    // First start: the welcome alert, dismissed by the script; the photo was decoded with the
    // indicator spinning, and no alert followed.
    EXPECT_NE(log.find("dialog\talert\t\tWelcome to Vavivazir 2!"), std::string::npos) << log;
    EXPECT_NE(log.find("indicator\t1"), std::string::npos) << log;
    EXPECT_NE(log.find("indicator\t0"), std::string::npos) << log;
    EXPECT_EQ(log.find("Cannot Open Photo"), std::string::npos) << log;
    // The default styles are installed into the documents folder.
    EXPECT_FALSE(listFolder(run.root / "docs/User Styles", DotFiles::Skip).empty());

    std::unique_ptr<FlexImage<unsigned char>> shot(decodePhotoFile(run.root / "shot.png"));
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width, 640);
    EXPECT_EQ(shot->height, 960);
    // The main page shows the photo in its middle: a started program without a photo shows
    // something else there, and the photo's area is a picture, not a flat fill.
    ProgramRun empty;
    ASSERT_EQ(empty.run({"--dialogs", "script", "--frames", "90", "--screenshot", empty.root / "shot.png"}).exitCode, 0);
    std::unique_ptr<FlexImage<unsigned char>> without(decodePhotoFile(empty.root / "shot.png"));
    ASSERT_TRUE(without);
    ASSERT_EQ(without->width, 640);
    double differs = 0, mean = 0, spread = 0;
    int count = 0;
    for (int y = 200; y < 760; y += 8)
        for (int x = 120; x < 520; x += 8) {
            const unsigned char* a = shot->data + (y * 640 + x) * 3;
            const unsigned char* b = without->data + (y * 640 + x) * 3;
            differs += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
            mean += a[1];
            spread += a[1] * double(a[1]);
            count++;
        }
    mean /= count;
    EXPECT_GT(differs / (3.0 * count), 10.0);
    EXPECT_GT(std::sqrt(spread / count - mean * mean), 20.0);
}

// The whole save as a user makes it, in the real program without a display: the camera photo is
// opened from the command line, the menu button and then the menu's Save entry are tapped (the
// phone layout of a 640 x 960 window: the menu button is the last of the five in the bottom bar,
// Save the second entry of the menu's column), the size sheet is answered "1200px" by the script.
// The saved JPEG is read back with the exiv2 program.
TEST(ProgramEndToEnd, SavesAt1200pxFromTheMenuWithTheMetadataKept) {
    ProgramRun run;
    RunResult r = run.run({"--dialogs", "script", "--dialog-script", "1200px", "--frames", "300", "--input",
                           "60 tap 576 912; 150 tap 401 179", rotatedTestPhoto()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::string log = run.log();
    EXPECT_NE(log.find("answer\tMainMenuSaveSizeChoice\t4\t1200px"), std::string::npos) << log;
    std::vector<std::string> saved = listFolder(run.root / "pictures", DotFiles::Skip);
    ASSERT_EQ(saved.size(), 1u) << log;
    std::string path = run.root / ("pictures/" + saved[0]);

    RunResult tags = runCommand({"exiv2", "-q", "-pa", path}, {}, 30);
    EXPECT_NE(tags.output.find("Panasonic"), std::string::npos) << tags.output;
    EXPECT_NE(tags.output.find("DMC-GF1"), std::string::npos) << tags.output;
    EXPECT_NE(tags.output.find("2013:06:23 16:49:15"), std::string::npos) << tags.output;
    EXPECT_EQ(tags.output.find("Orientation"), std::string::npos) << tags.output;
    RunResult summary = runCommand({"exiv2", "-q", path}, {}, 30);
    EXPECT_NE(summary.output.find("Thumbnail       : None"), std::string::npos) << summary.output;

    std::unique_ptr<FlexImage<unsigned char>> back(decodePhotoFile(path));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->height, 1200);  // upright: the photo stands, its long side is 1200
    EXPECT_NEAR(back->width, 1200.0 * 428 / 640, 2);
    EXPECT_NE(summary.output.find(std::to_string(back->width) + " x 1200"), std::string::npos) << summary.output;
    std::unique_ptr<FlexImage<unsigned char>> source(decodePhotoFile(rotatedTestPhoto()));
    std::unique_ptr<FlexImage<unsigned char>> plain(resampleImage(*source, back->width, back->height));
    double diff = 0;
    size_t n = size_t(back->width) * back->height;
    for (size_t i = 0; i < n; i++)
        for (int k = 0; k < 3; k++) diff += std::abs(int(back->data[i * 3 + k]) - int(plain->data[i * 3 + k]));
    EXPECT_GT(diff / (n * 3.0), 4.0);  // styled, not a plain resize
}

// A window made smaller while the program runs: the pages are laid out for the new size, so the
// bottom bar sits at the new bottom edge (in the old layout the photo was there).
TEST(ProgramEndToEnd, AResizedWindowRelaysThePages) {
    ProgramRun run;
    RunResult r = run.run({"--dialogs", "script", "--frames", "120", "--input", "30 resize 620 720", "--screenshot",
                           run.root / "shot.png", rotatedTestPhoto()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::unique_ptr<FlexImage<unsigned char>> shot(decodePhotoFile(run.root / "shot.png"));
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->width, 620);
    ASSERT_EQ(shot->height, 720);
    auto band = [&](int y0, int y1, double& mean, double& deviation) {
        double sum = 0, squares = 0;
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = 0; x < 620; x++) {
                double v = shot->data[(y * 620 + x) * 3 + 1];
                sum += v;
                squares += v * v;
                n++;
            }
        mean = sum / n;
        deviation = std::sqrt(squares / n - mean * mean);
    };
    double mean, deviation;
    band(706, 718, mean, deviation);  // the bottom bar: dark and even
    EXPECT_LT(mean, 50);
    EXPECT_LT(deviation, 5);
    band(240, 480, mean, deviation);  // the photo in the middle
    EXPECT_GT(deviation, 20);
}

// The photo button (first in the bottom bar) asks for the source; the library's chooser returns a
// file that is no picture: an alert, and the photo on screen stays.
TEST(ProgramEndToEnd, APickedFileThatIsNoPhotoKeepsTheCurrentPhoto) {
    ProgramRun run;
    writeFile(run.root / "notes.jpg", "these are notes, not a photo");
    RunResult r = run.run({"--dialogs", "script", "--dialog-script", "Load From Library;file:" + run.root / "notes.jpg",
                           "--frames", "200", "--input", "60 tap 64 912", "--screenshot", run.root / "after.png",
                           rotatedTestPhoto()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::string log = run.log();
    EXPECT_NE(log.find("answer\tMainInterfacePhotoChoice\t1\tLoad From Library"), std::string::npos) << log;
    EXPECT_NE(log.find("picked\t" + run.root / "notes.jpg"), std::string::npos) << log;
    EXPECT_NE(log.find("dialog\talert\t\tCannot Open Photo"), std::string::npos) << log;

    ProgramRun before;
    ASSERT_EQ(before.run({"--dialogs", "script", "--frames", "200", "--screenshot", before.root / "shot.png",
                          rotatedTestPhoto()})
                  .exitCode,
              0);
    std::unique_ptr<FlexImage<unsigned char>> a(decodePhotoFile(run.root / "after.png"));
    std::unique_ptr<FlexImage<unsigned char>> b(decodePhotoFile(before.root / "shot.png"));
    ASSERT_TRUE(a && b);
    double diff = 0;
    int count = 0;
    for (int y = 200; y < 700; y += 4)
        for (int x = 120; x < 520; x += 4, count++)
            for (int k = 0; k < 3; k++) diff += std::abs(a->data[(y * 640 + x) * 3 + k] - b->data[(y * 640 + x) * 3 + k]);
    EXPECT_LT(diff / (3.0 * count), 2.0);  // the same photo shows
}

TEST(ProgramEndToEnd, AnUndecodablePhotoGivesAnAlert) {
    ProgramRun run;
    writeFile(run.root / "broken.jpg", "\xFF\xD8\xFF\xE0 not really a JPEG");
    RunResult r = run.run({"--dialogs", "script", "--frames", "60", run.root / "broken.jpg"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(run.log().find("dialog\talert\t\tCannot Open Photo"), std::string::npos) << run.log();
}

namespace {
// The instance socket the running program listens on ("" when none appeared within seconds).
std::string waitForInstanceSocket(const ProgramRun& run, double seconds = 30) {
    for (int i = 0; i < seconds * 100; i++) {
        for (const std::string& name : listFolder(run.root / "runtime/vavivazir", DotFiles::Skip))
            if (name.rfind("instance-", 0) == 0) return run.root / ("runtime/vavivazir/" + name);
        usleep(10000);
    }
    return "";
}
}  // namespace

TEST(ProgramEndToEnd, ASecondStartHandsItsLinkToTheRunningWindow) {
    ProgramRun run;
    auto env = run.env;
    env["VV_SINGLE_INSTANCE"] = "1";  // the scripted dialogs and the log would keep it out
    int primary = startCommand(run.command({"--dialogs", "script"}), env, run.root / "primary.txt");
    ASSERT_GT(primary, 0);
    // Wait until the first instance listens.
    std::string socket = waitForInstanceSocket(run);
    ASSERT_FALSE(socket.empty()) << readFile(run.root / "primary.txt");
    struct stat st;
    ASSERT_EQ(stat((run.root / "runtime/vavivazir").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Later starts as a browser or file manager makes them: no test hooks, the same settings.
    auto user = run.env;
    std::vector<std::string> start{programPath(), "--config", run.root / "config"};
    auto with = [&](const std::string& a) {
        std::vector<std::string> argv = start;
        argv.push_back(a);
        return argv;
    };
    RunResult second = runCommand(with("vavivazir://?url=http://127.0.0.1:9/Old_Film.pvf"), user, 30);
    EXPECT_EQ(second.exitCode, 0) << second.output;
    EXPECT_NE(second.output.find("handed over"), std::string::npos) << second.output;
    // The running window asks before it downloads.
    for (int i = 0; i < 1000 && run.log().find("ConfirmDownloadChoice") == std::string::npos; i++) usleep(10000);
    EXPECT_NE(run.log().find("dialog\tchoice\tConfirmDownloadChoice\tDownload Style?"), std::string::npos)
        << run.log();
    // A style file opened from the file manager lands in the running window's style folder.
    std::string style = readFile(builtResources() + "/Default Styles/" +
                                 listFolder(builtResources() + "/Default Styles", DotFiles::Skip)[0]);
    ASSERT_FALSE(style.empty());
    writeFile(run.root / "Handed Over.pvf", style);
    RunResult third = runCommand(with("file://" + run.root / "Handed%20Over.pvf"), user, 30);
    EXPECT_EQ(third.exitCode, 0) << third.output;
    std::string imported = run.root / "docs/User Styles/Handed Over.pvf";
    for (int i = 0; i < 1000 && !fileExists(imported); i++) usleep(10000);
    EXPECT_TRUE(fileExists(imported)) << readFile(run.root / "primary.txt");
    // Ended the way a session ends it: the program closes cleanly.
    kill(primary, SIGTERM);
    EXPECT_EQ(finishCommand(primary, 30), 0) << readFile(run.root / "primary.txt");
    EXPECT_FALSE(fileExists(socket));  // removed on a clean exit
}

// The window is found by display and settings: a start on another display, with another
// configuration folder, or with test hooks runs on its own and writes its own screenshot; the
// running window receives nothing.
TEST(ProgramEndToEnd, AnotherDisplayConfigFolderOrTestRunIsNotHandedTo) {
    ProgramRun run;
    auto env = run.env;
    env["VV_SINGLE_INSTANCE"] = "1";
    env["DISPLAY"] = ":71";
    int primary = startCommand(run.command({"--dialogs", "script"}), env, run.root / "primary.txt");
    ASSERT_GT(primary, 0);
    ASSERT_FALSE(waitForInstanceSocket(run).empty()) << readFile(run.root / "primary.txt");
    writeFile(run.root / "other", "");
    mkdir((run.root / "other-config").c_str(), 0700);

    struct Case {
        const char* what;
        std::string display, config;
        bool forced;  // VV_SINGLE_INSTANCE=1: would hand over if the key matched
    } cases[] = {
        {"another display", ":72", run.root / "config", true},
        {"another configuration folder", ":71", run.root / "other-config", true},
        {"a run with test hooks", ":71", run.root / "config", false},
    };
    for (const Case& c : cases) {
        auto e = run.env;
        e["DISPLAY"] = c.display;
        e["VV_SINGLE_INSTANCE"] = c.forced ? "1" : "";
        std::string shot = run.root / (std::string(c.what) + ".png");
        RunResult r = runCommand({programPath(), "--config", c.config, "--documents", run.root / "docs",
                                  "--resources", builtResources(), "--size", "320x480", "--dialogs", "script",
                                  "--frames", "5", "--screenshot", shot, rotatedTestPhoto()},
                                 e, 60);
        EXPECT_EQ(r.exitCode, 0) << c.what << r.output;
        EXPECT_EQ(r.output.find("handed over"), std::string::npos) << c.what << r.output;
        EXPECT_TRUE(fileExists(shot)) << c.what << r.output;
    }
    usleep(300000);
    // The running window opened no photo of theirs.
    EXPECT_EQ(readFile(run.root / "primary.txt").find("original thumb master"), std::string::npos)
        << readFile(run.root / "primary.txt");
    kill(primary, SIGTERM);
    EXPECT_EQ(finishCommand(primary, 30), 0) << readFile(run.root / "primary.txt");
}

// Under a window manager: a second start without arguments brings the minimised window back.
TEST(ProgramEndToEnd, ASecondStartRaisesAndRestoresTheWindow) {
    if (!findExecutable("xdotool") || !findExecutable("Xvfb") || !findExecutable("openbox"))
        GTEST_SKIP() << "xdotool, Xvfb or openbox missing (scripts/setup.sh installs them)";
    VirtualDisplay display;
    ASSERT_FALSE(display.display().empty());
    std::map<std::string, std::string> x{{"DISPLAY", display.display()}};
    ProgramRun run;
    int wm = startCommand({"openbox"}, x, run.root / "wm.txt");
    ASSERT_GT(wm, 0);
    usleep(500000);
    run.env["SDL_VIDEODRIVER"] = "x11";
    run.env["DISPLAY"] = display.display();
    // Scripted dialogs: no welcome alert of its own takes the focus; the channel is let in.
    run.env["VV_SINGLE_INSTANCE"] = "1";
    auto user = run.env;
    std::vector<std::string> start{programPath(), "--config", run.root / "config", "--documents", run.root / "docs",
                                   "--resources", builtResources(), "--size", "320x480", "--dialogs", "script"};
    int primary = startCommand(start, user, run.root / "primary.txt");
    ASSERT_GT(primary, 0);
    std::string window = waitForWindow(display.display(), "^Vavivazir$");
    ASSERT_FALSE(window.empty()) << readFile(run.root / "primary.txt");
    ASSERT_FALSE(waitForInstanceSocket(run).empty());
    auto visible = [&] {
        RunResult r = runCommand({"xdotool", "search", "--onlyvisible", "--name", "^Vavivazir$"}, x, 10);
        return r.output.find(window) != std::string::npos;
    };
    runCommand({"xdotool", "windowminimize", "--sync", window}, x, 10);
    for (int i = 0; i < 100 && visible(); i++) usleep(20000);
    ASSERT_FALSE(visible());

    RunResult second = runCommand(start, user, 30);
    EXPECT_EQ(second.exitCode, 0) << second.output;
    EXPECT_NE(second.output.find("handed over"), std::string::npos) << second.output;
    // The window manager maps and focuses the window again in its own time (slow under a loaded
    // sanitizer run).
    auto active = [&] {
        RunResult r = runCommand({"xdotool", "getactivewindow"}, x, 10);
        return r.output.find(window) != std::string::npos;
    };
    bool back = false, focused = false;
    for (int i = 0; i < 300 && !(back && focused); i++) {
        back = visible();
        focused = back && active();
        if (!(back && focused)) usleep(50000);
    }
    EXPECT_TRUE(back);
    EXPECT_TRUE(focused) << runCommand({"xdotool", "getactivewindow", "getwindowname"}, x, 10).output;

    kill(primary, SIGTERM);
    EXPECT_EQ(finishCommand(primary, 30), 0) << readFile(run.root / "primary.txt");
    kill(wm, SIGTERM);
    finishCommand(wm, 10);
}

TEST(ProgramEndToEnd, ClosingTheWindowDuringADownloadOrDialogExitsCleanly) {
    ProgramRun run;
    StalledServer server;
    std::string link = "vavivazir://?url=http://127.0.0.1:" + std::to_string(server.port) + "/Slow.pvf";
    // The welcome alert is dismissed, the download confirmed; the window closes while the server
    // keeps the download waiting, and then while a dialog (the second confirmation) is still up.
    auto start = std::chrono::steady_clock::now();
    RunResult r = run.run({"--dialogs", "script", "--dialog-script", "Download", "--input", "60 quit", link}, 60);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(server.accepted.load(), 1);
    EXPECT_LT(seconds, 20.0);  // not the download's 30-second time limit
    // Nothing half-written in the style folder.
    for (const std::string& name : listFolder(run.root / "docs/User Styles", DotFiles::Skip))
        EXPECT_EQ(name.find("Slow"), std::string::npos) << name;

    ProgramRun open;
    RunResult d = open.run({"--dialogs", "script", "--input", "20 quit", link}, 60);
    EXPECT_EQ(d.exitCode, 0) << d.output;
    EXPECT_NE(open.log().find("ConfirmDownloadChoice"), std::string::npos);
    EXPECT_EQ(open.log().find("answer\tConfirmDownloadChoice"), std::string::npos);  // never answered
}

TEST(ProgramEndToEnd, NoDisplaySaysHowToRunUnderXvfb) {
    ProgramRun run;
    run.env["SDL_VIDEODRIVER"] = "x11";
    run.env["DISPLAY"] = "";
    run.env["WAYLAND_DISPLAY"] = "";
    RunResult r = run.run({"--frames", "1"}, 30);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("xvfb-run"), std::string::npos) << r.output;
}

// cmake --install into a prefix: the program runs from there with its installed resources, and the
// desktop entry and the MIME type are valid for the desktop's own tools.
TEST(ProgramInstall, InstalledProgramFindsItsResourcesAndRegistersItsTypes) {
    ScratchFolder prefix;
    RunResult install = runCommand({"cmake", "--install", VV_BINARY_DIR, "--prefix", prefix.path()}, {}, 120);
    ASSERT_EQ(install.exitCode, 0) << install.output;
    EXPECT_TRUE(fileExists(prefix / "bin/vavivazir"));
    EXPECT_TRUE(fileExists(prefix / "share/vavivazir/resources/texture_atlas_1.png"));
    EXPECT_FALSE(fileExists(prefix / "share/vavivazir/resources/CMakeFiles"));
    std::string desktop = prefix / "share/applications/vavivazir.desktop";
    EXPECT_NE(readFile(desktop).find("x-scheme-handler/vavivazir;"), std::string::npos);
    EXPECT_NE(readFile(desktop).find("application/x-vavivazir-style;"), std::string::npos);
    if (findExecutable("desktop-file-validate")) {
        EXPECT_EQ(runCommand({"desktop-file-validate", desktop}, {}, 30).exitCode, 0);
    }
    if (findExecutable("update-mime-database")) {
        RunResult mime = runCommand({"update-mime-database", prefix / "share/mime"}, {}, 60);
        ASSERT_EQ(mime.exitCode, 0) << mime.output;
        EXPECT_NE(readFile(prefix / "share/mime/globs2").find("application/x-vavivazir-style:*.pvf"),
                  std::string::npos);
    }

    // Started from the prefix, without any resource override: it draws its window and exits.
    ProgramRun run;
    std::vector<std::string> argv{prefix / "bin/vavivazir", "--documents", run.root / "docs", "--config",
                                  run.root / "config", "--size", "640x960", "--dialogs", "script",
                                  "--no-single-instance", "--frames", "5", "--dialog-log", run.root / "log.txt"};
    RunResult r = runCommand(argv, run.env, 120);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(listFolder(run.root / "docs/User Styles", DotFiles::Skip).empty())
        << r.output;  // default styles found
}

// What scripts/run.sh does before it starts the build-tree program: register it for the current
// user, in the user's own folders, so that a "vavivazir:" link the browser opens starts it with the
// link. The desktop's own tools accept what it wrote.
TEST(ProgramInstall, TheRunScriptRegistersTheBuiltProgramForTheUser) {
    ScratchFolder home;
    std::map<std::string, std::string> env{{"HOME", home.path()}, {"XDG_DATA_HOME", ""}, {"XDG_CONFIG_HOME", ""},
                                           {"XDG_CURRENT_DESKTOP", ""}, {"DISPLAY", ":99"}};
    const std::string script = std::string(VV_SOURCE_DIR) + "/scripts/register-desktop.sh";
    RunResult r = runCommand({"bash", script, programPath()}, env, 60);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::string entry = home / ".local/share/applications/vavivazir.desktop";
    std::string text = readFile(entry);
    EXPECT_NE(text.find("\nExec=" + programPath() + " %u\n"), std::string::npos) << text;
    EXPECT_NE(text.find("x-scheme-handler/vavivazir;"), std::string::npos);
    if (findExecutable("desktop-file-validate")) {
        EXPECT_EQ(runCommand({"desktop-file-validate", entry}, {}, 30).exitCode, 0);
    }
    std::string defaults = readFile(home / ".config/mimeapps.list");
    EXPECT_NE(defaults.find("x-scheme-handler/vavivazir=vavivazir.desktop"), std::string::npos) << defaults;
    EXPECT_NE(defaults.find("application/x-vavivazir-style=vavivazir.desktop"), std::string::npos) << defaults;
    EXPECT_EQ(defaults.find("image/jpeg"), std::string::npos) << defaults;  // photos keep their program
    if (findExecutable("update-mime-database")) {
        EXPECT_NE(readFile(home / ".local/share/mime/globs2").find("application/x-vavivazir-style:*.pvf"),
                  std::string::npos);
    }

    // Registered in place of the program, a stand-in shows what a clicked link starts.
    if (!findExecutable("xdg-open")) GTEST_SKIP() << "xdg-open missing (scripts/setup.sh installs it)";
    std::string standIn = home / "bin/vavivazir";
    mkdir((home / "bin").c_str(), 0700);
    writeFile(standIn, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$0.args\"\n");
    chmod(standIn.c_str(), 0755);
    ASSERT_EQ(runCommand({"bash", script, standIn}, env, 60).exitCode, 0);
    RunResult open = runCommand({"xdg-open", "vavivazir://?url=http://127.0.0.1:9/Old_Film.pvf"}, env, 30);
    EXPECT_EQ(open.exitCode, 0) << open.output;
    for (int i = 0; i < 200 && !fileExists(standIn + ".args"); i++) usleep(10000);
    EXPECT_EQ(readFile(standIn + ".args"), "[vavivazir://?url=http://127.0.0.1:9/Old_Film.pvf]");
}

// On an X server with real zenity dialogs: the welcome alert is a zenity window above the
// program's own, answered from the keyboard; the program ends cleanly while the next dialog is up
// and takes that dialog with it.
TEST(ProgramEndToEnd, UnderXWithZenityDialogs) {
    if (!findExecutable("zenity") || !findExecutable("xdotool") || !findExecutable("Xvfb"))
        GTEST_SKIP() << "zenity, xdotool or Xvfb missing (scripts/setup.sh installs them)";
    VirtualDisplay display;
    ASSERT_FALSE(display.display().empty());
    ProgramRun run;
    run.env["SDL_VIDEODRIVER"] = "x11";
    run.env["DISPLAY"] = display.display();
    run.env["NO_AT_BRIDGE"] = "1";  // zenity's GTK waits for no accessibility bus
    std::map<std::string, std::string> x{{"DISPLAY", display.display()}};
    int pid = startCommand(run.command({"--dialogs", "zenity", "--no-single-instance",
                                        "vavivazir://?url=http://127.0.0.1:9/Old_Film.pvf"}),
                           run.env, run.root / "out.txt");
    ASSERT_GT(pid, 0);
    std::string window = waitForWindow(display.display(), "^Welcome to Vavivazir 2!$");
    ASSERT_FALSE(window.empty()) << readFile(run.root / "out.txt");
    usleep(300000);
    runCommand({"xdotool", "windowfocus", "--sync", window}, x, 10);
    runCommand({"xdotool", "key", "--window", window, "Return"}, x, 10);
    // The confirmation follows once the alert is gone.
    EXPECT_FALSE(waitForWindow(display.display(), "^Download Style\\?$").empty()) << run.log();
    EXPECT_NE(run.log().find("answer\t\t0\tOK"), std::string::npos) << run.log();

    kill(pid, SIGTERM);
    EXPECT_EQ(finishCommand(pid, 30), 0) << readFile(run.root / "out.txt");
    usleep(200000);
    EXPECT_NE(runCommand({"xdotool", "search", "--name", "^Download Style\\?$"}, x, 10).exitCode, 0);
}

// A start removes what saves killed halfway left (only of processes no longer running), and a
// FIFO named like a style on the command line is refused with an alert instead of holding the
// start in open().
TEST(ProgramEndToEnd, AStartRemovesLeftOverSavesAndRefusesAFifoStyle) {
    ProgramRun run;
    mkdir((run.root / "docs/User Styles").c_str(), 0700);
    const std::vector<std::string> stale = {run.root / "pictures/.vavivazir-save-999999999-Ab12Cd",
                                            run.root / "docs/User Styles/Sunset.pvf.tmp-999999999-0"};
    const std::vector<std::string> kept = {run.root / "pictures/.vavivazir-save-1-Ab12Cd",  // pid 1 runs
                                           run.root / "pictures/notes.tmp-999999999-0"};
    for (const std::string& f : stale) writeFile(f, "half");
    for (const std::string& f : kept) writeFile(f, "x");
    ASSERT_EQ(mkfifo((run.root / "waiting.pvf").c_str(), 0644), 0);
    RunResult r = run.run({"--dialogs", "script", "--frames", "60", run.root / "waiting.pvf"}, 60);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(r.timedOut);
    for (const std::string& f : stale) EXPECT_NE(access(f.c_str(), F_OK), 0) << f;
    for (const std::string& f : kept) EXPECT_EQ(access(f.c_str(), F_OK), 0) << f;
    EXPECT_NE(run.log().find("Import Failed"), std::string::npos) << run.log();
}

// Memory too short to build the catalogue: the program says why it cannot run and exits 1 instead
// of ending in std::terminate. (Sanitizers reserve more address space than the limit.)
TEST(ProgramEndToEnd, WithoutMemoryToStartItSaysWhyAndExits) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "an address-space limit cannot be combined with a sanitizer";
#endif
    ProgramRun run;
    std::vector<std::string> argv{"/bin/sh", "-c", "ulimit -v 300000; exec \"$@\"", "sh"};
    for (const std::string& a : run.command({"--dialogs", "script", "--frames", "30"})) argv.push_back(a);
    RunResult r = runCommand(argv, run.env, 60);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_EQ(r.output.find("terminate called"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("not enough memory"), std::string::npos) << r.output;
}
