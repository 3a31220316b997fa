// A child process started from an argument vector (never through a shell), whose standard output
// is collected through a pipe without blocking. The frame loop polls it once per frame, so the
// window keeps drawing while the child (a dialog, a file chooser, a browser launcher) runs.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();  // terminates a child still running
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv[0] (searched on PATH) with the given arguments; standard input is /dev/null,
    // standard error is inherited unless quiet. False when it could not be started.
    bool start(const std::vector<std::string>& argv, bool captureOutput = true, bool quiet = true);
    // Reads what the child wrote so far and checks whether it ended. True once it has ended (then
    // exitCode() and output() are final). Never blocks.
    bool poll();
    // Waits for the end, at most seconds (then kills it). True when it ended by itself.
    bool wait(double seconds);
    // Asks the child to end (SIGTERM, then SIGKILL after a short grace) and reaps it.
    void terminate();

    bool running() const { return pid > 0 && !ended; }
    bool finished() const { return ended; }
    // The exit status (0..255), or -1 when the child was killed by a signal or never ran.
    int exitCode() const { return status; }
    const std::string& output() const { return out; }
    pid_t processId() const { return pid; }

private:
    void readAvailable();
    pid_t pid = -1;
    int pipeFd = -1;
    bool ended = false;
    int status = -1;
    std::string out;
};

// True when an executable of that name is found on PATH (or the name is a path to one).
bool findExecutable(const char* name, std::string* fullPath = nullptr);
