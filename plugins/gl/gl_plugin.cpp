// The OpenGL renderer plug-in: an OpenGL 3.3 core context through EGL's surfaceless platform (a GPU or
// a software rasteriser), drawing into framebuffers of its own. The context lives on a thread of its
// own; every entry point hands its work to that thread and waits for the answer. The frame is lent to
// the engine by reading it back and taken back by uploading it; a present reads it back and hands it
// to the host's present.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/fixed/render_vertex.h"
#include "plugins/renderer_api.h"

#define EXPORTED extern "C" __attribute__((visibility("default")))

namespace {

// The OpenGL calls this plug-in makes, looked up through EGL.
#define GL_FUNCTIONS(X)                                                                                      \
    X(PFNGLGETSTRINGPROC, glGetString)                                                                       \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                                                           \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                                                           \
    X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                                                     \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)                                                 \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)                                             \
    X(PFNGLGENTEXTURESPROC, glGenTextures)                                                                   \
    X(PFNGLDELETETEXTURESPROC, glDeleteTextures)                                                             \
    X(PFNGLBINDTEXTUREPROC, glBindTexture)                                                                   \
    X(PFNGLTEXIMAGE2DPROC, glTexImage2D)                                                                     \
    X(PFNGLTEXSUBIMAGE2DPROC, glTexSubImage2D)                                                               \
    X(PFNGLTEXPARAMETERIPROC, glTexParameteri)                                                               \
    X(PFNGLVIEWPORTPROC, glViewport)                                                                         \
    X(PFNGLCLEARCOLORPROC, glClearColor)                                                                     \
    X(PFNGLCLEARDEPTHPROC, glClearDepth)                                                                     \
    X(PFNGLCLEARPROC, glClear)                                                                               \
    X(PFNGLENABLEPROC, glEnable)                                                                             \
    X(PFNGLDISABLEPROC, glDisable)                                                                           \
    X(PFNGLSCISSORPROC, glScissor)                                                                           \
    X(PFNGLDEPTHFUNCPROC, glDepthFunc)                                                                       \
    X(PFNGLPIXELSTOREIPROC, glPixelStorei)                                                                   \
    X(PFNGLREADPIXELSPROC, glReadPixels)                                                                     \
    X(PFNGLFINISHPROC, glFinish)                                                                             \
    X(PFNGLCREATESHADERPROC, glCreateShader)                                                                 \
    X(PFNGLSHADERSOURCEPROC, glShaderSource)                                                                 \
    X(PFNGLCOMPILESHADERPROC, glCompileShader)                                                               \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv)                                                                   \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                                                               \
    X(PFNGLATTACHSHADERPROC, glAttachShader)                                                                 \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram)                                                                   \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                                                                 \
    X(PFNGLUSEPROGRAMPROC, glUseProgram)                                                                     \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)                                                     \
    X(PFNGLUNIFORM2FPROC, glUniform2f)                                                                       \
    X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                                                           \
    X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                                                           \
    X(PFNGLGENBUFFERSPROC, glGenBuffers)                                                                     \
    X(PFNGLBINDBUFFERPROC, glBindBuffer)                                                                     \
    X(PFNGLBUFFERDATAPROC, glBufferData)                                                                     \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)                                           \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)                                                   \
    X(PFNGLDRAWARRAYSPROC, glDrawArrays)

struct SGl {
#define GL_MEMBER(type, name) type name = nullptr;
    GL_FUNCTIONS(GL_MEMBER)
#undef GL_MEMBER
};

// One drawn vertex: pixel position, depth, colour.
struct SGlVertex {
    float x, y, depth;
    float r, g, b, a;
};

const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 colour;
uniform vec2 frameSize;
out vec4 vColour;
void main() {
    // Top row first: frame row y is framebuffer row y, read back in the same order. The engine samples
    // a pixel at its whole position, OpenGL at its centre: move by half a pixel.
    vec2 at = position.xy + 0.5;
    gl_Position = vec4(at.x / frameSize.x * 2.0 - 1.0, at.y / frameSize.y * 2.0 - 1.0,
                       position.z, 1.0);
    vColour = colour;
}
)";
const char* const kFragmentShader = R"(#version 330 core
in vec4 vColour;
out vec4 fragColour;
void main() { fragColour = vColour; }
)";

