// The single-instance socket and child processes.
#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "testsupport/ShellTest.h"
#include "platform/ChildProcess.h"
#include "platform/InstanceChannel.h"

using namespace shelltest;

namespace {
// Polls up to 200 times with 5 ms between, about a second, and stops once something has arrived. A
// message without arguments counts too: it is an empty list inside the outer one. An empty outer
// list means that nothing came.
std::vector<std::vector<std::string>> receive(InstanceChannel& channel) {
    std::vector<std::vector<std::string>> got;
    for (int i = 0; i < 200 && got.empty(); i++) {
        channel.poll(got);
        if (got.empty()) usleep(5000);
    }
    return got;
}
}  // namespace

TEST(InstanceChannel, SecondStartHandsItsArgumentsToTheFirst) {
    ScratchFolder runtime;
    // The folder vavivazir does not exist yet; claim has to create it, open to its owner only, as
    // the mode check below shows.
    std::string path = runtime / "vavivazir/instance.sock";
    InstanceChannel first;
    ASSERT_EQ(first.claim(path, {}), InstanceChannel::Primary);
    struct stat st;
    ASSERT_EQ(stat((runtime / "vavivazir").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    std::string longLink = "vavivazir://?url=http://127.0.0.1/" + std::string(3000, 'a') + ".pvf";
    // The line break rules out messages split by lines, and the link of over 3000 characters tests
    // a long message.
    std::vector<std::string> args{"vavivazir://?url=http://127.0.0.1:1/a.pvf", "/tmp/with\nbreak.pvf", longLink};
    {
        // This channel is gone before the first one polls, so the message has to outlive its
        // sender, and claim cannot wait for a reply that only such a poll would give.
        InstanceChannel second;
        EXPECT_EQ(second.claim(path, args), InstanceChannel::Forwarded);
    }
    auto got = receive(first);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], args);

    // A start without arguments asks the window to come forward: an empty list.
    {
        InstanceChannel third;
        EXPECT_EQ(third.claim(path, {}), InstanceChannel::Forwarded);
    }
    got = receive(first);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].empty());
}

TEST(InstanceChannel, SocketLeftByACrashIsTakenOver) {
    ScratchFolder runtime;
    mkdir((runtime / "vavivazir").c_str(), 0700);
    std::string path = runtime / "vavivazir/instance.sock";
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // Closing the descriptor leaves the socket's file in place, but nobody answers a connection to
    // it. That is how claim can tell it from a running first instance.
    close(fd);  // bound, never listening, never removed
    InstanceChannel channel;
    // Primary although arguments were given: there is nobody to forward them to.
    EXPECT_EQ(channel.claim(path, {"x"}), InstanceChannel::Primary);
    channel.close();
    EXPECT_FALSE(fileExists(path));
}

// The socket is named after the display and the configuration folder: starts that differ in
// either never meet; spellings of the same display or folder do.
TEST(InstanceChannel, TheSocketIsKeyedByDisplayAndConfigurationFolder) {
    ScratchFolder config;
    std::string other = config / "other";
    mkdir(other.c_str(), 0700);
    // Sets DISPLAY and leaves it set, because the key is taken from the environment as well as
    // from the folder. The old value is restored at the end of the test.
    auto pathFor = [&](const char* display, const std::string& folder) {
        setenv("DISPLAY", display, 1);
        return instanceSocketPath(instanceKey(folder));
    };
    const char* old = std::getenv("DISPLAY");
    std::string saved = old ? old : "";
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    std::string savedDriver = driver ? driver : "";
    // The video driver is part of the key too, so it is cleared to let the first comparisons
    // depend on display and folder alone.
    unsetenv("SDL_VIDEODRIVER");
    std::string base = pathFor(":5", config.path());
    EXPECT_EQ(base.rfind(".sock"), base.size() - 5);
    EXPECT_EQ(pathFor(":5.0", config.path()), base);                     // the same display
    EXPECT_EQ(pathFor(":5", config.path() + "/"), base);                 // the same folder
    // Goes through the folder made above, so that the path really leads back to the configuration
    // folder.
    EXPECT_EQ(pathFor(":5", config.path() + "/other/.."), base);
    EXPECT_NE(pathFor(":6", config.path()), base);
    EXPECT_NE(pathFor(":5", other), base);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);  // a headless run
    EXPECT_NE(pathFor(":5", config.path()), base);
    unsetenv("SDL_VIDEODRIVER");
    if (saved.empty()) unsetenv("DISPLAY");
    else setenv("DISPLAY", saved.c_str(), 1);
    if (!savedDriver.empty()) setenv("SDL_VIDEODRIVER", savedDriver.c_str(), 1);
}

TEST(InstanceChannel, MessagesFrameEveryByte) {
    // The empty first argument must not get lost, and bytes outside printable ASCII must come back
    // unchanged.
    std::vector<std::string> args{"", "a b", std::string("z\x01\xff", 3)};
    EXPECT_EQ(decodeInstanceMessage(encodeInstanceMessage(args)), args);
    // A zero byte ends each argument, so "ok" is complete and "tail", which has none, is dropped.
    // The length 7 is needed because the literal would otherwise stop at the zero.
    EXPECT_EQ(decodeInstanceMessage(std::string("ok\0tail", 7)), std::vector<std::string>{"ok"});
}

TEST(ChildProcess, OutputExitStatusAndTermination) {
    ChildProcess child;
    ASSERT_TRUE(child.start({"sh", "-c", "printf 'hi there'; exit 3"}));
    EXPECT_TRUE(child.wait(10));
    EXPECT_EQ(child.exitCode(), 3);
    EXPECT_EQ(child.output(), "hi there");

    ChildProcess sleeper;
    // Sleeps far longer than the test takes, so the end seen below comes from terminate and not
    // from the program itself.
    ASSERT_TRUE(sleeper.start({"sleep", "30"}));
    EXPECT_FALSE(sleeper.poll());
    sleeper.terminate();
    EXPECT_TRUE(sleeper.finished());
    // A child ended by a signal has no exit status of its own; -1 stands for that.
    EXPECT_EQ(sleeper.exitCode(), -1);

    ChildProcess missing;
    // A program that cannot be run is reported by start itself, not later through an exit code.
    EXPECT_FALSE(missing.start({"/nonexistent/zenity"}));
    EXPECT_TRUE(findExecutable("sh"));
    EXPECT_FALSE(findExecutable("no-such-program-here"));
}
