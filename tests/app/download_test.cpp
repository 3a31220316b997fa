// Style downloads against a small HTTP server on the loopback interface that the test runs itself.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/AppTest.h"
#include "services/PlatformFiles.h"
#include "services/StyleDownload.h"
#include "services/UserDefaults.h"

using namespace apptest;

namespace {

// One request per connection; every connection is served on its own thread.
class LoopbackServer {
public:
    // Port 0 lets the system pick a free port, which getsockname then reports, so tests running
    // side by side don't collide. The socket is already listening when the accepting thread
    // starts, so a client may connect as soon as the constructor returns.
    LoopbackServer() {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        bind(listener, (sockaddr*)&address, sizeof address);
        listen(listener, 16);
        socklen_t length = sizeof address;
        getsockname(listener, (sockaddr*)&address, &length);
        port = ntohs(address.sin_port);
        acceptor = std::thread([this] { acceptLoop(); });
    }
    // The order matters. The flag ends the slow and streaming answers early, and the shutdown
    // wakes the thread that waits in accept. That thread is joined before the workers because it
    // is the one that adds to their list; afterwards the list can be walked without the lock.
    ~LoopbackServer() {
        stopping = true;
        shutdown(listener, SHUT_RDWR);
        close(listener);
        acceptor.join();
        for (std::thread& t : workers) t.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    // Returns a copy made under the lock, as serving threads may be adding paths at the same time.
    std::vector<std::string> requests() {
        std::lock_guard<std::mutex> hold(mutex);
        return paths;
    }

private:
    void acceptLoop() {
        while (!stopping) {
            int client = accept(listener, nullptr, nullptr);
            if (client < 0) return;
            // Guards the list of workers. The new thread takes the same lock only to note its
            // path, so it may wait briefly for this block to end.
            std::lock_guard<std::mutex> hold(mutex);
            workers.emplace_back([this, client] { serve(client); });
        }
    }
    // send may take only part of the data, hence the loop. A client that hangs up, as one does
    // when a body passes its limit, ends the sending quietly; without MSG_NOSIGNAL it would raise
    // SIGPIPE and end the whole test program.
    static void sendAll(int fd, const std::string& data) {
        size_t done = 0;
        while (done < data.size()) {
            ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return;
            done += (size_t)n;
        }
    }
    // The extra text goes in among the headers, so each line in it must bring its own line ending;
    // the blank line that ends the headers is added here.
    static std::string response(int status, const char* reason, const std::string& body,
                                const std::string& extra = "") {
        return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\nConnection: close\r\n" + extra + "\r\n" + body;
    }
    // Reads up to the blank line after the headers, then cuts the path out between the first two
    // spaces: "GET /ok/X.pvf HTTP/1.1" gives "/ok/X.pvf". The path selects the answer.
    void serve(int client) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.append(buffer, (size_t)n);
        }
        size_t start = request.find(' ') + 1;
        std::string path = request.substr(start, request.find(' ', start) - start);
        {
            // Noted before anything is sent, so a test that has seen the result of a download also
            // finds its request in the list.
            std::lock_guard<std::mutex> hold(mutex);
            paths.push_back(path);
        }
        const std::string html = "<!DOCTYPE html><html><body><h1>Not here</h1></body></html>";
        if (path.rfind("/ok/", 0) == 0) {
            // The exposure tells the styles apart: 0.77 came from the server, 0.11 is the one the
            // test wrote to disk.
            sendAll(client, response(200, "OK", exposureStyle(0.77f)));
        } else if (path == "/missing/X.pvf") {
            sendAll(client, response(404, "Not Found", html));
        } else if (path == "/error/X.pvf") {
            // The body is a valid style, so only the status can be the reason to refuse it.
            sendAll(client, response(500, "Internal Server Error", exposureStyle(0.5f)));
        } else if (path == "/html/X.pvf") {
            // The reverse case: the status is fine, and only the content shows that this is no
            // style.
            sendAll(client, response(200, "OK", html));
        } else if (path == "/big/X.pvf") {
            std::string body = exposureStyle(0.5f);
            // Padded with spaces to 2 MiB, twice the limit set in the fixture, behind a start that
            // is a valid style.
            body.resize(2 * 1024 * 1024, ' ');
            sendAll(client, response(200, "OK", body));
        } else if (path == "/stream/X.pvf") {
            // No length given: the body just keeps coming.
            sendAll(client, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + exposureStyle(0.5f));
            // 64 chunks of 64 KiB make 4 MiB. With no length announced, the limit can only be
            // noticed while the body arrives.
            std::string chunk(64 * 1024, ' ');
            for (int i = 0; i < 64 && !stopping; i++) sendAll(client, chunk);
        } else if (path == "/slow/X.pvf") {
            // Up to 300 waits of 10 ms, about 3 seconds, against a total limit of 1 second. The
            // short steps let the destructor end the wait soon.
            for (int i = 0; i < 300 && !stopping; i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            sendAll(client, response(200, "OK", exposureStyle(0.5f)));
        } else if (path == "/redirect/X.pvf") {
            // A redirect must not lead from HTTP to a local file.
            sendAll(client, response(302, "Found", "", "Location: file:///etc/hostname\r\n"));
        } else if (path == "/redirect-ok/X.pvf") {
            sendAll(client, response(302, "Found", "", "Location: /ok/X.pvf\r\n"));
        } else {
            sendAll(client, response(404, "Not Found", html));
        }
        close(client);
    }