class CGlRenderer {
  public:
    CGlRenderer() : thread_([this] { loop(); }) {}
    ~CGlRenderer() {
        run([this] {
            shutdownContext();
            return 1;
        });
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    // Runs work on the context's thread and waits for its result.
    int run(const std::function<int()>& work) {
        std::unique_lock<std::mutex> lock(mutex_);
        work_ = &work;
        done_ = false;
        wake_.notify_all();
        finished_.wait(lock, [this] { return done_; });
        return result_;
    }

    int init(SApiHost* host, SApiDllInitBlock* block) {
        host_ = host;
        block_ = block;
        if (!host || host->version != kRendererApiVersion) return 0;
        return run([this] { return createContext(); });
    }

    int setVideoMode(int width, int height, int bits, uint8_t** rows) {
        if (width <= 0 || height <= 0 || width > 4096 || height > 1200 || (bits != 16 && bits != 32))
            return 0;
        width_ = width;
        height_ = height;
        bits_ = bits;
        rows_ = rows;
        frame_.assign(static_cast<size_t>(width) * height * (bits / 8), 0);
        return run([this] { return createFrame(); });
    }

    int lockFrame() {
        if (!rows_ || locked_) return 0;
        run([this] { return readBack(); });
        saved_.assign(rows_, rows_ + height_);
        for (int y = 0; y < height_; ++y)
            rows_[y] = frame_.data() + static_cast<size_t>(y) * rowBytes();
        locked_ = true;
        return 1;
    }

    int unlockFrame() {
        if (!locked_) return 0;
        for (int y = 0; y < height_; ++y)
            rows_[y] = saved_[static_cast<size_t>(y)];
        locked_ = false;
        return run([this] { return upload(); });
    }

    int toggle() {
        if (!frameBuffer_) return 0;
        run([this] { return readBack(); });
        if (!host_ || !host_->present) return 1;
        return host_->present(host_, frame_.data(), width_, height_, rowBytes(), bits_);
    }

    int clear() {
        return run([this] {
            gl_.glDisable(GL_SCISSOR_TEST);
            gl_.glClearColor(0, 0, 0, 1);
            gl_.glClearDepth(0.0);
            gl_.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            return 1;
        });
    }

    int clearZBox(int x0, int x1, int y0, int y1) {
        return run([=, this] {
            if (x1 < x0 || y1 < y0) return 1;
            gl_.glEnable(GL_SCISSOR_TEST);
            gl_.glScissor(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
            gl_.glClearDepth(0.0);
            gl_.glClear(GL_DEPTH_BUFFER_BIT);
            gl_.glDisable(GL_SCISSOR_TEST);
            return 1;
        });
    }

    int setColorTable(const uint8_t* palette) {
        if (palette) std::memcpy(palette_, palette, sizeof palette_);
        return 1;
    }

    int drawPolygon(SRenderVertex* const* vertices, int count) {
        if (count < 3 || !frameBuffer_) return 0;
        // Flat colour from the engine's drawing colour.
        const uint32_t colour =
            block_ ? *reinterpret_cast<const uint32_t*>(block_->words[kInitColor]) & 0xFF : 0;
        const float r = palette_[3 * colour] / 255.0f, g = palette_[3 * colour + 1] / 255.0f,
                    b = palette_[3 * colour + 2] / 255.0f;
        std::vector<SGlVertex> fan;
        for (int i = 1; i + 1 < count; ++i)
            for (int k : {0, i, i + 1}) {
                const SRenderVertex& v = *vertices[k];
                fan.push_back({static_cast<float>(v.screenX) / 65536.0f,
                               static_cast<float>(v.screenY) / 65536.0f, 0.0f, r, g, b, 1.0f});
            }
        return drawTriangles(fan);
    }

    // Screen-space triangles in their vertices' colours.
    int drawScreenList(const SApiScreenVertex* vertices, int count, const uint16_t* indices, int triangles) {
        if (!vertices || !indices || count <= 0 || triangles <= 0 || !frameBuffer_) return 0;
        std::vector<SGlVertex> list;
        for (int t = 0; t < triangles; ++t) {
            const uint16_t* triple = indices + 3 * t;
            if (triple[0] >= count || triple[1] >= count || triple[2] >= count) continue;
            for (int k = 0; k < 3; ++k) {
                const SApiScreenVertex& v = vertices[triple[k]];
                list.push_back({v.x, v.y, 0.0f, static_cast<float>(v.color >> 16 & 0xFF) / 255.0f,
                                static_cast<float>(v.color >> 8 & 0xFF) / 255.0f,
                                static_cast<float>(v.color & 0xFF) / 255.0f, 1.0f});
            }
        }
        return drawTriangles(list);
    }

    const std::string& rendererName() const { return rendererName_; }

  private:
    int drawTriangles(const std::vector<SGlVertex>& list) {
        if (list.empty()) return 1;
        return run([&, this] {
            gl_.glUseProgram(program_);
            gl_.glUniform2f(frameSizeLocation_, static_cast<float>(width_), static_cast<float>(height_));
            gl_.glBindVertexArray(vertexArray_);
            gl_.glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
            gl_.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.size() * sizeof(SGlVertex)),
                             list.data(), GL_STREAM_DRAW);
            gl_.glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(list.size()));
            return 1;
        });
    }

    int rowBytes() const { return width_ * (bits_ / 8); }

    void loop() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return quit_ || work_ != nullptr; });
            if (work_) {
                result_ = (*work_)();
                work_ = nullptr;
                done_ = true;
                finished_.notify_all();
            } else if (quit_) {
                return;
            }
        }
    }

    int createContext() {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay) return 0;
        display_ = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display_ == EGL_NO_DISPLAY) return 0;
        if (!eglInitialize(display_, nullptr, nullptr)) {
            display_ = EGL_NO_DISPLAY;
            return 0;
        }
        if (!eglBindAPI(EGL_OPENGL_API)) return shutdownContext();
        const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint configs = 0;
        if (!eglChooseConfig(display_, configAttributes, &config, 1, &configs) || configs < 1)
            config = nullptr;
        const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                            3,
                                            EGL_CONTEXT_MINOR_VERSION,
                                            3,
                                            EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                            EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                            EGL_NONE};
        context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, contextAttributes);
        if (context_ == EGL_NO_CONTEXT) return shutdownContext();
        if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) return shutdownContext();
