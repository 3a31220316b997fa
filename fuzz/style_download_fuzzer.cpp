// Fuzzes what a style download is checked with before anything is written: the first line of the
// input is the address (as the URL scheme or a web link hands it over), the rest the body that
// arrived. An accepted address must give a plain ".pvf" name in the style folder, and a body must
// be judged without fault.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "catalogue/ModCatalogue.h"
#include "fuzz/FuzzText.h"
#include "services/StyleDownload.h"

namespace {

void checkName(const std::string& url)
{
    GrowString fileName, styleName;
    if (!styleDownloadFileName(GrowString(url.c_str()), fileName, styleName))
        return;
    if (!startsWithIgnoringCase(url, "http://") && !startsWithIgnoringCase(url, "https://"))
        std::abort();
    const std::string name = fileName.c_str();
    const std::string stem = styleName.c_str();
    if (name.empty() || name.size() > 100 || name[0] == '.' || name.size() != stem.size() + 4 ||
        name.compare(0, stem.size(), stem) != 0 || stem.empty())
        std::abort();
    if (!startsWithIgnoringCase(name.substr(name.size() - 4), ".pvf"))
        std::abort();
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == '"' || c == '<' || c == '>')
            std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    allModPrototypes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    const void* newline = std::memchr(text, '\n', size);
    const std::size_t urlLength = newline ? static_cast<const char*>(newline) - text : size;
    const std::string url(text, std::strlen(std::string(text, urlLength).c_str()));
    checkName(url);
    // The address a "vavivazir://...?url=" link carries.
    const std::size_t query = url.find("?url=");
    if (query != std::string::npos)
        checkName(url.substr(query + 5));
    if (newline != nullptr) {
        const char* body = text + urlLength + 1;
        styleDocumentIsUsable(body, static_cast<long>(size - urlLength - 1), allModPrototypes());
    }
    return 0;
}
