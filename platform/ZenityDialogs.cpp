#include "platform/ZenityDialogs.h"

#include <cstdlib>

#include "services/PlatformFiles.h"

namespace {

std::string str(const GrowString& s) { return validUtf8(s.c_str()); }

// The title bar needs some text; the program's name stands in for an empty title.
std::string windowTitle(const DialogRequest& request) {
    std::string t = str(request.title);
    return t.empty() ? std::string("Vavivazir") : t;
}

std::string trimLineEnd(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

}  // namespace

std::string validUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size(), i = 0;
    while (i < n) {
        unsigned char c = s[i];
        size_t len = 0;
        unsigned cp = 0;
        if (c < 0x80) { out.push_back(static_cast<char>(c)); i++; continue; }
        if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; }
        bool ok = len > 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; k++) {
            if ((s[i + k] & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if (ok && ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
                   (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
            ok = false;
        if (ok) {
            out.append(text, i, len);
            i += len;
        } else {
            out.append("\xEF\xBF\xBD");
            i++;
        }
    }
    return out;
}

std::string escapeMarkup(const std::string& text) {
    std::string out;
    for (char c : validUtf8(text)) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

std::string escapeMnemonic(const std::string& text) {
    std::string out;
    for (char c : validUtf8(text)) {
        out.push_back(c);
        if (c == '_') out.push_back('_');
    }
    return out;
}

std::vector<std::string> zenityDialogCommand(const DialogRequest& request, const std::string& program) {
    std::vector<std::string> argv{program};
    std::string title = windowTitle(request);
    std::string message = str(request.message);
    switch (request.kind) {
    case kDialogActionSheet: {
        // A list of the choices; the hidden first column holds the answer index, so duplicate
        // labels (sub-mods of the same name) still answer with the right index.
        argv.insert(argv.end(), {"--list", "--title=" + title, "--text=" + escapeMarkup(str(request.title)),
                                 "--column=#", "--column=" + std::string("Choice"), "--hide-column=1",
                                 "--print-column=1", "--hide-header", "--ok-label=Choose",
                                 "--cancel-label=Cancel", "--width=360"});
        int rows = request.choices.numThings;
        int height = 120 + 36 * (rows < 12 ? rows : 12);
        argv.push_back("--height=" + std::to_string(height));
        for (int i = 0; i < request.choices.numThings; i++) {
            argv.push_back(std::to_string(i + 1));
            argv.push_back(str(request.choices.theArray[i]));
        }
        break;
    }
    case kDialogChoiceAlert: {
        // The first choice is the OK button, further ones are extra buttons (zenity prints the
        // label of a clicked extra button).
        argv.insert(argv.end(), {"--question", "--title=" + title, "--text=" + message, "--no-markup",
                                 "--cancel-label=Cancel"});
        if (request.choices.numThings > 0)
            argv.push_back("--ok-label=" + str(request.choices.theArray[0]));
        for (int i = 1; i < request.choices.numThings; i++)
            argv.push_back("--extra-button=" + str(request.choices.theArray[i]));
        break;
    }
    case kDialogTextPrompt:
        // The entry's text is no markup but a label with mnemonics: shown as it stands, with
        // every "_" doubled so that none is taken for a mnemonic.
        argv.insert(argv.end(), {"--entry", "--title=" + title, "--text=" + escapeMnemonic(message),
                                 "--ok-label=OK", "--cancel-label=Cancel"});
        break;
    default:
        argv.insert(argv.end(), {"--info", "--title=" + title, "--text=" + message, "--no-markup",
                                 "--ok-label=OK"});
        break;
    }
    return argv;
}

DialogAnswer zenityDialogAnswer(const DialogRequest& request, int exitCode, const std::string& output) {
    DialogAnswer answer;
    std::string printed = trimLineEnd(output);
    switch (request.kind) {
    case kDialogActionSheet:
        if (exitCode == 0) {
            // zenity prints the hidden index; anything unexpected (nothing selected) is Cancel.
            char* end = nullptr;
            long index = std::strtol(printed.c_str(), &end, 10);
            if (!printed.empty() && end != nullptr && *end == '\0' && index >= 1 &&
                index <= request.choices.numThings)
                answer.index = static_cast<int>(index);
        }
        break;
    case kDialogChoiceAlert:
        if (exitCode == 0 && request.choices.numThings > 0) {
            answer.index = 1;
        } else if (exitCode == 1 && !printed.empty()) {
            for (int i = 1; i < request.choices.numThings; i++)
                if (str(request.choices.theArray[i]) == printed) {
                    answer.index = i + 1;
                    break;
                }
        }
        break;
    case kDialogTextPrompt:
        // zenity cannot report text typed before Cancel: Cancel answers with no text.
        if (exitCode == 0) {
            answer.index = 1;
            answer.text = limitUtf8(GrowString(printed.c_str()), kPlatformTextLimit).c_str();
        }
        break;
    default:
        break;
    }
    if (request.kind != kDialogTextPrompt) answer.text = dialogButtonTitle(request, answer.index).c_str();
    return answer;
}

std::vector<std::string> zenityPhotoChooserCommand(const std::string& program) {
    return {program,
            "--file-selection",
            "--title=Choose a photo",
            "--file-filter=Photos | *.jpg *.jpeg *.JPG *.JPEG *.png *.PNG *.tif *.tiff *.TIF *.TIFF "
            "*.webp *.WEBP",
            "--file-filter=All files | *"};
}

std::string zenityChosenPath(int exitCode, const std::string& output) {
    if (exitCode != 0) return std::string();
    // A file name may itself end in a line break; zenity adds exactly one.
    std::string path = output;
    if (!path.empty() && path.back() == '\n') path.pop_back();
    return path;
}
