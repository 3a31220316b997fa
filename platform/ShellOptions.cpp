/*
 * Turns the environment and the command line into one ShellOptions, and holds the small parsers
 * and size rules that go with it. parseShellOptions writes the environment's values first and
 * argv's after them, so the later write stays. usesTestHooks and joinsInstanceChannel derive their
 * answers from the struct's current fields, so they are meaningful only once parsing has finished.
 * Arguments that are not options are collected as plain text; classifyArgument sorts such text by
 * its spelling, after localPathOfArgument has resolved file URIs. An input script is checked
 * during parsing but stored as text, so its events have to be parsed again for use.
 */
#include "platform/ShellOptions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// A lone "@" is taken literally, since the marker needs at least one character of file name after
// it. If the file cannot be opened, out keeps its old value; an empty file succeeds and gives an
// empty string.
bool readValue(const std::string& value, std::string& out, std::string* error) {
    if (value.size() > 1 && value[0] == '@') {
        std::ifstream in(value.substr(1));
        if (!in) {
            if (error) *error = "cannot read " + value.substr(1);
            return false;
        }
        std::stringstream s;
        s << in.rdbuf();
        out = s.str();
        return true;
    }
    out = value;
    return true;
}

// The cast to unsigned char matters: std::tolower is undefined for negative values other than EOF,
// and non-ASCII bytes are negative where char is signed.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

const char* shellUsage() {
    return "Usage: vavivazir [OPTION]... [PHOTO | STYLE.pvf | vavivazir:LINK]...\n"
           "Opens the photo, imports the style file or follows the link; a second start hands\n"
           "them to the running window.\n"
           "\n"
           "  --documents DIR       styles and documents (default $XDG_DATA_HOME/vavivazir)\n"
           "  --config DIR          settings (default $XDG_CONFIG_HOME/vavivazir)\n"
           "  --resources DIR       the program's resources\n"
           "  --pictures DIR        the folder saved pictures go to (default Pictures/Vavivazir)\n"
           "  --size WxH            window size\n"
           "  --ui-scale S          interface scale (2 = the 640 x 960 layout)\n"
           "For tests:\n"
           "  --frames N            exit after N frames\n"
           "  --screenshot FILE     write the last frame as PNG\n"
           "  --dialogs MODE        zenity, messagebox or script (also $VV_DIALOGS)\n"
           "  --dialog-script STEPS answers for scripted dialogs, or @FILE ($VV_DIALOG_SCRIPT)\n"
           "  --dialog-log FILE     log dialogs, answers and saves ($VV_DIALOG_LOG)\n"
           "  --input STEPS         scripted touches, or @FILE\n"
           "  --no-throttle         do not pace frames to 60 per second\n"
           "  --no-single-instance  do not hand over to a running window\n"
           "Runs with any of these test options keep out of the running window's way: they neither\n"
           "hand over nor take anything ($VV_SINGLE_INSTANCE=1 lets them; 0 keeps any run out).\n";
}

