// One frame of the reference scene at 640 x 480 x 32 on one core: transform, light, select, clip and
// rasterise 2,000 lit, fogged, textured triangles; and the same scene with every triangle grown about its
// centre so that it covers the frame three times over (goal: at most 2 ms a frame, and at most half the
// time of Mesa's llvmpipe drawing the same triangles batched, one vertex buffer per texture, on one thread
// and on its default threads; llvmpipe is loaded at run time through EGL surfaceless in a child process per
// thread count, since it reads its thread count once). Each software benchmark reports the frame's
// fragment count. The front-end road draws the same frame as a model through the renderer: transform,
// light, each face's plane test and drawFaceList per texture run (goal: at most 1.15 times the rasteriser
// road). The frames are written as render_scene*.png in the current folder.
#include <benchmark/benchmark.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/2d/display_list.h"
#include "engine/2d/palette.h"
#include "engine/raster/poly_clipper.h"
#include "engine/raster/span.h"
#include "engine/raster/texture_cache.h"
#include "engine/raster/vertex_light.h"
#include "engine/render/renderer.h"
#include "platform/png.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/raster_scenes.h"
#include "tests/fixtures/render_scenes.h"

namespace {

// Each triangle of the dense scene is grown about its centre by this factor, which brings the scene's
// fragments from about 1.6 to about 3 times the frame's pixels.
constexpr double kDenseGrowth = 1.37;

SReferenceScene buildDenseScene() {
    SReferenceScene scene = buildReferenceScene();
    for (SSceneTriangle& t : scene.triangles)
        for (int axis = 0; axis < 3; ++axis) {
            const double centre = (t.point[0][axis] + t.point[1][axis] + t.point[2][axis]) / 3.0;
            for (int k = 0; k < 3; ++k)
                t.point[k][axis] = static_cast<int32_t>(centre + (t.point[k][axis] - centre) * kDenseGrowth);
        }
    return scene;
}

const SReferenceScene& sceneOf(int which) {
    static const SReferenceScene reference = buildReferenceScene();
    static const SReferenceScene dense = buildDenseScene();
    return which == 3 ? dense : reference;
}

// The pixels the span routine is asked for, row by row, without drawing them.
uint64_t gFragments = 0, gRows = 0;
void countRow(int, SScanEdge* a, SScanEdge* b) {
    ++gRows;
    const auto xa = static_cast<int>(static_cast<uint32_t>(a->x) >> 16);
    const auto xb = static_cast<int>(static_cast<uint32_t>(b->x) >> 16);
    gFragments += static_cast<uint64_t>(xa < xb ? xb - xa : xa - xb);
}

// The scene's fragments after clipping, before the depth test (the current view and textures).
uint64_t countFragments(const SReferenceScene& scene) {
    prepareReferenceScene(scene);
    gRenderMode = 0xCD;
    gDepthMode = DM_VERTEX_RECIPROCAL;
    gSpanRoutine = countRow;
    gFragments = gRows = 0;
    for (int i = 0; i < static_cast<int>(scene.triangles.size()); ++i) {
        const int indices[3] = {3 * i, 3 * i + 1, 3 * i + 2};
        clipAndScanPolygon(3, indices);
    }
    return gFragments;
}

void writeFrame(const char* picture, const CRasterTarget& target) {
    std::vector<uint32_t> pixels(640 * 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            pixels[static_cast<size_t>(y) * 640 + x] = target.pixel(x, y) & 0xFFFFFF;
    platform::writePng(picture, 640, 480, pixels.data());
}

// Draws frames of the scene with `frame` into a 640 x 480 x 32 target as long as the benchmark asks,
// then writes the last one as `picture`.
template <typename Frame>
void runSceneFrames(benchmark::State& state, const SReferenceScene& scene, const char* picture, Frame frame) {
    CRasterTarget target(640, 480, 32);
    setPixelFormatMasks(0xFF0000, 0xFF00, 0xFF);
    initTexture();
    initSpanKernels();
    loadReferenceSceneTextures();
    setReferenceSceneView();
    const std::vector<SFaceSlot> faces = referenceSceneFaces(scene, true);
    const double fragments = static_cast<double>(countFragments(scene));
    for (auto _ : state) {
        target.fillDepth(0);
        frame(scene, faces);
        benchmark::ClobberMemory();
    }
    writeFrame(picture, target);
    state.counters["ms_per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1e-3,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["fragments"] = fragments;
    state.counters["depth_complexity"] = fragments / (640.0 * 480.0);
    state.counters["rows"] = static_cast<double>(gRows);
    close3DTextures();
}

// Argument: 1 the reference scene, 3 the dense one.
void BM_RenderScene(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    runSceneFrames(
        state, sceneOf(which), which == 3 ? "render_scene_dense.png" : "render_scene.png",
        [](const SReferenceScene& scene, const std::vector<SFaceSlot>&) { drawReferenceScene(scene); });
}
BENCHMARK(BM_RenderScene)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

// The front end with clipping and plane culling on, as models draw.
void BM_RenderSceneFrontEnd(benchmark::State& state) {
    gRenderer->setClipping(1);
    gRenderer->setPlaneCulling(1);
    runSceneFrames(state, sceneOf(1), "render_scene_front_end.png",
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
    void (*finish)();
    void (*readPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
    void (*genFramebuffers)(GLsizei, GLuint*);
    void (*bindFramebuffer)(GLenum, GLuint);
    void (*genRenderbuffers)(GLsizei, GLuint*);
    void (*bindRenderbuffer)(GLenum, GLuint);
    void (*renderbufferStorage)(GLenum, GLenum, GLsizei, GLsizei);
    void (*framebufferRenderbuffer)(GLenum, GLenum, GLenum, GLuint);
    void (*genBuffers)(GLsizei, GLuint*);
    void (*bindBuffer)(GLenum, GLuint);
    void (*bufferData)(GLenum, GLsizeiptr, const void*, GLenum);
    void (*enableClientState)(GLenum);
    void (*vertexPointer)(GLint, GLenum, GLsizei, const void*);
    void (*texCoordPointer)(GLint, GLenum, GLsizei, const void*);
    void (*colorPointer)(GLint, GLenum, GLsizei, const void*);
    void (*fogCoordPointer)(GLenum, GLsizei, const void*);
    void (*drawArrays)(GLenum, GLint, GLsizei);
};

template <typename F> bool bind(F& out, PFNEGLGETPROCADDRESSPROC get, const char* name) {
    out = reinterpret_cast<F>(get(name));
    return out != nullptr;
}

// An llvmpipe context with `threads` drawing threads (0: it draws on the calling thread) into a 640 x 480
// framebuffer object; false when missing.
bool openLlvmpipe(SGl& gl, int threads, std::string& why) {
    setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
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
        bind(gl.finish, get, "glFinish") && bind(gl.readPixels, get, "glReadPixels") &&
        bind(gl.genFramebuffers, get, "glGenFramebuffers") &&
        bind(gl.bindFramebuffer, get, "glBindFramebuffer") &&
        bind(gl.genRenderbuffers, get, "glGenRenderbuffers") &&
        bind(gl.bindRenderbuffer, get, "glBindRenderbuffer") &&
        bind(gl.renderbufferStorage, get, "glRenderbufferStorage") &&
        bind(gl.framebufferRenderbuffer, get, "glFramebufferRenderbuffer") &&
        bind(gl.genBuffers, get, "glGenBuffers") && bind(gl.bindBuffer, get, "glBindBuffer") &&
        bind(gl.bufferData, get, "glBufferData") && bind(gl.enableClientState, get, "glEnableClientState") &&
        bind(gl.vertexPointer, get, "glVertexPointer") &&
        bind(gl.texCoordPointer, get, "glTexCoordPointer") && bind(gl.colorPointer, get, "glColorPointer") &&
        bind(gl.fogCoordPointer, get, "glFogCoordPointer") && bind(gl.drawArrays, get, "glDrawArrays");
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

// One vertex of the batched peer: position, texture coordinates, grey level and fog coordinate.
struct SGlVertex {
    float x, y, z, s, t;
    uint8_t colour[4];
    float fog;
};

// The scene for the peer: its eight textures as RGBA, and its triangles' vertices grouped by texture
// with the shades the software computes (the lighting is done once here, not in each frame).
struct SGlScene {
    int sides[8];
    std::vector<uint32_t> rgba[8];
    std::vector<SGlVertex> vertices[8];
};

SGlScene glSceneOf(const SReferenceScene& scene) {
    SGlScene out;
    initTexture();
    FrameBuffer.bitsPerPixel = 32;
    loadReferenceSceneTextures();
    for (int t = 0; t < 8; ++t) {
        selectTexture(referenceSceneTexture(t));
        out.sides[t] = gTextureSide;
        out.rgba[t].resize(static_cast<size_t>(gTextureSide) * gTextureSide);
        for (size_t i = 0; i < out.rgba[t].size(); ++i) {
            const uint8_t* p = gTexturePalette + 3 * gTexturePixels[i];
            out.rgba[t][i] =
                0xFF000000u | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
        }
    }
    close3DTextures();
    setReferenceSceneView();
    for (const SSceneTriangle& t : scene.triangles)
        for (int k = 0; k < 3; ++k) {
            const int32_t shade = vertexShade(t.normal[k][0], t.normal[k][1], t.normal[k][2]) - 256;
            const auto level = static_cast<uint8_t>(shade >= 4095 ? 255 : shade < 0 ? 0 : shade >> 4);
            const float fog = static_cast<float>(t.point[k][2] - 12000) / 36000.0f;
            out.vertices[t.texture].push_back({static_cast<float>(t.point[k][0]),
                                               static_cast<float>(t.point[k][1]),
                                               static_cast<float>(t.point[k][2]),
                                               static_cast<float>(t.u[k]) / (256.0f * 65536),
                                               static_cast<float>(t.v[k]) / (256.0f * 65536),
                                               {level, level, level, 255},
                                               fog < 0   ? 0
                                               : fog > 1 ? 1
                                                         : fog});
        }
    return out;
}

// In the child process: sets llvmpipe up, draws frames for about a second after two unmeasured ones and
// returns the mean milliseconds a frame (negative with `why` on failure). Writes the last frame.
double llvmpipeFrames(const SGlScene& scene, int threads, const char* picture, std::string& why) {
    SGl gl{};
    if (!openLlvmpipe(gl, threads, why)) return -1;
    GLuint textures[8], buffers[8];
    gl.genTextures(8, textures);
    gl.genBuffers(8, buffers);
    for (int t = 0; t < 8; ++t) {
        gl.bindTexture(GL_TEXTURE_2D, textures[t]);
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, scene.sides[t], scene.sides[t], 0, GL_RGBA,
                      GL_UNSIGNED_BYTE, scene.rgba[t].data());
        gl.bindBuffer(0x8892 /* GL_ARRAY_BUFFER */, buffers[t]);
        gl.bufferData(0x8892, static_cast<GLsizeiptr>(scene.vertices[t].size() * sizeof(SGlVertex)),
                      scene.vertices[t].data(), 0x88E4 /* GL_STATIC_DRAW */);
    }
    gl.enableClientState(GL_VERTEX_ARRAY);
    gl.enableClientState(GL_TEXTURE_COORD_ARRAY);
    gl.enableClientState(GL_COLOR_ARRAY);
    gl.enableClientState(0x8457 /* GL_FOG_COORD_ARRAY */);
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
    const auto frame = [&] {
        gl.clearColor(0, 0, 0, 0);
        gl.clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (int t = 0; t < 8; ++t) {
            gl.bindTexture(GL_TEXTURE_2D, textures[t]);
            gl.bindBuffer(0x8892, buffers[t]);
            const auto* base = static_cast<const char*>(nullptr);
            gl.vertexPointer(3, GL_FLOAT, sizeof(SGlVertex), base + offsetof(SGlVertex, x));
            gl.texCoordPointer(2, GL_FLOAT, sizeof(SGlVertex), base + offsetof(SGlVertex, s));
            gl.colorPointer(4, GL_UNSIGNED_BYTE, sizeof(SGlVertex), base + offsetof(SGlVertex, colour));
            gl.fogCoordPointer(GL_FLOAT, sizeof(SGlVertex), base + offsetof(SGlVertex, fog));
            gl.drawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(scene.vertices[t].size()));
        }
        gl.finish();
    };
    frame();
    frame();
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    int frames = 0;
    double seconds = 0;
    do {
        frame();
        ++frames;
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    } while (seconds < 1.0 || frames < 10);
    std::vector<uint32_t> pixels(640 * 480), flipped(640 * 480);
    gl.readPixels(0, 0, 640, 480, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            flipped[static_cast<size_t>(479 - y) * 640 + x] =
                pixels[static_cast<size_t>(y) * 640 + x] & 0xFFFFFF;
    platform::writePng(picture, 640, 480, flipped.data());
    return seconds * 1000 / frames;
}

// Arguments: the scene (1 reference, 3 dense) and llvmpipe's LP_NUM_THREADS. One measured run in a
// child process; the time is the child's mean frame.
void BM_RenderSceneLlvmpipe(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0)), threads = static_cast<int>(state.range(1));
    const SGlScene scene = glSceneOf(sceneOf(which));
    const std::string picture = std::string("render_scene") + (which == 3 ? "_dense" : "") + "_llvmpipe" +
                                std::to_string(threads) + ".png";
    int channel[2];
    if (pipe(channel) != 0) return state.SkipWithError("no pipe");
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        std::string why;
        const double ms = llvmpipeFrames(scene, threads, picture.c_str(), why);
        char message[256];
        std::snprintf(message, sizeof message, "%.6f %s", ms, why.c_str());
        const ssize_t written = write(channel[1], message, std::strlen(message) + 1);
        _exit(written > 0 ? 0 : 1);
    }
    close(channel[1]);
    char message[256] = {};
    size_t got = 0;
    for (ssize_t r;
         got < sizeof message - 1 && (r = read(channel[0], message + got, sizeof message - 1 - got)) > 0;)
        got += static_cast<size_t>(r);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    double ms = -1;
    char why[200] = "no answer from the child";
    if (got) std::sscanf(message, "%lf %199[^\n]", &ms, why);
    for (auto _ : state)
        state.SetIterationTime(ms > 0 ? ms / 1000 : 0);
    if (ms <= 0) return state.SkipWithError(why);
    state.counters["ms_per_frame"] = ms;
}
BENCHMARK(BM_RenderSceneLlvmpipe)
    ->ArgsProduct({{1, 3}, {1, 0}})
    ->ArgNames({"scene", "threads"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
