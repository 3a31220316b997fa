/*
 * Turns a configuration folder and the display environment into a key, the key into a socket path,
 * and then decides who owns that path. The bind in claim() settles it: the winner keeps listening,
 * a loser sends its arguments over a short connection and closes it. The listener collects these
 * connections in poll(), across as many calls as a sender needs, and a message ends where its
 * sender closes. Until claim() has returned Primary, poll() and close() find no listening socket
 * and do nothing with it.
 */
#include "platform/InstanceChannel.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Checked after each read of up to 4096 bytes, so a pending message can exceed it by less than one
// buffer before it is dropped.
constexpr size_t kMaxMessage = 1 << 16;

// Wraps after about 49.7 days; unsigned subtraction of two readings still gives the right short
// interval.
unsigned nowMs() {
    return static_cast<unsigned>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// The folder must be ours and private; it is made when missing.
bool privateFolder(const std::string& folder) {
    // An existing folder is no failure here; the checks below decide whether it is acceptable.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st;
    // lstat, not stat, so that a symbolic link in the folder's place is refused, not followed.
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return false;
    if ((st.st_mode & 0077) != 0 && chmod(folder.c_str(), 0700) != 0) return false;
    return true;
}

bool fillAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The path must leave room for its NUL; a longer one is refused, as a cut one would name
    // another socket.
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool sendAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL makes a vanished
        // receiver an error return where SIGPIPE would end the process.
        ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string instanceKey(const std::string& configFolder) {
    auto env = [](const char* name) {
        const char* v = std::getenv(name);
        return std::string(v ? v : "");
    };
    std::string display = env("DISPLAY");
    // ":0" and ":0.0" are one display.
    size_t colon = display.rfind(':');
    // Searching from the colon keeps dots in a host name: "my.host:0.0" becomes "my.host:0".
    size_t dot = display.find('.', colon == std::string::npos ? 0 : colon);
    if (colon != std::string::npos && dot != std::string::npos) display.erase(dot);
    std::string folder = configFolder;
    char resolved[PATH_MAX];
    // Links and relative spellings of one folder give one key. If it cannot be resolved, the text
    // stays as given, less trailing slashes.
    if (!folder.empty() && realpath(folder.c_str(), resolved) != nullptr) folder = resolved;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // A run without a display (offscreen, dummy) never meets a window on one.
    std::string driver = env("SDL_VIDEODRIVER");
    if (driver != "offscreen" && driver != "dummy") driver.clear();
    return "driver=" + driver + "\ndisplay=" + display + "\nwayland=" + env("WAYLAND_DISPLAY") + "\nconfig=" + folder;
}

std::string instanceSocketPath(const std::string& key) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = runtime && *runtime == '/' ? std::string(runtime) + "/vavivazir"
                                                    : "/tmp/vavivazir-" + std::to_string(getuid());
    // 64-bit FNV-1a of the key.
    unsigned long long hash = 14695981039346656037ull;
    for (unsigned char c : key) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char name[40];
    // The name has a fixed 31 characters however long the key is, which helps the path fit a
    // socket address.
    std::snprintf(name, sizeof name, "/instance-%016llx.sock", hash);
    return folder + name;
}

// {"a", ""} becomes the three bytes a, NUL, NUL, so empty arguments survive; an empty list becomes
// an empty message. An argument holding a NUL itself would come back as two.
std::string encodeInstanceMessage(const std::vector<std::string>& arguments) {
    std::string out;
    for (const std::string& a : arguments) {
        out += a;
        out.push_back('\0');
    }
    return out;
}

std::vector<std::string> decodeInstanceMessage(const std::string& message) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < message.size()) {
        size_t end = message.find('\0', start);
        if (end == std::string::npos) break;  // an unterminated tail is dropped
        out.push_back(message.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

InstanceChannel::~InstanceChannel() { close(); }

void InstanceChannel::close() {
    for (Pending& p : pending) ::close(p.fd);
    pending.clear();
    // Only a Primary has listenFd set, so a Forwarded or Alone process never unlinks another's
    // socket, and a second call does nothing.
    if (listenFd >= 0) {
        ::close(listenFd);
        listenFd = -1;
        unlink(socketPath.c_str());
    }
}

InstanceChannel::Role InstanceChannel::claim(const std::string& path,
                                             const std::vector<std::string>& arguments) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos || !privateFolder(path.substr(0, slash))) return Alone;
    sockaddr_un address;
    if (!fillAddress(path, address)) return Alone;

    // The second round is for binding again after a dead socket was removed.
    for (int attempt = 0; attempt < 2; attempt++) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return Alone;
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            chmod(path.c_str(), 0600);
            if (listen(fd, 8) != 0) {
                ::close(fd);
                unlink(path.c_str());
                return Alone;
            }
            // Without O_NONBLOCK the accept loop in poll() would block once no connection is
            // waiting.
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            listenFd = fd;
            socketPath = path;
            return Primary;
        }
        ::close(fd);
        if (errno != EADDRINUSE) return Alone;
        // Someone holds the name: a running instance takes the arguments; a socket left behind by
        // a crashed one is removed and claimed.
        int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (client < 0) return Alone;
        if (connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            // Success means the system took the bytes; the other instance may read them later, in
            // its own poll().
            bool ok = sendAll(client, encodeInstanceMessage(arguments));
            ::close(client);
            return ok ? Forwarded : Alone;
        }
        // Saved first, because close may change errno.
        int why = errno;
        ::close(client);
        struct stat st;
        // A refused connection means nobody listens. The S_ISSOCK test keeps an ordinary file at
        // this path from being deleted.
        if ((why == ECONNREFUSED || why == ENOENT) && lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
            unlink(path.c_str());
        else
            return Alone;
    }
    return Alone;
}

void InstanceChannel::poll(std::vector<std::vector<std::string>>& received) {
    if (listenFd < 0) return;
    for (;;) {
        int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) break;
        // The time is set once here and not renewed when data arrives.
        pending.push_back({fd, std::string(), nowMs()});
    }
    // Read after the accept loop, so no startTicks is later than it; otherwise the unsigned
    // difference would wrap to a huge age and drop a new sender.
    unsigned now = nowMs();
    for (size_t i = 0; i < pending.size();) {
        Pending& p = pending[i];
        bool done = false, drop = false;
        char buffer[4096];
        for (;;) {
            ssize_t n = recv(p.fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                p.data.append(buffer, static_cast<size_t>(n));
                if (p.data.size() > kMaxMessage) {
                    drop = true;
                    break;
                }
                continue;
            }
            // Zero bytes means the sender closed, which completes the message. With nothing to
            // read yet, the entry stays for the next call.
            if (n == 0) done = true;
            else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) drop = true;
            break;
        }
        // A sender that stalls for two seconds is dropped.
        if (!done && !drop && now - p.startTicks > 2000) drop = true;
        if (done || drop) {
            // A dropped sender's partial data is discarded, never delivered.
            if (done) received.push_back(decodeInstanceMessage(p.data));
            ::close(p.fd);
            // The next entry moves into slot i, so i stays. p is invalid from here on, which is
            // why its descriptor is closed before.
            pending.erase(pending.begin() + static_cast<long>(i));
        } else {
            i++;
        }
    }
}