// Parsing stops at the first bad item and leaves in o whatever was set before it, so o is not a
// complete result after false. error may be null.
bool parseShellOptions(int argc, const char* const* argv, ShellOptions& o, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (const char* e = std::getenv("VV_DIALOGS"); e && *e) {
        if (!parseDialogMode(e, o.dialogMode)) return fail(std::string("unknown dialog mode ") + e);
        o.dialogModeGiven = true;
    }
    if (const char* e = std::getenv("VV_DIALOG_SCRIPT"); e && *e)
        if (!readValue(e, o.dialogScript, error)) return false;
    if (const char* e = std::getenv("VV_DIALOG_LOG"); e && *e) o.dialogLog = e;
    // Just the exact texts "0" and "1" have an effect. Even when forced by "1", a later
    // --no-single-instance wins, because joinsInstanceChannel tests singleInstance first.
    if (const char* e = std::getenv("VV_SINGLE_INSTANCE"); e && std::strcmp(e, "0") == 0)
        o.singleInstance = false;
    else if (e && std::strcmp(e, "1") == 0)
        o.singleInstanceForced = true;

    bool optionsEnded = false;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        // The empty test must come before a[0] is looked at. A lone "-" is an argument, and after
        // "--" so is everything else, which lets a photo named "-a.jpg" through.
        if (optionsEnded || a.empty() || a[0] != '-' || a == "-") {
            o.arguments.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        std::string value;
        bool hasInline = false;
        size_t eq = a.find('=');
        // The split is at the first "=", so "--documents=/a=b" gives the value "/a=b".
        if (a.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            value = a.substr(eq + 1);
            a = a.substr(0, eq);
            hasInline = true;
        }
        // Without an inline value this consumes the next argv element, advancing the loop's own i
        // so that the element is not parsed again. It is taken even if it starts with "-". Call it
        // at most once per option.
        auto take = [&](std::string& out) {
            if (hasInline) {
                out = value;
                return true;
            }
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--no-throttle") {
            o.throttle = false;
        } else if (a == "--no-single-instance") {
            o.singleInstance = false;
        } else if (a == "--documents" || a == "--config" || a == "--resources" || a == "--pictures" ||
                   a == "--screenshot" || a == "--dialog-log") {
            if (!take(v) || v.empty()) return fail(a + " needs a value");
            if (a == "--documents") o.documents = v;
            else if (a == "--config") o.config = v;
            else if (a == "--resources") o.resources = v;
            else if (a == "--pictures") o.pictures = v;
            else if (a == "--screenshot") o.screenshot = v;
            else o.dialogLog = v;
        } else if (a == "--frames") {
            if (!take(v)) return fail("--frames needs a number");
            char* end = nullptr;
            long n = std::strtol(v.c_str(), &end, 10);
            // strtol clamps an overflowing number to the limits of long, so the range test refuses
            // it too, and the upper bound keeps the cast to int lossless. The *end test refuses
            // trailing text such as "12x".
            if (v.empty() || *end != '\0' || n < 1 || n > 100000000) return fail("--frames needs a number above 0");
            o.frames = static_cast<int>(n);
        } else if (a == "--dialogs") {
            if (!take(v) || !parseDialogMode(v, o.dialogMode)) return fail("--dialogs takes zenity, messagebox or script");
            o.dialogModeGiven = true;
        } else if (a == "--dialog-script") {
            if (!take(v) || !readValue(v, o.dialogScript, error)) return fail(error && !error->empty() ? *error : "--dialog-script needs a value");
            // A script implies scripted mode only if no mode was named before it, by VV_DIALOGS or
            // an earlier --dialogs. A later --dialogs still replaces the mode.
            if (!o.dialogModeGiven) o.dialogMode = DialogMode::Scripted;
            o.dialogModeGiven = true;
        } else if (a == "--input") {
            if (!take(v) || !readValue(v, o.input, error)) return fail("--input needs a value");
            // The parsed events are discarded; this run only makes a malformed script fail at
            // startup.
            std::vector<InputEvent> check;
            if (!parseInputScript(o.input, check, error)) return false;
        } else if (a == "--ui-scale") {
            if (!take(v)) return fail("--ui-scale needs a number");
            char* end = nullptr;
            double s = std::strtod(v.c_str(), &end);
            // The range test is written negated so that NaN, which strtod accepts as "nan", is
            // refused as well.
            if (v.empty() || *end != '\0' || !(s >= 0.5 && s <= 8)) return fail("--ui-scale takes a number from 0.5 to 8");
            o.uiScale = static_cast<float>(s);
        } else if (a == "--size") {
            if (!take(v)) return fail("--size needs WxH");
            int w = 0, h = 0;
            char x = 0, rest = 0;
            // The fourth conversion is there to fail: "800x600" fills three fields, while
            // "800x600p" fills four and is refused.
            if (std::sscanf(v.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || (x != 'x' && x != 'X') || w < 64 ||
                h < 64 || w > 16384 || h > 16384)
                return fail("--size takes WIDTHxHEIGHT, each 64 to 16384");
            o.windowWidth = w;
            o.windowHeight = h;
        } else {
            return fail("unknown option " + a);
        }
    }
    return true;
}

bool ShellOptions::usesTestHooks() const {
    return frames > 0 || !screenshot.empty() || (dialogModeGiven && dialogMode == DialogMode::Scripted) ||
           !dialogScript.empty() || !dialogLog.empty() || !input.empty() || !throttle;
}

bool ShellOptions::joinsInstanceChannel() const {
    if (!singleInstance) return false;
    return singleInstanceForced || !usesTestHooks();
}

ArgumentKind classifyArgument(const std::string& argument) {
    std::string l = lower(argument);
    if (l.compare(0, 10, "vavivazir:") == 0) return ArgumentKind::Link;
    std::string path = localPathOfArgument(argument);
    std::string lp = lower(path);
    if (lp.size() > 4 && lp.compare(lp.size() - 4, 4, ".pvf") == 0) return ArgumentKind::StyleFile;
    return ArgumentKind::Photo;
}

std::string localPathOfArgument(const std::string& argument) {
    if (lower(argument.substr(0, 7)) != "file://") return argument;
    std::string rest = argument.substr(7);
    // file://host/path: only the local host is a local file.
    size_t slash = rest.find('/');
    if (slash == std::string::npos) return argument;
    std::string host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") return argument;
    std::string encoded = rest.substr(slash), out;
    for (size_t i = 0; i < encoded.size(); i++) {
        // A "%" without two hex digits after it is copied as it stands.
        if (encoded[i] == '%' && i + 2 < encoded.size() && std::isxdigit(static_cast<unsigned char>(encoded[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(encoded[i + 2]))) {
            out.push_back(static_cast<char>(std::strtol(encoded.substr(i + 1, 2).c_str(), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(encoded[i]);
        }
    }
    return out;
}

// Events are appended to out, which is not cleared first; after a failure it still holds the steps
// before the bad one.
bool parseInputScript(const std::string& text, std::vector<InputEvent>& out, std::string* error) {
    std::string step;
    std::vector<std::string> steps;
    for (char c : text) {
        if (c == ';' || c == '\n') {
            steps.push_back(step);
            step.clear();
        } else {
            step.push_back(c);
        }
    }
    steps.push_back(step);
    for (const std::string& s : steps) {
        std::istringstream in(s);
        std::string word;
        InputEvent e;
        if (!(in >> e.frame)) {
            if (s.find_first_not_of(" \t\r") == std::string::npos) continue;  // empty step
            if (error) *error = "bad input step: " + s;
            return false;
        }
        in >> word;
        bool needsXY = true;
        if (word == "down") e.kind = InputEvent::Down;
        else if (word == "move") e.kind = InputEvent::Move;
        else if (word == "tap") e.kind = InputEvent::Tap;
        else if (word == "resize") e.kind = InputEvent::Resize;
        else if (word == "up") { e.kind = InputEvent::Up; needsXY = false; }
        else if (word == "quit") { e.kind = InputEvent::Quit; needsXY = false; }
        else {
            if (error) *error = "bad input step: " + s;
            return false;
        }
        // Anything after the expected numbers is ignored, and "up" and "quit" keep x and y at 0.
        if (needsXY && !(in >> e.x >> e.y)) {
            if (error) *error = "input step needs two numbers: " + s;
            return false;
        }
        if (e.frame < 0) {
            if (error) *error = "bad frame number: " + s;
            return false;
        }
        // "5 tap 10 20" becomes a down at frame 5 and an up at frame 7, both at 10, 20. The pair
        // is appended together, so out follows the script's order, not the frame numbers.
        if (e.kind == InputEvent::Tap) {
            InputEvent down = e, up = e;
            down.kind = InputEvent::Down;
            up.kind = InputEvent::Up;
            up.frame = e.frame + 2;
            out.push_back(down);
            out.push_back(up);
        } else {
            out.push_back(e);
        }
    }
    return true;
}

void fitWindowSize(int usableWidth, int usableHeight, int& width, int& height) {
    double f = 1.0;
    if (usableWidth > 0 && usableHeight > 0) {
        f = std::min({1.0, 0.92 * usableWidth / 640.0, 0.92 * usableHeight / 960.0});
        if (f < 0.25) f = 0.25;
    }
    width = static_cast<int>(std::lround(640 * f));
    height = static_cast<int>(std::lround(960 * f));
}

// A height of 720 gives 1.5; heights up to 480 give 1, and those from 1920 give 4.
float fittedUiScale(int drawableHeight) {
    float s = 2.0f * static_cast<float>(drawableHeight) / 960.0f;
    if (s < 1.0f) s = 1.0f;
    if (s > 4.0f) s = 4.0f;
    return s;
}