#define GL_LOAD(type, name)                                                                                  \
    gl_.name = reinterpret_cast<type>(eglGetProcAddress(#name));                                             \
    if (!gl_.name) return shutdownContext();
        GL_FUNCTIONS(GL_LOAD)
#undef GL_LOAD
        if (const GLubyte* name = gl_.glGetString(GL_RENDERER))
            rendererName_ = reinterpret_cast<const char*>(name);
        if (!createProgram()) return shutdownContext();
        return 1;
    }

    GLuint compile(GLenum kind, const char* source) {
        GLuint shader = gl_.glCreateShader(kind);
        gl_.glShaderSource(shader, 1, &source, nullptr);
        gl_.glCompileShader(shader);
        GLint ok = 0;
        gl_.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        return ok ? shader : 0;
    }

    int createProgram() {
        GLuint vertex = compile(GL_VERTEX_SHADER, kVertexShader);
        GLuint fragment = compile(GL_FRAGMENT_SHADER, kFragmentShader);
        if (!vertex || !fragment) return 0;
        program_ = gl_.glCreateProgram();
        gl_.glAttachShader(program_, vertex);
        gl_.glAttachShader(program_, fragment);
        gl_.glLinkProgram(program_);
        GLint ok = 0;
        gl_.glGetProgramiv(program_, GL_LINK_STATUS, &ok);
        if (!ok) return 0;
        frameSizeLocation_ = gl_.glGetUniformLocation(program_, "frameSize");
        gl_.glGenVertexArrays(1, &vertexArray_);
        gl_.glBindVertexArray(vertexArray_);
        gl_.glGenBuffers(1, &vertexBuffer_);
        gl_.glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
        gl_.glEnableVertexAttribArray(0);
        gl_.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SGlVertex), nullptr);
        gl_.glEnableVertexAttribArray(1);
        gl_.glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(SGlVertex),
                                  reinterpret_cast<const void*>(offsetof(SGlVertex, r)));
        return 1;
    }

    int shutdownContext() {
        if (display_ != EGL_NO_DISPLAY) {
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
            eglTerminate(display_);
        }
        context_ = EGL_NO_CONTEXT;
        display_ = EGL_NO_DISPLAY;
        frameBuffer_ = 0;
        return 0;
    }

    int createFrame() {
        if (context_ == EGL_NO_CONTEXT) return 0;
        if (frameBuffer_) {
            gl_.glDeleteFramebuffers(1, &frameBuffer_);
            gl_.glDeleteTextures(2, textures_);
        }
        gl_.glGenTextures(2, textures_);
        gl_.glBindTexture(GL_TEXTURE_2D, textures_[0]);
        gl_.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl_.glBindTexture(GL_TEXTURE_2D, textures_[1]);
        gl_.glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, width_, height_, 0, GL_DEPTH_COMPONENT,
                         GL_FLOAT, nullptr);
        gl_.glGenFramebuffers(1, &frameBuffer_);
        gl_.glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer_);
        gl_.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures_[0], 0);
        gl_.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, textures_[1], 0);
        if (gl_.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            frameBuffer_ = 0;
            return 0;
        }
        gl_.glViewport(0, 0, width_, height_);
        gl_.glClearColor(0, 0, 0, 1);
        gl_.glClearDepth(0.0);
        gl_.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return 1;
    }

    // The frame's pixels as the engine lays them: 0x00RRGGBB words or 5-6-5 halves, top row first.
    int readBack() {
        if (!frameBuffer_) return 0;
        gl_.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        if (bits_ == 32)
            gl_.glReadPixels(0, 0, width_, height_, GL_BGRA, GL_UNSIGNED_BYTE, frame_.data());
        else
            gl_.glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, frame_.data());
        if (bits_ == 32)
            for (size_t i = 3; i < frame_.size(); i += 4)
                frame_[i] = 0;
        return 1;
    }

    int upload() {
        if (!frameBuffer_) return 0;
        gl_.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl_.glBindTexture(GL_TEXTURE_2D, textures_[0]);
        if (bits_ == 32)
            gl_.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_BGRA, GL_UNSIGNED_BYTE,
                                frame_.data());
        else
            gl_.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_RGB, GL_UNSIGNED_SHORT_5_6_5,
                                frame_.data());
        return 1;
    }

    SGl gl_;
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
    GLuint frameBuffer_ = 0;
    GLuint textures_[2] = {};
    GLuint program_ = 0, vertexArray_ = 0, vertexBuffer_ = 0;
    GLint frameSizeLocation_ = -1;
    std::string rendererName_;
    SApiHost* host_ = nullptr;
    SApiDllInitBlock* block_ = nullptr;
    int width_ = 0, height_ = 0, bits_ = 32;
    uint8_t** rows_ = nullptr;
    std::vector<uint8_t> frame_;
    std::vector<uint8_t*> saved_;
    bool locked_ = false;
    uint8_t palette_[768] = {};

    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    const std::function<int()>* work_ = nullptr;
    bool done_ = false, quit_ = false;
    int result_ = 0;
    std::thread thread_;
};

