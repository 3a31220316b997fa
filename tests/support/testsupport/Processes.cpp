/*
 * Runs commands by fork and exec, either waiting while a pipe collects the output or in the
 * background with the output in a file. Both ways share execChild and the same wait: poll waitpid,
 * sleep 10 ms, and kill once the limit has passed. A process from startCommand should be handed to
 * finishCommand, which also reaps it.
 */
#include "testsupport/Processes.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace testsupport {

namespace {

// In the child: standard input from /dev/null, the environment changed, then argv run; never
// returns.
[[noreturn]] void execChild(const std::vector<std::string>& argv,
                            const std::map<std::string, std::string>& env) {
    // A child that reads its input meets end-of-file at once and can't hang on the terminal.
    int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    for (const auto& [k, v] : env) {
        if (v.empty())
            unsetenv(k.c_str());
        else
            setenv(k.c_str(), v.c_str(), 1);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // execvp finds the end of the list by this null. The pointers borrow from argv, which stays
    // alive until the program is replaced.
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails, so such a command shows up as exit status 127. _exit skips
    // the exit handlers and stdio buffers copied from the test process.
    _exit(127);
}

}  // namespace

RunResult runCommand(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                     double seconds) {
    RunResult result;
    int fds[2];
    if (pipe(fds) != 0) return result;
    pid_t pid = fork();
    if (pid < 0) return result;
    if (pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        execChild(argv, env);
    }
    close(fds[1]);
    // A blocking read would hold up the exit and time checks. Reading on every pass also keeps a
    // talkative child from stalling on a full pipe.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    bool done = false;
    char buffer[4096];
    while (!done) {
        ssize_t n;
        while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
            result.output.append(buffer, static_cast<size_t>(n));
        if (waitpid(pid, &status, WNOHANG) == pid) {
            done = true;
            break;
        }
        if (std::chrono::steady_clock::now() > until) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            // SIGKILL can't be caught, so this blocking wait ends soon and leaves no zombie.
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ssize_t n;
    // Picks up what the child wrote between the last read and its end.
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    // A child ended by a signal has no exit status and keeps the -1.
    if (done && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

int startCommand(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                 const std::string& outputFile) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(out, 2);
    execChild(argv, env);
}

int finishCommand(int pid, double seconds) {
    // Passed on, a -1 from a failed start would make waitpid accept any child and kill signal
    // every process it may.
    if (pid <= 0) return -1;
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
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

}  // namespace testsupport
