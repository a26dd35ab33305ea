// Video files over FFmpeg: the demuxer, the decoders, picture conversion to 32-bit pixels and sound
// conversion to interleaved 16-bit samples. The FFmpeg libraries (and the many they load) are opened at the
// first movie, not at the program's start, which most runs would pay for nothing.
#include "platform/movie.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <dlfcn.h>

#include <algorithm>
#include <deque>
#include <string>

namespace platform {
namespace {

// The FFmpeg functions used, found in the libraries of the major versions the program was built with.
#define MORVALE_FFMPEG_FUNCTIONS(X)                                                                           \
    X(avformat, avformat_open_input)                                                                          \
    X(avformat, avformat_find_stream_info)                                                                    \
    X(avformat, av_find_best_stream)                                                                          \
    X(avformat, av_read_frame)                                                                                \
    X(avformat, avformat_close_input)                                                                         \
    X(avcodec, avcodec_find_decoder)                                                                          \
    X(avcodec, avcodec_alloc_context3)                                                                        \
    X(avcodec, avcodec_parameters_to_context)                                                                 \
    X(avcodec, avcodec_open2)                                                                                 \
    X(avcodec, avcodec_free_context)                                                                          \
    X(avcodec, avcodec_send_packet)                                                                           \
    X(avcodec, avcodec_receive_frame)                                                                         \
    X(avcodec, av_packet_alloc)                                                                               \
    X(avcodec, av_packet_free)                                                                                \
    X(avcodec, av_packet_unref)                                                                               \
    X(avutil, av_log_set_level)                                                                               \
    X(avutil, av_channel_layout_default)                                                                      \
    X(avutil, av_channel_layout_copy)                                                                         \
    X(avutil, av_channel_layout_uninit)                                                                       \
    X(avutil, av_frame_alloc)                                                                                 \
    X(avutil, av_frame_free)                                                                                  \
    X(avutil, av_frame_unref)                                                                                 \
    X(swscale, sws_getCachedContext)                                                                          \
    X(swscale, sws_scale)                                                                                     \
    X(swscale, sws_freeContext)                                                                               \
    X(swresample, swr_alloc_set_opts2)                                                                        \
    X(swresample, swr_init)                                                                                   \
    X(swresample, swr_free)                                                                                   \
    X(swresample, swr_get_out_samples)                                                                        \
    X(swresample, swr_convert)

// One pointer for each function in the list, typed from the FFmpeg headers by decltype, so that
// calls through it are checked like direct ones. The pointers may be called only when loaded is
// true; after a failure some of them are still null.
struct SFFmpeg {
#define MORVALE_FFMPEG_POINTER(library, name) decltype(&::name) name = nullptr;
    MORVALE_FFMPEG_FUNCTIONS(MORVALE_FFMPEG_POINTER)
#undef MORVALE_FFMPEG_POINTER
    bool loaded = false;
    std::string error; // why the libraries did not load
};

// Opens the libraries once; the answer stays for the run.
const SFFmpeg& ffmpeg() {
    // A local static, so the first caller does the loading and others wait for it. A failure is
    // kept as well: later calls get the same error without another try.
    static const SFFmpeg loaded = [] {
        SFFmpeg f;
        // Listed with the libraries the others depend on first: avutil serves all of them, and
        // avformat needs avcodec.
        struct SLibrary {
            const char* stem;
            int major;
            void* handle;
        } libraries[] = {{"avutil", LIBAVUTIL_VERSION_MAJOR, nullptr},
                         {"swresample", LIBSWRESAMPLE_VERSION_MAJOR, nullptr},
                         {"swscale", LIBSWSCALE_VERSION_MAJOR, nullptr},
                         {"avcodec", LIBAVCODEC_VERSION_MAJOR, nullptr},
                         {"avformat", LIBAVFORMAT_VERSION_MAJOR, nullptr}};
        for (SLibrary& library : libraries) {
            // A major of 60 for avcodec gives "libavcodec.so.60". The code below reads FFmpeg's
            // structs directly, and their layout holds only within a major version, so no other
            // one is tried.
            const std::string name = "lib" + std::string(library.stem) + ".so." + std::to_string(library.major);
            // RTLD_NOW makes an unresolved symbol fail here rather than in the middle of a movie.
            // The handles are not closed on success, as the function pointers are needed for the
            // rest of the run.
            library.handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!library.handle) {
                f.error = "cannot load " + name;
                return f;
            }
        }
        auto handle = [&](const char* stem) {
            for (const SLibrary& library : libraries)
                if (std::string(library.stem) == stem) return library.handle;
            return static_cast<void*>(nullptr);
        };
#define MORVALE_FFMPEG_FIND(library, name)                                                                    \
    f.name = reinterpret_cast<decltype(f.name)>(dlsym(handle(#library), #name));                              \
    if (!f.name) {                                                                                            \
        f.error = "no " #name " in lib" #library;                                                             \
        return f;                                                                                             \
    }
        // Returns at the first name not found, with loaded still false and the error naming the
        // function and its library.
        MORVALE_FFMPEG_FUNCTIONS(MORVALE_FFMPEG_FIND)
#undef MORVALE_FFMPEG_FIND
        f.loaded = true;
        return f;
    }();
    return loaded;
}

} // namespace

// Everything one open movie owns; closeMovieFile releases it. Packets go from format to a decoder,
// the decoded frames are converted, and the results wait in pending until readMovieChunk hands
// them out. The packet and frame are reused for each step.
struct MovieFile {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    int videoStream = -1, audioStream = -1;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    // Filled in by openMovieFile. Afterwards only hasAudio can change, to false when the sound
    // can't be converted.
    MovieInfo info;
    std::deque<MovieChunk> pending;
    // drained is set once the decoders have given up their last frames; failed remembers a read
    // error, which is reported only after the pending chunks are used up.
    bool drained = false, failed = false;
};

namespace {
constexpr int kMaxPictureSide = 4096;

// Returns a context the caller must free, or null when the codec is unknown or won't open.
// openMovieFile treats that as an error for video, but for sound it just leaves the movie silent.
AVCodecContext* openDecoder(AVStream* stream) {
    const AVCodec* codec = ffmpeg().avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return nullptr;
    AVCodecContext* context = ffmpeg().avcodec_alloc_context3(codec);
    if (!context) return nullptr;
    if (ffmpeg().avcodec_parameters_to_context(context, stream->codecpar) < 0 ||
        ffmpeg().avcodec_open2(context, codec, nullptr) < 0) {
        ffmpeg().avcodec_free_context(&context);
        return nullptr;
    }
    return context;
}

// Seconds since the stream's own start, or -1 when the frame carries no timestamp. With a time
// base of 1/90000, a start of 3000 and a timestamp of 183000 the result is 2.0. A time before the
// start is raised to 0, so a negative result can only mean "unknown".
double frameTime(const MovieFile* m, int streamIndex, const AVFrame* f) {
    int64_t pts = f->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) pts = f->pts;
    if (pts == AV_NOPTS_VALUE) return -1.0;
    AVStream* s = m->format->streams[streamIndex];
    double t = pts * av_q2d(s->time_base);
    if (s->start_time != AV_NOPTS_VALUE) t -= s->start_time * av_q2d(s->time_base);
    return std::max(0.0, t);
}

void convertPicture(MovieFile* m, const AVFrame* f) {
    // Such a frame is dropped, so a video chunk always holds info.width * info.height pixels.
    if (f->width != m->info.width || f->height != m->info.height) return; // a size change mid-stream
    // Gives back the same scaler while the parameters stay the same and a new one if the pixel
    // format changes, so the stored pointer must be replaced by the result each time.
    m->scaler = ffmpeg().sws_getCachedContext(m->scaler, f->width, f->height, static_cast<AVPixelFormat>(f->format),
                                     m->info.width, m->info.height, AV_PIX_FMT_BGR0, SWS_POINT, nullptr,
                                     nullptr, nullptr);
    if (!m->scaler) return;
    MovieChunk chunk;
    chunk.type = MovieChunkType::Video;
    chunk.time = frameTime(m, m->videoStream, f);
    chunk.pixels.assign(static_cast<size_t>(m->info.width) * m->info.height, 0);
    // The target is packed, so only the first plane is used, with rows of width * 4 bytes and no
    // padding.
    uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(chunk.pixels.data()), nullptr, nullptr, nullptr};
    int pitches[4] = {m->info.width * 4, 0, 0, 0};
    if (ffmpeg().sws_scale(m->scaler, f->data, f->linesize, 0, f->height, planes, pitches) <= 0) return;
    // The fourth byte of BGR0 is undefined; it is cleared so that pixels come out as 0x00RRGGBB.
    for (uint32_t& p : chunk.pixels)
        p &= 0x00FFFFFF;
    m->pending.push_back(std::move(chunk));
}

void convertSound(MovieFile* m, const AVFrame* f) {
    // Built from the first decoded frame, which tells the real sample format and rate, and kept
    // for the rest of the movie.
    if (!m->resampler) {
        AVChannelLayout out;
        ffmpeg().av_channel_layout_default(&out, m->info.audioChannels);
        AVChannelLayout in;
        // A frame without a usable layout gets the default one for the decoder's channel count, or
        // mono if that is unknown too.
        if (ffmpeg().av_channel_layout_copy(&in, &f->ch_layout) < 0 || in.nb_channels <= 0)
            ffmpeg().av_channel_layout_default(
                &in, m->audio->ch_layout.nb_channels > 0 ? m->audio->ch_layout.nb_channels : 1);
        int ok = ffmpeg().swr_alloc_set_opts2(&m->resampler, &out, AV_SAMPLE_FMT_S16, m->info.audioRate, &in,
                                     static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr);
        ffmpeg().av_channel_layout_uninit(&in);
        ffmpeg().av_channel_layout_uninit(&out);
        // Clearing hasAudio makes receiveFrames drop all later sound frames, so the movie goes on
        // without sound instead of failing.
        if (ok < 0 || ffmpeg().swr_init(m->resampler) < 0) {
            ffmpeg().swr_free(&m->resampler);
            m->info.hasAudio = false;
            return;
        }
    }
    // An upper bound that includes samples the resampler still holds; the buffer is cut to the
    // count really written after the conversion.
    int room = ffmpeg().swr_get_out_samples(m->resampler, f->nb_samples);
    if (room <= 0) return;
    MovieChunk chunk;
    chunk.type = MovieChunkType::Audio;
    chunk.time = frameTime(m, m->audioStream, f);
    // FFmpeg counts samples per channel, so 1024 of them in stereo take 1024 * 2 = 2048 values.
    chunk.samples.assign(static_cast<size_t>(room) * m->info.audioChannels, 0);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(chunk.samples.data())};
    // extended_data rather than data, since planar sound has one plane per channel and may have
    // more planes than data can list.
    int got =
        ffmpeg().swr_convert(m->resampler, out, room, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
    if (got <= 0) return;
    chunk.samples.resize(static_cast<size_t>(got) * m->info.audioChannels);
    m->pending.push_back(std::move(chunk));
}

// Takes every frame the decoder has ready.
void receiveFrames(MovieFile* m, AVCodecContext* decoder, bool isVideo) {
    // One packet may give no frame or several, so the loop runs until the decoder wants more
    // input, has ended or fails.
    while (ffmpeg().avcodec_receive_frame(decoder, m->frame) == 0) {
        if (isVideo)
            convertPicture(m, m->frame);
        else if (m->info.hasAudio)
            convertSound(m, m->frame);
        ffmpeg().av_frame_unref(m->frame);
    }
}

// A null packet tells a decoder that the input is over, and it then gives out the frames it held
// back for reordering. After that it takes no more packets, so this must run only once per movie;
// readMovieChunk tests drained for that.
void drainDecoders(MovieFile* m) {
    ffmpeg().avcodec_send_packet(m->video, nullptr);
    receiveFrames(m, m->video, true);
    if (m->audio) {
        ffmpeg().avcodec_send_packet(m->audio, nullptr);
        receiveFrames(m, m->audio, false);
    }
    m->drained = true;
}
} // namespace

// Returns a movie the caller must give to closeMovieFile, or null with the reason in error. Only a
// video stream is required; sound is optional.
MovieFile* openMovieFile(const char* path, std::string& error) {
    if (!ffmpeg().loaded) {
        error = ffmpeg().error;
        return nullptr;
    }
    ffmpeg().av_log_set_level(AV_LOG_QUIET);
    auto* m = new MovieFile;
    if (ffmpeg().avformat_open_input(&m->format, path, nullptr, nullptr) < 0) {
        error = "cannot open the file";
        // avformat_open_input frees the context itself when it fails, so only the struct is left
        // to delete. The later failures go through closeMovieFile.
        delete m;
        return nullptr;
    }
    if (ffmpeg().avformat_find_stream_info(m->format, nullptr) < 0) {
        error = "no stream information";
        closeMovieFile(m);
        return nullptr;
    }
    m->videoStream = ffmpeg().av_find_best_stream(m->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (m->videoStream >= 0) m->video = openDecoder(m->format->streams[m->videoStream]);
    // The limit bounds the memory per picture: 4096 * 4096 pixels of 4 bytes are 64 MiB.
    if (!m->video || m->video->width <= 0 || m->video->height <= 0 || m->video->width > kMaxPictureSide ||
        m->video->height > kMaxPictureSide) {
        error = "no video stream that can be decoded";
        closeMovieFile(m);
        return nullptr;
    }
    m->info.width = m->video->width;
    m->info.height = m->video->height;
    // The average rate is preferred and the stream's base rate is the second choice; 0.0 means
    // that neither is known. 30000/1001 gives about 29.97.
    AVRational rate = m->format->streams[m->videoStream]->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) rate = m->format->streams[m->videoStream]->r_frame_rate;
    m->info.framesPerSecond = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;

    // Passing the video stream as the related one prefers sound from the same program when a file
    // holds several.
    m->audioStream = ffmpeg().av_find_best_stream(m->format, AVMEDIA_TYPE_AUDIO, -1, m->videoStream, nullptr, 0);
    if (m->audioStream >= 0) m->audio = openDecoder(m->format->streams[m->audioStream]);
    // With a rate outside this range hasAudio stays false, and receiveFrames throws the decoded
    // sound away.
    if (m->audio && m->audio->sample_rate > 0 && m->audio->sample_rate <= 384000) {
        m->info.hasAudio = true;
        m->info.audioRate = m->audio->sample_rate;
        // Sound with more than two channels is mixed down to stereo by the resampler.
        m->info.audioChannels = m->audio->ch_layout.nb_channels >= 2 ? 2 : 1;
    }
    m->packet = ffmpeg().av_packet_alloc();
    m->frame = ffmpeg().av_frame_alloc();
    if (!m->packet || !m->frame) {
        error = "out of memory";
        closeMovieFile(m);
        return nullptr;
    }
    return m;
}

MovieInfo movieFileInfo(const MovieFile* movie) {
    return movie ? movie->info : MovieInfo{};
}

// Reads packets until at least one chunk is pending, then hands out the oldest. Chunks come in
// decoding order, so sound and video are not sorted by time against each other. Once the movie is
// over, further calls keep returning End or Error.
MovieChunkType readMovieChunk(MovieFile* m, MovieChunk& chunk) {
    if (!m) return MovieChunkType::Error;
    while (m->pending.empty()) {
        if (m->drained) {
            chunk = MovieChunk{};
            chunk.type = m->failed ? MovieChunkType::Error : MovieChunkType::End;
            return chunk.type;
        }
        int r = ffmpeg().av_read_frame(m->format, m->packet);
        if (r < 0) {
            // A read can fail at the plain end of the file, so only an error recorded by the I/O
            // layer counts as a failure.
            if (r != AVERROR_EOF && m->format->pb && m->format->pb->error) m->failed = true;
            // The drain may add chunks, so the loop condition is tested again before the end is
            // reported.
            drainDecoders(m);
            continue;
        }
        if (m->packet->stream_index == m->videoStream) {
            // A broken packet is skipped; the decoder recovers at the next key frame.
            if (ffmpeg().avcodec_send_packet(m->video, m->packet) == 0) receiveFrames(m, m->video, true);
        } else if (m->audio && m->packet->stream_index == m->audioStream) {
            if (ffmpeg().avcodec_send_packet(m->audio, m->packet) == 0) receiveFrames(m, m->audio, false);
        }
        // Runs for packets of unused streams too: each successful read hands over a reference that
        // must be dropped before the packet is filled again.
        ffmpeg().av_packet_unref(m->packet);
    }
    chunk = std::move(m->pending.front());
    m->pending.pop_front();
    return chunk.type;
}

// Also serves a half-opened movie: the free functions accept null members. The FFmpeg pointers are
// valid here, as a MovieFile is made only after the libraries have loaded.
void closeMovieFile(MovieFile* m) {
    if (!m) return;
    ffmpeg().sws_freeContext(m->scaler);
    ffmpeg().swr_free(&m->resampler);
    ffmpeg().av_frame_free(&m->frame);
    ffmpeg().av_packet_free(&m->packet);
    ffmpeg().avcodec_free_context(&m->video);
    ffmpeg().avcodec_free_context(&m->audio);
    ffmpeg().avformat_close_input(&m->format);
    delete m;
}

} // namespace platform
