// Fuzzes what happens to a command-line argument or a link handed over by the desktop: its kind
// (photo, style file, "vavivazir:" link), the local path of a "file://" URI, and for a link the
// style address it carries ("?url="), which must give a plain ".pvf" name when accepted.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/FuzzText.h"
#include "services/StyleDownload.h"
#include "platform/ShellOptions.h"

namespace {

void checkAddress(const std::string& url)
{
    GrowString fileName, styleName;
    if (!styleDownloadFileName(GrowString(url.c_str()), fileName, styleName))
        return;
    if (!startsWithIgnoringCase(url, "http://") && !startsWithIgnoringCase(url, "https://"))
        std::abort();
    const std::string name = fileName.c_str();
    if (name.empty() || name.find('/') != std::string::npos || name[0] == '.' ||
        !startsWithIgnoringCase(name.substr(name.size() < 4 ? 0 : name.size() - 4), ".pvf"))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string argument(reinterpret_cast<const char*>(data), size);
    argument = argument.c_str();  // an argument never holds a NUL
    const ArgumentKind kind = classifyArgument(argument);
    const std::string local = localPathOfArgument(argument);
    if (!startsWithIgnoringCase(argument, "file://") && local != argument)
        std::abort();
    if (kind == ArgumentKind::Link) {
        const std::size_t query = argument.find("?url=");
        if (query != std::string::npos)
            checkAddress(argument.substr(query + 5));
    }
    checkAddress(argument);
    return 0;
}
