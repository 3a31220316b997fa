/*
 * Makes one windowless OpenGL context for the process, draws into a framebuffer object of the
 * asked size, and turns the result into top-down pixels or a PNG. makeCurrent has to succeed
 * before readPixels, which takes its size from the one stored there and reads whatever framebuffer
 * is bound. A failed step leaves its text in the shared reason string.
 */
#include "testsupport/GLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <png.h>

#include <cstdio>

namespace gltest {

namespace {

// These entry points stay null until createContext has looked them up, so nothing may call them
// before that has succeeded.
PFNGLGENFRAMEBUFFERSPROC genFramebuffers;
PFNGLBINDFRAMEBUFFERPROC bindFramebuffer;
PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers;
PFNGLGENRENDERBUFFERSPROC genRenderbuffers;
PFNGLBINDRENDERBUFFERPROC bindRenderbuffer;
PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers;
PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage;
PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer;
PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus;

std::string reason;
// contextTried is set before the attempt, so a failure is remembered: later calls return false at
// once and the first reason stays readable.
bool contextTried = false, contextReady = false;
GLuint fbo = 0, colorRb = 0, depthRb = 0;
int fboW = 0, fboH = 0;

// F is deduced from the variable, so the cast always matches the pointer it fills. The false on a
// missing function stops the && chain in createContext at that name.
template <class F>
bool load(F& f, const char* name) {
    f = reinterpret_cast<F>(eglGetProcAddress(name));
    return f != nullptr;
}

bool createContext() {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        reason = "eglGetPlatformDisplayEXT missing";
        return false;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        reason = "surfaceless EGL display unavailable";
        return false;
    }
    // EGL starts out bound to OpenGL ES, so without this call eglCreateContext would not make a
    // desktop context.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        reason = "EGL has no desktop OpenGL";
        return false;
    }
    EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // count stays 0 when nothing matches; the context is then created with EGL_NO_CONFIG_KHR, tied
    // to no config.
    eglChooseConfig(display, configAttribs, &config, 1, &count);
    EGLint contextAttribs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                               EGL_NONE};
    EGLContext context =
        eglCreateContext(display, count > 0 ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttribs);
    // With no surface there is no default framebuffer to draw on, which is why the framebuffer
    // object functions below are required and their absence counts as failure.
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        reason = "cannot make a surfaceless GL context current";
        return false;
    }
    bool ok = load(genFramebuffers, "glGenFramebuffers") && load(bindFramebuffer, "glBindFramebuffer") &&
              load(deleteFramebuffers, "glDeleteFramebuffers") &&
              load(genRenderbuffers, "glGenRenderbuffers") && load(bindRenderbuffer, "glBindRenderbuffer") &&
              load(deleteRenderbuffers, "glDeleteRenderbuffers") &&
              load(renderbufferStorage, "glRenderbufferStorage") &&
              load(framebufferRenderbuffer, "glFramebufferRenderbuffer") &&
              load(checkFramebufferStatus, "glCheckFramebufferStatus");
    if (!ok) {
        reason = "framebuffer objects unavailable";
        return false;
    }
    return true;
}

}  // namespace

const std::string& failureReason() { return reason; }

bool makeCurrent(int w, int h) {
    if (!contextTried) {
        contextTried = true;
        contextReady = createContext();
    }
    if (!contextReady) return false;
    // Only a change of size rebuilds the framebuffer. Two calls with 640 x 960 share one and keep
    // its contents; a following 900 x 1200 deletes it with both renderbuffers and makes new ones.
    if (fbo && (w != fboW || h != fboH)) {
        bindFramebuffer(GL_FRAMEBUFFER, 0);
        deleteFramebuffers(1, &fbo);
        deleteRenderbuffers(1, &colorRb);
        deleteRenderbuffers(1, &depthRb);
        fbo = 0;
    }
    if (!fbo) {
        genFramebuffers(1, &fbo);
        bindFramebuffer(GL_FRAMEBUFFER, fbo);
        genRenderbuffers(1, &colorRb);
        bindRenderbuffer(GL_RENDERBUFFER, colorRb);
        renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb);
        genRenderbuffers(1, &depthRb);
        bindRenderbuffer(GL_RENDERBUFFER, depthRb);
        renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb);
        if (checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            reason = "incomplete framebuffer";
            return false;
        }
        fboW = w, fboH = h;
    }
    bindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, w, h);
    // GL can hold more than one error flag, so this loops until none is left. Errors from the
    // setup then can't be mistaken for errors of the test's own drawing.
    while (glGetError() != GL_NO_ERROR) {}
    return true;
}

Pixels readPixels() {
    Pixels p;
    p.width = fboW, p.height = fboH;
    std::vector<unsigned char> raw((size_t)fboW * fboH * 4);
    // Alignment 1 packs the rows without gaps, as the width * 4 stride below expects.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, fboW, fboH, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    p.rgba.resize(raw.size());
    size_t row = (size_t)fboW * 4;
    // GL delivers the bottom row first, so the rows are copied in reverse. With a height of 4, y =
    // 0 takes raw row 3 and y = 3 takes raw row 0.
    for (int y = 0; y < fboH; y++)
        std::copy(raw.begin() + (fboH - 1 - y) * row, raw.begin() + (fboH - y) * row,
                  p.rgba.begin() + y * row);
    return p;
}

bool writePng(const Pixels& p, const char* path) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, so a failure in any of the calls below frees the
    // write struct, closes the file and returns false.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, p.width, p.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < p.height; y++) png_write_row(png, const_cast<png_bytep>(p.at(0, y)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return true;
}

}  // namespace gltest
