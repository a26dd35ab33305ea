// One frame of the reference scene at 640 x 480 x 32 on one core: transform, light, select, clip and
// rasterise 2,000 lit, fogged, textured triangles (goal: at most 2 ms a frame, and at most twice the
// time of Mesa's llvmpipe on one thread drawing the same triangles through plain OpenGL, loaded at run
// time through EGL surfaceless and used only here). The front-end road draws the same frame as a
// model through the renderer: transform, light, each face's plane test and drawFaceList per texture
// run (goal: at most 1.15 times the rasteriser road). The frames are written as render_scene.png,
// render_scene_front_end.png and render_scene_llvmpipe.png in the current folder.
#include <benchmark/benchmark.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/2d/palette.h"
#include "engine/raster/span.h"
#include "engine/raster/texture_cache.h"
#include "engine/raster/vertex_light.h"
#include "engine/render/renderer.h"
#include "platform/png.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/raster_scenes.h"
#include "tests/fixtures/render_scenes.h"

namespace {

// Draws frames of the scene with `frame` into a 640 x 480 x 32 target as long as the benchmark asks,
// then writes the last one as `picture`.
template <typename Frame> void runSceneFrames(benchmark::State& state, const char* picture, Frame frame) {
    CRasterTarget target(640, 480, 32);
    setPixelFormatMasks(0xFF0000, 0xFF00, 0xFF);
    initTexture();
    initSpanKernels();
    loadReferenceSceneTextures();
    setReferenceSceneView();
    const SReferenceScene scene = buildReferenceScene();
    const std::vector<SFaceSlot> faces = referenceSceneFaces(scene, true);
    for (auto _ : state) {
        target.fillDepth(0);
        frame(scene, faces);
        benchmark::ClobberMemory();
    }
    std::vector<uint32_t> pixels(640 * 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            pixels[static_cast<size_t>(y) * 640 + x] = target.pixel(x, y) & 0xFFFFFF;
    platform::writePng(picture, 640, 480, pixels.data());
    state.counters["ms_per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1e-3,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    close3DTextures();
}

void BM_RenderScene(benchmark::State& state) {
    runSceneFrames(
        state, "render_scene.png",
        [](const SReferenceScene& scene, const std::vector<SFaceSlot>&) { drawReferenceScene(scene); });
}
BENCHMARK(BM_RenderScene)->Unit(benchmark::kMillisecond);

// The front end with clipping and plane culling on, as models draw.
void BM_RenderSceneFrontEnd(benchmark::State& state) {
    gRenderer->setClipping(1);
    gRenderer->setPlaneCulling(1);
    runSceneFrames(state, "render_scene_front_end.png",
                   [](const SReferenceScene& scene, const std::vector<SFaceSlot>& faces) {
                       prepareReferenceScene(scene);
                       drawReferenceSceneFaceLists(scene, faces);
                   });
}
BENCHMARK(BM_RenderSceneFrontEnd)->Unit(benchmark::kMillisecond);

// The OpenGL entry points the comparison uses, bound through eglGetProcAddress.
struct SGl {
    void (*clear)(GLbitfield);
    void (*clearColor)(GLfloat, GLfloat, GLfloat, GLfloat);
    void (*enable)(GLenum);
    void (*depthFunc)(GLenum);
    void (*viewport)(GLint, GLint, GLsizei, GLsizei);
    void (*matrixMode)(GLenum);
    void (*loadMatrixf)(const GLfloat*);
    void (*loadIdentity)();
    void (*genTextures)(GLsizei, GLuint*);
    void (*bindTexture)(GLenum, GLuint);
    void (*texImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
    void (*texParameteri)(GLenum, GLenum, GLint);
    void (*fogi)(GLenum, GLint);
    void (*fogf)(GLenum, GLfloat);
    void (*fogfv)(GLenum, const GLfloat*);
    void (*begin)(GLenum);
    void (*end)();
    void (*texCoord2f)(GLfloat, GLfloat);
    void (*color3ub)(GLubyte, GLubyte, GLubyte);
    void (*fogCoordf)(GLfloat);
    void (*vertex3f)(GLfloat, GLfloat, GLfloat);
    void (*finish)();
    void (*readPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
    void (*genFramebuffers)(GLsizei, GLuint*);
    void (*bindFramebuffer)(GLenum, GLuint);
    void (*genRenderbuffers)(GLsizei, GLuint*);
    void (*bindRenderbuffer)(GLenum, GLuint);
    void (*renderbufferStorage)(GLenum, GLenum, GLsizei, GLsizei);
    void (*framebufferRenderbuffer)(GLenum, GLenum, GLenum, GLuint);
};

template <typename F> bool bind(F& out, PFNEGLGETPROCADDRESSPROC get, const char* name) {
    out = reinterpret_cast<F>(get(name));
    return out != nullptr;
}

// An llvmpipe context on one thread drawing into a 640 x 480 framebuffer object; false when missing.
bool openLlvmpipe(SGl& gl, std::string& why) {
    setenv("LP_NUM_THREADS", "0", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    void* library = dlopen("libEGL.so.1", RTLD_NOW);
    if (!library) return why = "no libEGL.so.1", false;
    auto get = reinterpret_cast<PFNEGLGETPROCADDRESSPROC>(dlsym(library, "eglGetProcAddress"));
    if (!get) return why = "no eglGetProcAddress", false;
    auto platformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(get("eglGetPlatformDisplayEXT"));
    auto initialize = reinterpret_cast<EGLBoolean (*)(EGLDisplay, EGLint*, EGLint*)>(get("eglInitialize"));
    auto bindApi = reinterpret_cast<EGLBoolean (*)(EGLenum)>(get("eglBindAPI"));
    auto chooseConfig =
        reinterpret_cast<EGLBoolean (*)(EGLDisplay, const EGLint*, EGLConfig*, EGLint, EGLint*)>(
            get("eglChooseConfig"));
    auto createContext = reinterpret_cast<EGLContext (*)(EGLDisplay, EGLConfig, EGLContext, const EGLint*)>(
        get("eglCreateContext"));
    auto makeCurrent = reinterpret_cast<EGLBoolean (*)(EGLDisplay, EGLSurface, EGLSurface, EGLContext)>(
        get("eglMakeCurrent"));
    if (!platformDisplay || !initialize || !bindApi || !chooseConfig || !createContext || !makeCurrent)
        return why = "EGL entry points missing", false;
    EGLDisplay display = platformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !initialize(display, nullptr, nullptr))
        return why = "no surfaceless display", false;
    if (!bindApi(EGL_OPENGL_API)) return why = "no desktop OpenGL", false;
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    chooseConfig(display, configAttributes, &config, 1, &configs);
    EGLContext context = createContext(display, configs ? config : nullptr, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT || !makeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
        return why = "no context", false;
    const bool ok =
        bind(gl.clear, get, "glClear") && bind(gl.clearColor, get, "glClearColor") &&
        bind(gl.enable, get, "glEnable") && bind(gl.depthFunc, get, "glDepthFunc") &&
        bind(gl.viewport, get, "glViewport") && bind(gl.matrixMode, get, "glMatrixMode") &&
        bind(gl.loadMatrixf, get, "glLoadMatrixf") && bind(gl.loadIdentity, get, "glLoadIdentity") &&
        bind(gl.genTextures, get, "glGenTextures") && bind(gl.bindTexture, get, "glBindTexture") &&
        bind(gl.texImage2D, get, "glTexImage2D") && bind(gl.texParameteri, get, "glTexParameteri") &&
        bind(gl.fogi, get, "glFogi") && bind(gl.fogf, get, "glFogf") && bind(gl.fogfv, get, "glFogfv") &&
        bind(gl.begin, get, "glBegin") && bind(gl.end, get, "glEnd") &&
        bind(gl.texCoord2f, get, "glTexCoord2f") && bind(gl.color3ub, get, "glColor3ub") &&
        bind(gl.fogCoordf, get, "glFogCoordf") && bind(gl.vertex3f, get, "glVertex3f") &&
        bind(gl.finish, get, "glFinish") && bind(gl.readPixels, get, "glReadPixels") &&
        bind(gl.genFramebuffers, get, "glGenFramebuffers") &&
        bind(gl.bindFramebuffer, get, "glBindFramebuffer") &&
        bind(gl.genRenderbuffers, get, "glGenRenderbuffers") &&
        bind(gl.bindRenderbuffer, get, "glBindRenderbuffer") &&
        bind(gl.renderbufferStorage, get, "glRenderbufferStorage") &&
        bind(gl.framebufferRenderbuffer, get, "glFramebufferRenderbuffer");
    if (!ok) return why = "OpenGL entry points missing", false;
    GLuint framebuffer = 0, buffers[2] = {};
    gl.genFramebuffers(1, &framebuffer);
    gl.bindFramebuffer(0x8D40 /* GL_FRAMEBUFFER */, framebuffer);
    gl.genRenderbuffers(2, buffers);
    gl.bindRenderbuffer(0x8D41 /* GL_RENDERBUFFER */, buffers[0]);
    gl.renderbufferStorage(0x8D41, GL_RGBA8, 640, 480);
    gl.framebufferRenderbuffer(0x8D40, 0x8CE0 /* GL_COLOR_ATTACHMENT0 */, 0x8D41, buffers[0]);
    gl.bindRenderbuffer(0x8D41, buffers[1]);
    gl.renderbufferStorage(0x8D41, GL_DEPTH_COMPONENT24, 640, 480);
    gl.framebufferRenderbuffer(0x8D40, 0x8D00 /* GL_DEPTH_ATTACHMENT */, 0x8D41, buffers[1]);
    return true;
}

void BM_RenderSceneLlvmpipe(benchmark::State& state) {
    SGl gl{};
    std::string why;
    if (!openLlvmpipe(gl, why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    const SReferenceScene scene = buildReferenceScene();
    // The scene's eight textures as RGBA, built the way the cache's test textures are.
    initTexture();
    FrameBuffer.bitsPerPixel = 32;
    loadReferenceSceneTextures();
    GLuint textures[8];
    gl.genTextures(8, textures);
    for (int t = 0; t < 8; ++t) {
        char name[16];
        std::snprintf(name, sizeof name, "scene%d", t);
        STextureHandle h;
        std::snprintf(h.name, sizeof h.name, "%s", name);
        selectTexture(&h);
        std::vector<uint32_t> rgba(static_cast<size_t>(gTextureSide) * gTextureSide);
        for (size_t i = 0; i < rgba.size(); ++i) {
            const uint8_t* p = gTexturePalette + 3 * gTexturePixels[i];
            rgba[i] =
                0xFF000000u | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
        }
        gl.bindTexture(GL_TEXTURE_2D, textures[t]);
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, gTextureSide, gTextureSide, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                      rgba.data());
    }
    close3DTextures();
    setReferenceSceneView();
    gl.viewport(0, 0, 640, 480);
    gl.enable(GL_DEPTH_TEST);
    gl.enable(GL_TEXTURE_2D);
    gl.enable(GL_FOG);
    gl.depthFunc(GL_LESS);
    gl.fogi(GL_FOG_MODE, GL_LINEAR);
    gl.fogf(GL_FOG_START, 0.0f);
    gl.fogf(GL_FOG_END, 1.0f);
    gl.fogi(0x8450 /* GL_FOG_COORD_SRC */, 0x8451 /* GL_FOG_COORD */);
    const GLfloat fogColour[4] = {90 / 255.0f, 110 / 255.0f, 140 / 255.0f, 1};
    gl.fogfv(GL_FOG_COLOR, fogColour);
    // Clip coordinates: x 319/320, y 239/240 (upward), w = z, depth over 256 .. 100000.
    const float nearZ = 256, farZ = 100000;
    const GLfloat projection[16] = {319.0f / 320,
                                    0,
                                    0,
                                    0,
                                    0,
                                    239.0f / 240,
                                    0,
                                    0,
                                    0,
                                    0,
                                    (farZ + nearZ) / (farZ - nearZ),
                                    1,
                                    0,
                                    0,
                                    -2 * farZ * nearZ / (farZ - nearZ),
                                    0};
    gl.matrixMode(GL_PROJECTION);
    gl.loadMatrixf(projection);
    gl.matrixMode(GL_MODELVIEW);
    gl.loadIdentity();
    for (auto _ : state) {
        gl.clearColor(0, 0, 0, 0);
        gl.clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        int bound = -1;
        for (const SSceneTriangle& t : scene.triangles) {
            if (t.texture != bound) gl.bindTexture(GL_TEXTURE_2D, textures[bound = t.texture]);
            gl.begin(GL_TRIANGLES);
            for (int k = 0; k < 3; ++k) {
                const int32_t shade = vertexShade(t.normal[k][0], t.normal[k][1], t.normal[k][2]) - 256;
                const auto level = static_cast<GLubyte>(shade >= 4095 ? 255 : shade < 0 ? 0 : shade >> 4);
                const float fog = static_cast<float>(t.point[k][2] - 12000) / 36000.0f;
                gl.texCoord2f(static_cast<float>(t.u[k]) / (256.0f * 65536),
                              static_cast<float>(t.v[k]) / (256.0f * 65536));
                gl.color3ub(level, level, level);
                gl.fogCoordf(fog < 0 ? 0 : fog > 1 ? 1 : fog);
                gl.vertex3f(static_cast<float>(t.point[k][0]), static_cast<float>(t.point[k][1]),
                            static_cast<float>(t.point[k][2]));
            }
            gl.end();
        }
        gl.finish();
    }
    std::vector<uint32_t> frame(640 * 480), flipped(640 * 480);
    gl.readPixels(0, 0, 640, 480, GL_BGRA, GL_UNSIGNED_BYTE, frame.data());
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            flipped[static_cast<size_t>(479 - y) * 640 + x] =
                frame[static_cast<size_t>(y) * 640 + x] & 0xFFFFFF;
    platform::writePng("render_scene_llvmpipe.png", 640, 480, flipped.data());
    state.counters["ms_per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1e-3,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RenderSceneLlvmpipe)->Unit(benchmark::kMillisecond);

} // namespace
