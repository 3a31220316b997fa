// The scene keeps to the fixed-function calls of OpenGL ES 1.1, so that it stays portable to an ES 1
// context; only the compatibility header may name the desktop forms of the four float-only calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

// Scans the source text of the scene folder instead of running it, so a call counts even on a path
// no test reaches.
TEST(SceneGLSubset, OnlyES11FixedFunctionCalls)
{
    const std::set<std::string> es11 = {
        "glActiveTexture", "glAlphaFunc", "glBindTexture", "glBlendFunc", "glClear", "glClearColor",
        "glClearDepthf", "glClientActiveTexture", "glColor4f", "glCullFace", "glDeleteTextures", "glDepthFunc",
        "glDepthRangef", "glDisable", "glDisableClientState", "glDrawArrays", "glEnable", "glEnableClientState",
        "glFrustumf", "glGenTextures", "glGetFloatv", "glLightf", "glLightfv", "glLoadIdentity",
        "glLoadMatrixf", "glMaterialf", "glMaterialfv", "glMatrixMode", "glMultMatrixf", "glOrthof",
        "glPixelStorei", "glPopMatrix", "glPushMatrix", "glRotatef", "glScalef", "glScissor", "glShadeModel",
        "glTexCoordPointer", "glTexEnvi", "glTexImage2D", "glTexParameteri", "glTexSubImage2D", "glTranslatef",
        "glVertexPointer", "glViewport"};
    const std::set<std::string> desktopForms = {"glOrtho", "glFrustum", "glClearDepth", "glDepthRange"};
    // Captures a name made of gl and a capital when an opening bracket follows, with or without
    // space between. Types such as GLfloat start with capitals and do not match; a name in a
    // comment does if a bracket follows it.
    const std::regex call(R"(\b(gl[A-Z][A-Za-z0-9]*)\s*\()");
    int files = 0;
    // Looks at the folder itself, without its subfolders.
    for (const auto& entry : std::filesystem::directory_iterator(std::string(VV_SOURCE_DIR) + "/scene")) {
        std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h")
            continue;
        files++;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        std::string s = text.str();
        for (std::sregex_iterator it(s.begin(), s.end(), call), end; it != end; ++it) {
            std::string fn = (*it)[1];
            // A call to glOrtho passes in GLES1.h and fails in other files, while glOrthof passes
            // everywhere.
            bool allowed = es11.count(fn) || (name == "GLES1.h" && desktopForms.count(fn));
            EXPECT_TRUE(allowed) << fn << " in scene/" << name;
        }
    }
    // Without this an empty folder would pass with nothing checked; at least 11 sources must have
    // been read.
    EXPECT_GT(files, 10);
}

}  // namespace