    int listener = -1;
    int port = 0;
    // Written by the destructor and read by the accepting and serving threads without the lock,
    // hence atomic.
    std::atomic<bool> stopping{false};
    std::thread acceptor;
    // Guards both workers and paths.
    std::mutex mutex;
    std::vector<std::thread> workers;
    std::vector<std::string> paths;
};

class DownloadTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // The folder, its single style and the version number are in place before start(), so the
        // world comes up with X as its only style and the tests can compare the complete folder
        // listing.
        createDirectoryForPath(GrowString(styleFolder.c_str()));
        writeFile(styleFolder + "X.pvf", exposureStyle(0.11f));
        setUserDefaultInt("FiltersVersionInt", 3);
        start();
        // The limits are small to keep the failing cases quick, and lie below what the server
        // sends: 1 second against the slow answer's 3, and 1 MiB against bodies of 2 and 4. They
        // are set after start(), which creates the world.
        world->downloadLimits.connectTimeoutSeconds = 2;
        world->downloadLimits.totalTimeoutSeconds = 1;
        world->downloadLimits.maxBytes = 1024 * 1024;
    }
    LoopbackServer server;
};

TEST_F(DownloadTest, AValidStyleIsInstalledAndAnnouncedAfterTheConfirmation) {
    world->downloadStyle(GrowString(server.url("/ok/Old%20Film_2.pvf").c_str()), true);
    EXPECT_TRUE(server.requests().empty());  // nothing is fetched before the answer
    platform.queueAnswer(1);
    pump();
    // The address is requested with its escape as written; only the file name has the escape and
    // the underscore turned into spaces.
    EXPECT_EQ(server.requests(), std::vector<std::string>{"/ok/Old%20Film_2.pvf"});
    EXPECT_EQ(readFile(styleFolder + "Old Film 2.pvf"), exposureStyle(0.77f));
    EXPECT_EQ(listFolder(styleFolder), (std::vector<std::string>{"Old Film 2.pvf", "X.pvf"}));
    EXPECT_EQ(styleNames(), (std::vector<std::string>{"Old Film 2", "X"}));
    ASSERT_EQ(platform.countTitled("Style Downloaded"), 1);
    EXPECT_STREQ(platform.dialogs.theArray[platform.dialogs.numThings - 1].message.c_str(),
                 "The style \"Old Film 2\" is now downloaded and available to use!");
    // The fetch ran with the activity indicator shown, and it is gone again.
    EXPECT_EQ(platform.indicatorChanges.numThings, 2);
    EXPECT_EQ(platform.indicatorChanges.theArray[0], 1);
    EXPECT_EQ(platform.indicatorChanges.theArray[1], 0);
    EXPECT_EQ(activityIndicatorCount(), 0);
}

