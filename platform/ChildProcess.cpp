/*
 * Runs one program through posix_spawnp and follows it without blocking the caller. After start,
 * repeated calls to poll drain the pipe into the output buffer and reap the child, and the exit
 * status and output are final once poll returns true. wait and terminate are built on poll, so the
 * output is collected while they run too. The pid is kept after the end, so an object that has
 * started a child cannot start another.
 */
#include "platform/ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

ChildProcess::~ChildProcess() { terminate(); }

bool ChildProcess::start(const std::vector<std::string>& argv, bool captureOutput, bool quiet) {
    if (pid > 0 || argv.empty()) return false;
    int fds[2] = {-1, -1};
    // Close-on-exec keeps both pipe ends out of other children; a stray write end elsewhere would
    // hold back the end of file. The copy made on descriptor 1 does not carry the flag, so this
    // child keeps its output.
    if (captureOutput && pipe2(fds, O_CLOEXEC) != 0) return false;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (captureOutput)
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (quiet) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The child starts with default signal handling and its own process group, so a terminal's
    // Ctrl+C reaches the program, which then ends its children itself.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    // A signal mask is inherited across exec, so without the empty mask a SIGTERM blocked in the
    // calling thread would stay blocked in the child.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t child = -1;
    int rc = posix_spawnp(&child, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The parent must drop its write end, or its own descriptor would keep the pipe open and the
    // reader would never see end of file.
    if (captureOutput) close(fds[1]);
    if (rc != 0) {
        if (captureOutput) close(fds[0]);
        return false;
    }
    pid = child;
    ended = false;
    status = -1;
    out.clear();
    if (captureOutput) {
        pipeFd = fds[0];
        fcntl(pipeFd, F_SETFL, fcntl(pipeFd, F_GETFL) | O_NONBLOCK);
    }
    return true;
}

// Past the 1 MiB limit, data is still read but thrown away, so the child does not stall on a full
// pipe.
void ChildProcess::readAvailable() {
    if (pipeFd < 0) return;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(pipeFd, buffer, sizeof buffer);
        if (n > 0) {
            // A dialog's answer is short; a runaway child cannot grow the buffer without bound.
            if (out.size() < (1u << 20)) out.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n == 0) {  // end of file: the child closed its output
            close(pipeFd);
            pipeFd = -1;
        }
        return;  // EAGAIN or an error
    }
}

bool ChildProcess::poll() {
    if (pid <= 0) return ended;
    if (ended) return true;
    readAvailable();
    int wstatus = 0;
    pid_t r = waitpid(pid, &wstatus, WNOHANG);
    // ECHILD means the child was already reaped elsewhere. It counts as ended with status -1,
    // since otherwise poll would never return true.
    if (r == pid || (r < 0 && errno == ECHILD)) {
        // Picks up what the child wrote between the first read and its exit.
        readAvailable();
        if (pipeFd >= 0) {
            close(pipeFd);
            pipeFd = -1;
        }
        ended = true;
        status = (r == pid && WIFEXITED(wstatus)) ? WEXITSTATUS(wstatus) : -1;
    }
    return ended;
}

bool ChildProcess::wait(double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!poll()) {
        if (std::chrono::steady_clock::now() >= until) {
            terminate();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The grace is 100 rounds of 5 ms, about half a second. A child that exits on SIGTERM in that time
// keeps its own exit code, because poll records it. SIGKILL cannot be caught, so the blocking
// waitpid afterwards is short.
void ChildProcess::terminate() {
    if (pid > 0 && !ended) {
        kill(pid, SIGTERM);
        for (int i = 0; i < 100 && !poll(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!ended) {
            kill(pid, SIGKILL);
            int wstatus = 0;
            waitpid(pid, &wstatus, 0);
            ended = true;
            status = -1;
        }
    }
    if (pipeFd >= 0) {
        close(pipeFd);
        pipeFd = -1;
    }
}

bool findExecutable(const char* name, std::string* fullPath) {
    if (name == nullptr || *name == '\0') return false;
    auto executable = [](const std::string& path) {
        struct stat st;
        return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
    };
    if (std::strchr(name, '/') != nullptr) {
        if (!executable(name)) return false;
        if (fullPath) *fullPath = name;
        return true;
    }
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // The comparison includes the end so that a trailing empty entry counts: "/bin:" tries "/bin"
    // and then the current directory.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (dir.empty()) dir = ".";
        std::string candidate = dir + "/" + name;
        if (executable(candidate)) {
            if (fullPath) *fullPath = candidate;
            return true;
        }
        start = end + 1;
    }
    return false;
}