CGlRenderer* gRenderer = nullptr;

} // namespace

EXPORTED int APIDLLInformation(void*, SApiDllInfo* info) {
    std::memset(info, 0, sizeof *info);
    std::snprintf(info->description, sizeof info->description, "OpenGL 3.3 renderer");
    std::snprintf(info->id, sizeof info->id, "morvale-gl");
    info->version = 0x0100;
    info->kind = 1;
    info->capabilities = 1;
    info->reservedCount = 16;
    return 1;
}

EXPORTED int APIDLLinit(SApiHost* host, SApiDllInitBlock* block) {
    delete gRenderer;
    gRenderer = new CGlRenderer;
    if (gRenderer->init(host, block)) return 1;
    delete gRenderer;
    gRenderer = nullptr;
    return 0;
}

EXPORTED int APIDLLkill() {
    delete gRenderer;
    gRenderer = nullptr;
    return 1;
}

EXPORTED int APIDLLsetVideoMode2(int width, int height, int bitsPerPixel, uint8_t** rows) {
    return gRenderer ? gRenderer->setVideoMode(width, height, bitsPerPixel, rows) : 0;
}
EXPORTED int APIDLLlockFrame() {
    return gRenderer ? gRenderer->lockFrame() : 0;
}
EXPORTED int APIDLLunlockFrame() {
    return gRenderer ? gRenderer->unlockFrame() : 0;
}
EXPORTED int APIDLLtoggle() {
    return gRenderer ? gRenderer->toggle() : 0;
}
EXPORTED int APIDLLclear() {
    return gRenderer ? gRenderer->clear() : 0;
}
EXPORTED int APIDLLclearZBuffer() {
    return gRenderer ? gRenderer->clearZBox(0, 4095, 0, 1199) : 0;
}
EXPORTED int APIDLLclearZBox(int x0, int x1, int y0, int y1) {
    return gRenderer ? gRenderer->clearZBox(x0, x1, y0, y1) : 0;
}
EXPORTED int APIDLLsetColorTable16(const uint8_t* palette, const uint16_t*) {
    return gRenderer ? gRenderer->setColorTable(palette) : 0;
}
EXPORTED int APIDLLdrawPolygon(SRenderVertex* vertices, int count, uint32_t) {
    if (!gRenderer || count < 3 || count > 64) return 0;
    SRenderVertex* pointers[64];
    for (int i = 0; i < count; ++i)
        pointers[i] = vertices + i;
    return gRenderer->drawPolygon(pointers, count);
}
EXPORTED int APIDLLdrawPolygon2(SRenderVertex** vertices, int count, uint32_t) {
    return gRenderer ? gRenderer->drawPolygon(vertices, count) : 0;
}
EXPORTED int APIDLLpolyListD3DTL(const void* vertices, int count, const uint16_t* indices, int triangles,
                                 uint32_t) {
    return gRenderer ? gRenderer->drawScreenList(static_cast<const SApiScreenVertex*>(vertices), count,
                                                 indices, triangles)
                     : 0;
}
EXPORTED int APIDLLbuildCardList(int* count, uintptr_t*, const char** names, uint32_t* vendorIds,
                                 uint32_t* deviceIds) {
    if (!gRenderer) return 0;
    if (count) *count = 1;
    if (names) names[0] = gRenderer->rendererName().c_str();
    if (vendorIds) vendorIds[0] = 0;
    if (deviceIds) deviceIds[0] = 0;
    return 1;
}
// The GL renderer's name, for the program's log.
EXPORTED const char* zandRendererName() {
    return gRenderer ? gRenderer->rendererName().c_str() : "";
}

