/*
 * Runs an Xvfb server as a child process for the life of an object, and polls an X display for
 * windows through xdotool. The constructor forks and reads the display number from a pipe; pid and
 * name are set only once a number has arrived, so the destructor has nothing to stop otherwise.
 */
#include "testsupport/ShellTest.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace shelltest {

std::string rotatedTestPhoto() { return "/usr/libexec/installed-tests/gdk-pixbuf/bug725582-testrotate.jpg"; }
std::string iccTestPhoto() { return "/usr/libexec/installed-tests/gdk-pixbuf/icc-profile.jpeg"; }

std::string waitForWindow(const std::string& display, const std::string& nameRegex, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        RunResult r = runCommand({"xdotool", "search", "--name", nameRegex}, {{"DISPLAY", display}}, 10);
        // Several matches come one id to a line and the first wins: "12\n34\n" gives "12".
        if (r.exitCode == 0 && !r.output.empty()) return r.output.substr(0, r.output.find('\n'));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return std::string();
}

VirtualDisplay::VirtualDisplay() {
    // Xvfb chooses a free display number itself and writes it to the pipe once it listens, so
    // tests running side by side never share or steal a server.
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_t child = fork();
    if (child == 0) {
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        close(fds[0]);
        // The write end stays open across exec, so Xvfb can be given its number as text.
        std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               nullptr);
        _exit(127);
    }
    // While the parent held its own write end, read would never return 0 after Xvfb ended.
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        return;
    }
    std::string number;
    char c;
    // A blocking read could wait past the 20-second deadline on a silent server.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        ssize_t n = read(fds[0], &c, 1);
        if (n == 1) {
            if (c == '\n') break;
            number.push_back(c);
            continue;
        }
        if (n == 0) break;  // Xvfb ended
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    close(fds[0]);
    if (number.empty()) {
        // Without a number the child is killed and reaped here, since pid stays -1 and the
        // destructor skips it.
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return;
    }
    pid = child;
    name = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

}  // namespace shelltest
