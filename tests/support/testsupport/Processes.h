// Running a program (the built one, a tool or any command) as a child process with its own
// environment and a time limit.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct RunResult {
    int exitCode = -1;  // -1: killed (time limit) or not started
    bool timedOut = false;
    std::string output;  // standard output and error together
};
// Runs argv with the environment changes (an empty value unsets the variable), at most seconds.
RunResult runCommand(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                     double seconds);

// Starts argv in the background with the environment changes, its output going to outputFile;
// the process id, or -1. finishCommand waits for it at most seconds (then kills it) and returns
// its exit status (-1 when killed).
int startCommand(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                 const std::string& outputFile);
int finishCommand(int pid, double seconds);

}  // namespace testsupport