// Entries the engine binds but this plug-in does not need: they accept and do nothing.
#define GL_PLUGIN_STUB(name, args)                                                                           \
    EXPORTED int name args {                                                                                 \
        return 1;                                                                                            \
    }
GL_PLUGIN_STUB(APIDLLsetVideoMode, (int, int, int))
GL_PLUGIN_STUB(APIDLLbeginScene, (void))
GL_PLUGIN_STUB(APIDLLendScene, (void))
GL_PLUGIN_STUB(APIDLLsync, (void))
GL_PLUGIN_STUB(APIDLLrestoreVideoMode, (void))
GL_PLUGIN_STUB(APIDLLselectTexture, (const void*, int, const uint8_t*, const uint8_t*, const uint8_t*))
GL_PLUGIN_STUB(APIDLLupdateTexture, (const void*, int, const uint8_t*, const uint8_t*, const uint8_t*))
GL_PLUGIN_STUB(APIDLLsetMipMapLevel, (int))
GL_PLUGIN_STUB(APIDLLaddParticle, (int, int))
GL_PLUGIN_STUB(APIDLLflushParticleList, (void))
GL_PLUGIN_STUB(APIDLLadd3dLine, (int, int, int))
GL_PLUGIN_STUB(APIDLLflushLineList, (void))
GL_PLUGIN_STUB(APIDLLsetFogColor, (int, int, int))
GL_PLUGIN_STUB(APIDLLGetDisplayContext, (void))
GL_PLUGIN_STUB(APIDLLReleaseDisplayContext, (void))
GL_PLUGIN_STUB(APIDLLmasterZBuffer, (int))
GL_PLUGIN_STUB(APIDLLrestoreZBuffer, (int, int, int, int, int))
GL_PLUGIN_STUB(APIDLLselectCard, (int))
GL_PLUGIN_STUB(APIDLLgetTextureInfo, (int))
EXPORTED int APIDLLgetVideoMemory(uint32_t* total, uint32_t* free, uint32_t* other) {
    if (total) *total = 0;
    if (free) *free = 0;
    if (other) *other = 0;
    return 1;
}
