// One running instance per user, display and configuration folder: the first start listens on a
// Unix-domain socket in the user's runtime folder ($XDG_RUNTIME_DIR/vavivazir/, mode 0700); a
// later start on the same display with the same settings (a clicked "vavivazir://" link, a
// double-clicked .pvf file) hands its arguments over and ends. A start on another display, or with
// another configuration folder, runs a window of its own. Messages are read without blocking,
// once per frame.
#pragma once

#include <string>
#include <vector>

// What tells windows apart: a headless video driver asked for (offscreen, dummy), the X and
// Wayland displays (an X screen number dropped) and the configuration folder.
std::string instanceKey(const std::string& configFolder);
// The socket's path: $XDG_RUNTIME_DIR/vavivazir/instance-<hash of the key>.sock, or without a
// runtime folder in /tmp/vavivazir-<uid>/.
std::string instanceSocketPath(const std::string& key);

class InstanceChannel {
public:
    enum Role {
        Primary,    // this process listens
        Forwarded,  // another instance runs and got the arguments
        Alone,      // no socket could be made: runs without single-instance handling
    };
    InstanceChannel() = default;
    ~InstanceChannel();
    InstanceChannel(const InstanceChannel&) = delete;
    InstanceChannel& operator=(const InstanceChannel&) = delete;

    // Claims the socket at path, or hands the arguments to the instance listening there (an empty
    // list just asks it to come to the front).
    Role claim(const std::string& path, const std::vector<std::string>& arguments);
    // Appends the argument lists that other starts handed over since the last call; an empty
    // list is a request to come to the front.
    void poll(std::vector<std::vector<std::string>>& received);
    void close();

private:
    struct Pending {
        int fd;
        std::string data;
        unsigned startTicks;
    };
    int listenFd = -1;
    std::string socketPath;
    std::vector<Pending> pending;
};

// Frames an argument list as one message (each argument followed by a NUL), and back.
std::string encodeInstanceMessage(const std::vector<std::string>& arguments);
std::vector<std::string> decodeInstanceMessage(const std::string& message);