TEST_F(DownloadTest, FailuresNeverWriteOrReplaceAStyle) {
    // reachesServer separates addresses refused before any connection from answers refused after
    // one.
    struct Case {
        std::string url;
        bool reachesServer;
        bool installed;  // X.pvf replaced by the server's style
    };
    const std::string port = server.url("");
    // The first two cases succeed, which shows that the same setup can replace the file and that
    // the others fail for their own reason. The next seven reach the server and are refused by
    // status, content, size, time or redirect target. The rest are refused by the address alone: a
    // wrong scheme, a query or fragment, a name without a proper ending or with nothing before it,
    // or no host.
    const Case cases[] = {
        {server.url("/ok/X.pvf"), true, true},
        {server.url("/redirect-ok/X.pvf"), true, true},
        {server.url("/missing/X.pvf"), true, false},
        {server.url("/error/X.pvf"), true, false},
        {server.url("/html/X.pvf"), true, false},
        {server.url("/big/X.pvf"), true, false},
        {server.url("/stream/X.pvf"), true, false},
        {server.url("/slow/X.pvf"), true, false},
        {server.url("/redirect/X.pvf"), true, false},
        {"file:///tmp/X.pvf", false, false},
        {"ftp://127.0.0.1/X.pvf", false, false},
        {"vavivazir://get?url=x", false, false},
        {server.url("/ok/X.pvf?dl=1"), false, false},
        {server.url("/ok/X.pvf#top"), false, false},
        {server.url("/ok/.."), false, false},
        {server.url("/ok/%2E%2E"), false, false},
        {server.url("/ok/"), false, false},
        {server.url("/ok/.pvf"), false, false},
        {server.url("/ok/X.txt"), false, false},
        {"http:///X.pvf", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // Written again for each case, as a successful one leaves the server's style behind.
        writeFile(styleFolder + "X.pvf", exposureStyle(0.11f));
        platform.clearRecords();
        size_t before = server.requests().size();
        world->downloadStyle(GrowString(c.url.c_str()), false);
        pump();
        // Compared as more than before and not as one more, because a redirect that is followed
        // makes two requests.
        EXPECT_EQ(server.requests().size() > before, c.reachesServer);
        EXPECT_EQ(readFile(styleFolder + "X.pvf"), exposureStyle(c.installed ? 0.77f : 0.11f));
        EXPECT_EQ(listFolder(styleFolder), std::vector<std::string>{"X.pvf"});  // no temporary left
        ASSERT_EQ(platform.dialogs.numThings, 1);
        EXPECT_STREQ(platform.dialogs.theArray[0].title.c_str(), c.installed ? "Style Downloaded" : "Download Error");
        if (!c.installed) {
            EXPECT_STREQ(platform.dialogs.theArray[0].message.c_str(),
                         "There was an error downloading the style. Please try again later.");
        }
        EXPECT_EQ(activityIndicatorCount(), 0);
    }
}

TEST_F(DownloadTest, EscapesOtherThanASpaceStayInTheStyleName) {
    // An escaped separator or control byte is no separator or control byte: the style is kept in
    // the style folder under the name as written, and no other file changes.
    writeFile(styleFolder + "X.pvf", exposureStyle(0.11f));
    // The percent signs stay in the file name, so "a%2FX.pvf" is one file in the style folder and
    // not a file X.pvf in a folder a.
    for (const char* name : {"a%2FX.pvf", "a%5CX.pvf", "X%0A.pvf"}) {
        SCOPED_TRACE(name);
        platform.clearRecords();
        world->downloadStyle(GrowString(server.url(std::string("/ok/") + name).c_str()), false);
        pump();
        EXPECT_EQ(readFile(styleFolder + name), exposureStyle(0.77f));
        ASSERT_EQ(platform.dialogs.numThings, 1);
        EXPECT_STREQ(platform.dialogs.theArray[0].title.c_str(), "Style Downloaded");
    }
    EXPECT_EQ(readFile(styleFolder + "X.pvf"), exposureStyle(0.11f));
    EXPECT_EQ(listFolder(styleFolder),
              (std::vector<std::string>{"X%0A.pvf", "X.pvf", "a%2FX.pvf", "a%5CX.pvf"}));
}

TEST_F(DownloadTest, ClosingDuringADownloadWritesNothing) {
    world->downloadStyle(GrowString(server.url("/slow/Late.pvf").c_str()), false);
    // The server holds its answer back, so the download is certain to be under way when the world
    // is stopped.
    EXPECT_EQ(runningStyleDownloads(), 1);
    stop();
    // stop() has to end the download itself, not merely forget it; the pump that follows would
    // deliver a result left waiting.
    EXPECT_EQ(runningStyleDownloads(), 0);
    pump();
    EXPECT_FALSE(fileExists(styleFolder + "Late.pvf"));
    EXPECT_EQ(platform.dialogs.numThings, 0);
    EXPECT_EQ(activityIndicatorCount(), 0);
}

// Needs no world and no server, as the names are worked out from the address text alone.
TEST(StyleDownloadName, NamesComeFromTheAddressPath) {
    struct Case {
        const char* url;
        const char* fileName;  // null: refused
        const char* styleName;
    };
    const Case cases[] = {
        {"http://example.org/Old%20Film_2.pvf", "Old Film 2.pvf", "Old Film 2"},
        {"https://example.org/a/b/My_Style.PVF", "My Style.PVF", "My Style"},
        {"HTTPS://example.org/x.pvf", "x.pvf", "x"},
        {"http://example.org/x.pvf/", nullptr, nullptr},
        {"http://example.org", nullptr, nullptr},
        // Only "%20" is decoded: any other escape names the style as it is written, so no
        // escape can bring a quote, a control byte, a separator or a leading dot into the name.
        {"http://example.org/a%2Bb.pvf", "a%2Bb.pvf", "a%2Bb"},
        {"http://example.org/%22q%22.pvf", "%22q%22.pvf", "%22q%22"},
        {"http://example.org/a%00.pvf", "a%00.pvf", "a%00"},
        {"http://example.org/a%2F..%2Fb.pvf", "a%2F..%2Fb.pvf", "a%2F..%2Fb"},
        {"http://example.org/%2e%2e.pvf", "%2e%2e.pvf", "%2e%2e"},
        {"http://example.org/%20%20x%2.pvf", "  x%2.pvf", "  x%2"},
        {"http://example.org/\"q\".pvf", nullptr, nullptr},
        {"http://example.org/a\x01.pvf", nullptr, nullptr},
        {"http://example.org/..pvf", nullptr, nullptr},
        {"http://example.org/.pvf", nullptr, nullptr},
        {"http://example.org/a\\b.pvf", nullptr, nullptr},
        {"http://exa mple.org/x.pvf", nullptr, nullptr},
        {"javascript:alert(1)//x.pvf", nullptr, nullptr},
        // Control bytes never pass for the scheme's ':' and '/' (found by fuzzing).
        {"HTTPS\x1a/\x0f" "e./ex//ut.pvf", nullptr, nullptr},
        {"https:/\x0f" "e./ex//ut.pvf", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        GrowString fileName, styleName;
        // Both names are filled in by the call. They are compared only for accepted addresses, so
        // nothing is said about their content after a refusal.
        bool ok = styleDownloadFileName(GrowString(c.url), fileName, styleName);
        EXPECT_EQ(ok, c.fileName != nullptr);
        if (!ok) continue;
        EXPECT_STREQ(fileName.c_str(), c.fileName);
        EXPECT_STREQ(styleName.c_str(), c.styleName);
    }
    // 97 letters and ".pvf" make a file name of 101 characters. All of them are harmless, so the
    // length alone is the reason for the refusal.
    std::string longName = "http://example.org/" + std::string(97, 'n') + ".pvf";
    GrowString f, s;
    EXPECT_FALSE(styleDownloadFileName(GrowString(longName.c_str()), f, s));
}

}  // namespace
