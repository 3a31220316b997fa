/*
 * Gives the shell tests their scratch folders, file helpers and child processes. Commands run
 * either to their end with the output collected through a pipe, or in the background with the
 * output in a file, where startCommand hands out the process id that finishCommand later waits for
 * and reaps. Waiting is done by polling against a steady-clock deadline, so a hung child is killed
 * instead of holding up the test. The window search is built on runCommand, while the virtual
 * display starts and ends its own server.
 */
#include "PlatformTestSupport.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <ftw.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace shelltest {

TempFolder::TempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vv-shell-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable, null-terminated copy.
    // If it fails, folder stays empty and the destructor has nothing to remove.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) != nullptr) folder = buffer.data();
}

TempFolder::~TempFolder() {
    if (folder.empty()) return;
    // Folders a test made read-only are made writable again so they can be removed.
    nftw(folder.c_str(), [](const char* p, const struct stat* st, int type, struct FTW*) {
        if (type == FTW_D || type == FTW_DNR) chmod(p, 0700);
        return 0;
    }, 16, FTW_PHYS);
    // FTW_DEPTH visits the contents before their folder, since remove only takes an empty one.
    // FTW_PHYS keeps the walk from following symbolic links out of the folder.
    nftw(folder.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); }, 16,
         FTW_DEPTH | FTW_PHYS);
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

bool fileExists(const std::string& path) {
    struct stat st;
    // lstat looks at the link itself, so a symbolic link counts as existing even when its target
    // is gone.
    return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> listFolder(const std::string& folder) {
    std::vector<std::string> names;
    DIR* d = opendir(folder.c_str());
    if (!d) return names;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

RunResult runCommand(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                     double seconds) {
    RunResult result;
    int fds[2];
    if (pipe(fds) != 0) return result;
    pid_t pid = fork();
    if (pid < 0) return result;
    if (pid == 0) {
        // Both streams share one pipe, so output holds them in the order they were written.
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        for (const auto& [k, v] : env) {
            if (v.empty()) unsetenv(k.c_str());
            else setenv(k.c_str(), v.c_str(), 1);
        }
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when execvp fails, which the parent sees as exit code 127. _exit skips the
        // exit handlers and stdio buffers copied from the test process.
        _exit(127);
    }
    close(fds[1]);
    // Without this, read would wait for a silent child and the loop would never get to its time
    // check.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    bool done = false;
    char buffer[4096];
    while (!done) {
        // The pipe is emptied on every turn, because a child that fills it would block in write
        // and never end.
        ssize_t n;
        while ((n = read(fds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, static_cast<size_t>(n));
        if (waitpid(pid, &status, WNOHANG) == pid) {
            done = true;
            break;
        }
        if (std::chrono::steady_clock::now() > until) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            // Collects the killed child so that it does not stay behind as a zombie.
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Picks up what the child wrote between the last read and its end.
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    // After a timeout done is still false, so exitCode keeps its -1; a child ended by a signal
    // leaves it at -1 too.
    if (done && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

int startCommand(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                 const std::string& outputFile) {
    pid_t pid = fork();
    // The parent returns here with the child's id, or with -1 when fork failed. Everything below
    // runs in the child and ends in execvp or _exit.
    if (pid != 0) return pid;
    int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(out, 2);
    int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    for (const auto& [k, v] : env) {
        if (v.empty()) unsetenv(k.c_str());
        else setenv(k.c_str(), v.c_str(), 1);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

int finishCommand(int pid, double seconds) {
    // Zero and negative ids mean process groups or all processes to waitpid and kill, so a failed
    // start must not get past this line.
    if (pid <= 0) return -1;
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child runs and its id once it has ended.
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() > until) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string programPath() { return std::string(VV_BINARY_DIR) + "/vavivazir"; }
std::string builtResources() { return std::string(VV_BINARY_DIR) + "/resources"; }
std::string rotatedTestPhoto() { return "/usr/libexec/installed-tests/gdk-pixbuf/bug725582-testrotate.jpg"; }
std::string iccTestPhoto() { return "/usr/libexec/installed-tests/gdk-pixbuf/icc-profile.jpeg"; }

std::string waitForWindow(const std::string& display, const std::string& nameRegex, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        RunResult r = runCommand({"xdotool", "search", "--name", nameRegex}, {{"DISPLAY", display}}, 10);
        // The search prints one id per line, so of several matching windows the first is taken:
        // "123\n456\n" gives "123".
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
        // The pipe's write end stays open across exec, so its number can be passed to Xvfb as
        // text.
        std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               nullptr);
        _exit(127);
    }
    // The parent's copy has to be closed, or the read below would never report the end of the pipe
    // when Xvfb dies and the loop would run its full 20 seconds.
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        return;
    }
    std::string number;
    char c;
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        // One byte, 0 or -1: a character of the number, the pipe closed, or nothing there yet.
        // "99" and a newline become the display name ":99".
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
    // No number came in time or Xvfb ended early. The child is killed and reaped, and pid and name
    // keep their defaults, so the destructor does nothing.
    if (number.empty()) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return;
    }
    pid = child;
    name = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
    if (pid > 0) {
        // SIGTERM lets the server shut down in order, and the wait that follows blocks until it
        // has gone.
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

}  // namespace shelltest
