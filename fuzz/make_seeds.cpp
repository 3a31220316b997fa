// Writes the generated seed files of the fuzz harnesses: fuzz_make_seeds FOLDER creates
// FOLDER/jpeg, png, tiff, webp (small pictures of many layouts, some with EXIF) and FOLDER/style
// (a document of every catalogue mod, and of compounds). Test fixtures and the default styles are
// added by scripts/fuzz.sh.
#include <cstdio>
#include <string>

#include <sys/stat.h>

#include "catalogue/ModCatalogue.h"
#include "engine/ImageModCompound.h"
#include "engine/StyleDocument.h"
#include "fuzz/SeedFiles.h"

using namespace seedfiles;

namespace {

// Goes up by one in put and writeStyle after each successful write, and main prints it at the end.
// A failed write exits the program at once, so the printed total never hides a missing seed.
int written = 0;

// The folder must already exist, since writing does not create it here. An empty byte vector
// counts as a failure just like a write error, so a generator that produced nothing stops the run
// instead of leaving an empty seed behind.
void put(const std::string& folder, const std::string& name, const Bytes& bytes)
{
    if (bytes.empty() || !writeFile(folder + "/" + name, bytes)) {
        std::fprintf(stderr, "fuzz_make_seeds: cannot write %s/%s\n", folder.c_str(), name.c_str());
        std::exit(1);
    }
    ++written;
}

// An EXIF block whose first directory holds only the orientation.
Bytes orientationExif(unsigned orientation)
{
    TiffBlock t;
    // A TIFF directory is a 16-bit entry count, the entries themselves, then the 32-bit offset of
    // the next directory. The count has to match the entry calls that follow, and the closing 0
    // ends the chain.
    t.u16(1);
    t.entry(0x0112, 3, 1, orientation);
    t.u32(0);
    return t.bytes;
}

// An EXIF block whose first directory names itself as the next one.
Bytes loopingExif()
{
    TiffBlock t;
    t.u16(2);
    t.entry(0x0112, 3, 1, 6);
    t.entry(0x8769, 4, 1, 8);  // the EXIF sub-directory is the first directory again
    // Offset 8 leads back to this same directory, so both the sub-directory link and the
    // next-directory link form a cycle. The orientation entry before them is still valid.
    t.u32(8);
    return t.bytes;
}

// The mods are only borrowed: nothing is deleted here, so the caller still owns them afterwards.
void writeStyle(const std::string& folder, const std::string& name, const GrowArray<ImageMod*>& mods)
{
    const std::string path = folder + "/" + name;
    if (!writeStyleFile(GrowString(path.c_str()), mods)) {
        std::fprintf(stderr, "fuzz_make_seeds: cannot write %s\n", path.c_str());
        std::exit(1);
    }
    ++written;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds FOLDER\n");
        return 2;
    }
    const std::string root = argv[1];
    // The empty first entry creates the root itself, which has to exist before its sub-folders.
    // mkdir makes one level only, so the parent of the root must be there already. Its result is
    // ignored because an existing folder is fine; a folder that is really missing shows up at the
    // first write into it.
    for (const char* sub : {"", "/jpeg", "/png", "/tiff", "/webp", "/style", "/download", "/defaults", "/url"})
        ::mkdir((root + sub).c_str(), 0755);

    const std::string jpeg = root + "/jpeg";
    const Bytes baseline = makeJpeg(19, 13, 3, false);
    put(jpeg, "baseline.jpg", baseline);
    put(jpeg, "progressive.jpg", makeJpeg(19, 13, 3, true));
    put(jpeg, "grey.jpg", makeJpeg(17, 9, 1, false));
    put(jpeg, "cmyk.jpg", makeJpeg(16, 16, 4, false));
    // Orientation 6 is a quarter turn, so the stored 19 by 13 picture is displayed as 13 by 19.
    // Orientation 3 on the next line is a half turn, which keeps 8 by 24.
    put(jpeg, "orientation6.jpg", withExifSegment(baseline, orientationExif(6)));
    put(jpeg, "orientation3.jpg", withExifSegment(makeJpeg(8, 24, 3, true), orientationExif(3)));
    put(jpeg, "looping-exif.jpg", withExifSegment(baseline, loopingExif()));

    const std::string png = root + "/png";
    put(png, "rgb8.png", makePng(13, 7, PNG_COLOR_TYPE_RGB, 8, false));
    put(png, "rgba8.png", makePng(13, 7, PNG_COLOR_TYPE_RGB_ALPHA, 8, false));
    put(png, "rgb16.png", makePng(5, 6, PNG_COLOR_TYPE_RGB, 16, false));
    put(png, "rgba16-interlaced.png", makePng(9, 9, PNG_COLOR_TYPE_RGB_ALPHA, 16, true));
    // Eleven pixels of 2 bits take 22 bits, so each row ends inside its third byte and leaves 2
    // bits unused.
    put(png, "grey2.png", makePng(11, 3, PNG_COLOR_TYPE_GRAY, 2, false));
    put(png, "grey-alpha.png", makePng(4, 4, PNG_COLOR_TYPE_GRAY_ALPHA, 8, true));
    put(png, "palette-trns.png", makePng(10, 5, PNG_COLOR_TYPE_PALETTE, 8, false, true));
    put(png, "grey-trns.png", makePng(6, 5, PNG_COLOR_TYPE_GRAY, 8, false, true));

    const std::string tiff = root + "/tiff";
    put(tiff, "rgb8.tif", makeTiff(9, 5, TiffLayout::Rgb8, 1));
    put(tiff, "rgb16.tif", makeTiff(5, 4, TiffLayout::Rgb16, 6));
    put(tiff, "rgba-associated.tif", makeTiff(4, 3, TiffLayout::RgbaAssociated));
    put(tiff, "rgba-unassociated.tif", makeTiff(4, 3, TiffLayout::RgbaUnassociated, 8));
    put(tiff, "grey8.tif", makeTiff(7, 3, TiffLayout::Grey8));
    put(tiff, "palette.tif", makeTiff(7, 3, TiffLayout::Palette, 3));
    // TIFF tile sides are multiples of 16, so 20 by 18 cannot be covered exactly and the tiles at
    // the edges carry padding.
    put(tiff, "tiled.tif", makeTiff(20, 18, TiffLayout::Tiled));
    put(tiff, "planar.tif", makeTiff(6, 4, TiffLayout::Planar));
    put(tiff, "lzw.tif", makeTiff(12, 6, TiffLayout::Lzw, 5));
    put(tiff, "ycbcr-jpeg.tif", makeTiff(16, 16, TiffLayout::YCbCrJpeg));

    const std::string webp = root + "/webp";
    put(webp, "lossy.webp", makeWebp(13, 9, false, false));
    put(webp, "lossy-alpha.webp", makeWebp(13, 9, false, true));
    put(webp, "lossless.webp", makeWebp(7, 5, true, false));
    put(webp, "lossless-alpha.webp", makeWebp(7, 5, true, true));
    put(webp, "extended.webp", withWebpCanvas(makeWebp(7, 5, true, false), 7, 5));

    // One document per catalogue mod at its defaults, and compounds holding several of them.
    const std::string style = root + "/style";
    const GrowArray<ImageMod*>& catalogue = allModPrototypes();
    for (int i = 0; i < catalogue.numThings; ++i) {
        GrowArray<ImageMod*> one;
        // The list holds the catalogue's own prototype, not a copy, so it must not go to
        // deleteModList as the compound list below does.
        one.push(catalogue.theArray[i]);
        writeStyle(style, "mod" + std::to_string(i) + ".pvf", one);
    }
    // The bound keeps start + 3 a valid index. With 20 mods, start is 0, 7 and 14, giving inner
    // groups 0-3, 7-10 and 14-17, while the extra mod of the outer compound comes from the other
    // end: 19, 12 and 5.
    for (int start = 0; start + 3 < catalogue.numThings; start += 7) {
        ImageModCompound* compound = new ImageModCompound(GrowString("Seed Style"));
        for (int k = 0; k < 4; ++k)
            compound->addSubMod(catalogue.theArray[start + k]->newInstance());
        ImageModCompound* outer = new ImageModCompound(GrowString("Outer"));
        outer->addSubMod(compound);
        outer->addSubMod(catalogue.theArray[catalogue.numThings - 1 - start]->newInstance());
        GrowArray<ImageMod*> list;
        list.push(outer);
        writeStyle(style, "compound" + std::to_string(start) + ".pvf", list);
        // This list can be deleted because its mods were made here with newInstance; the
        // prototypes stay untouched.
        deleteModList(list);
    }
    // Addresses followed by a body (download), defaults files, and command-line arguments or links.
    auto text = [](const std::string& t) { return Bytes(t.begin(), t.end()); };
    std::string smallStyle;
    {
        GrowArray<ImageMod*> one;
        one.push(catalogue.theArray[catalogue.numThings / 2]);
        writeStyle(style, "download-body.pvf", one);
        // Reading the file back gives the download seeds a body with exactly the bytes the style
        // writer produces.
        const Bytes body = readFile(style + "/download-body.pvf");
        smallStyle.assign(body.begin(), body.end());
    }
    const std::string download = root + "/download";
    put(download, "plain", text("https://styles.example.org/packs/Old_Film.pvf\n" + smallStyle));
    put(download, "escaped", text("http://example.org/a/b/My%20Style%5F2.PVF\n" + smallStyle));
    put(download, "html", text("https://example.org/x.pvf\n<html><body>Not Found</body></html>"));
    put(download, "query", text("https://example.org/x.pvf?dl=1\n" + smallStyle));
    // The newline is the last byte, so the body is empty, and the last path segment is only dots.
    put(download, "dots", text("https://example.org/..\n"));
    const std::string defaults = root + "/defaults";
    put(defaults, "typical", text("LastBorderName=Black Sq\nFiltersVersionInt=3\nstatLibrarySaves=12\n"));
    // The doubled backslashes put literal escape sequences into the file, while each single \n
    // ends a line. The defaults harness cuts at the first equals sign, so "k==x=y" yields the key
    // "k"; it takes no key from the other three lines.
    put(defaults, "escapes", text("a\\nb=line\\none\\rtwo\\\\\nk==x=y\n=novalue\nnoequals\n"));
    // 2147483646 is one below the largest 32-bit signed integer, and the harness increments this
    // very key. The value of k does not fit even 64 bits.
    put(defaults, "numbers", text("FuzzCounter=2147483646\nk=-99999999999999999999\na=0x10\n"));
    const std::string url = root + "/url";
    put(url, "link", text("vavivazir://?url=https://styles.example.org/Old_Film.pvf"));
    // The address after "?url=" is neither http nor https, and the harness aborts if such an
    // address is given a file name.
    put(url, "link-file", text("vavivazir://download?url=file:///etc/passwd.pvf"));
    put(url, "file-uri", text("file:///home/user/Pictures/My%20Photo.JPG"));
    put(url, "style", text("/tmp/Some Style.pvf"));
    put(url, "web", text("HTTPS://example.org/a%2F..%2Fb.pvf"));
    std::printf("fuzz_make_seeds: %d files in %s\n", written, root.c_str());
    return 0;
}
