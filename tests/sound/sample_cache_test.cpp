// The sample cache and streams: whole loads against streams at the 2 MB line, eviction order, stats,
// flush, cache hits, streamed WAV and MPEG files played exactly across refills.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/file/data_path.h"
#include "sound/mp3/mp3_decoder.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/sound/sound_test_support.h"

namespace {
// Gives the device output expected for one 16-bit source sample. The scaling by 1/32768 is done in
// single precision before widening, so 16384 becomes 0.5 before out16 turns it into a device
// value; the playback tests compare against this with no tolerance.
int rendered16(int value) {
    return out16(double(float(value) * (1.0f / 32768.0f)));
}

// A 16-bit mono WAV whose sample bytes are `bytes` long (the file 44 bytes more).
std::string wavOfBytes(int bytes) {
    return wavFile(std::string(size_t(bytes), '\x01'));
}

// Looks straight into gSampleCache, so a test can tell whether a sample is still held and in which
// entry.
class SampleCache : public SoundCoreTest {
  protected:
    SfxSample* entryOf(const char* name) {
        // The comparison is case-sensitive, so the name must be spelled as the entry stores it. A
        // null result is how the tests see that a sample has been evicted or freed.
        for (SfxSample& e : gSampleCache)
            if (std::strcmp(e.info.name, name) == 0) return &e;
        return nullptr;
    }
    int cacheIndexOf(const char* name) {
        SfxSample* e = entryOf(name);
        return e ? int(e - gSampleCache) : -1;
    }
};
} // namespace

TEST_F(SampleCache, TwoMegabytesLoadWholeAndOneByteMoreStreams) {
    ASSERT_NE(openPullDevice(driver, 16, 2, 22050), nullptr);
    const int limit = 2097152;
    SWavOptions mono;
    SWavOptions plusOne;
    // One byte after the audio makes the file larger without changing its sample data, so the
    // choice to stream follows file size and not sample length.
    plusOne.trailing = "x";
    SWavOptions stereo;
    stereo.channels = 2;
    // 2097108 data bytes plus the 44-byte header make exactly 2097152, the largest file still
    // loaded whole.
    writeSound("whole.wav", wavFile(std::string(size_t(limit - 44), '\x02'), mono));
    writeSound("whole2.wav", wavFile(std::string(size_t(limit - 44), '\x02'), stereo));
    writeSound("stream.wav", wavFile(std::string(size_t(limit - 44), '\x02'), plusOne));
    EXPECT_EQ(std::filesystem::file_size(tree.root() + "/sound/stream.wav"), uintmax_t(limit + 1));
    const SfxHandle whole = startSfx2D("whole.wav");
    const SfxHandle whole2 = startSfx2D("whole2.wav");
    const SfxHandle stream = startSfx2D("stream.wav");
    ASSERT_TRUE(whole && whole2 && stream);
    // The low six bits of a handle are its index into gSfxSlots.
    EXPECT_FALSE(gSfxSlots[whole & 63].sample->isStream());
    EXPECT_FALSE(gSfxSlots[whole2 & 63].sample->isStream());
    const SfxSample* s = gSfxSlots[stream & 63].sample;
    ASSERT_TRUE(s->isStream());
    // A stream's entry records the slot that plays it.
    EXPECT_EQ(s->owner, stream & 63);
    EXPECT_EQ(s->bufferLength, 44100);
    // Killing the stream frees its entry; a whole sample stays cached while idle and the budget allows.
    killAllSfx();
    EXPECT_EQ(entryOf("stream.wav"), nullptr);
    EXPECT_NE(entryOf("whole2.wav"), nullptr);
}

TEST_F(SampleCache, EvictionRunsRoundRobinFromTheEntryAfterTheCursor) {
    const int mb = 1048576;
    for (const char* n : {"a.wav", "b.wav", "c.wav"})
        writeSound(n, wavOfBytes(mb));
    // At 2.5 MB this is past the stream line, yet preloadSample loads it whole, as the idle byte
    // count further down shows.
    writeSound("d.wav", wavOfBytes(mb * 5 / 2));
    writeSound("e.wav", wavOfBytes(mb / 2));
    for (const char* n : {"a.wav", "b.wav", "c.wav"})
        ASSERT_EQ(preloadSample(n), 1);
    // The first load lands in entry 1, not 0, because the search starts at the entry after the
    // cursor.
    EXPECT_EQ(cacheIndexOf("a.wav"), 1);
    EXPECT_EQ(cacheIndexOf("c.wav"), 3);
    int used, usedBytes, idle, idleBytes, empty, left;
    getSampleCacheStats(&used, &usedBytes, &idle, &idleBytes, &empty, &left);
    EXPECT_EQ(idle, 3);
    EXPECT_EQ(idleBytes, 3 * mb);
    EXPECT_EQ(empty, 61);
    // The budget is 4 MB and only sample bytes count towards it, not headers: 4194304 - 3145728
    // leaves 1048576.
    EXPECT_EQ(left, mb);
    // 3 MB idle and 2.5 MB more: a and b go, in that order, and c stays.
    ASSERT_EQ(preloadSample("d.wav"), 1);
    // With 1 MB free, dropping a.wav gives 2 MB, still short of 2.5; dropping b.wav gives 3 MB, so
    // eviction stops before c.wav.
    EXPECT_EQ(entryOf("a.wav"), nullptr);
    EXPECT_EQ(entryOf("b.wav"), nullptr);
    EXPECT_NE(entryOf("c.wav"), nullptr);
    // The new sample takes the next entry, 4, although 1 and 2 have just been emptied.
    EXPECT_EQ(cacheIndexOf("d.wav"), 4);
    getSampleCacheStats(&used, &usedBytes, &idle, &idleBytes, &empty, &left);
    // c.wav at 1 MB and d.wav at 2.5 MB.
    EXPECT_EQ(idleBytes, mb * 7 / 2);
    EXPECT_EQ(left, mb / 2);
    // Half a megabyte still fits: nothing goes.
    ASSERT_EQ(preloadSample("e.wav"), 1);
    EXPECT_NE(entryOf("c.wav"), nullptr);
    EXPECT_NE(entryOf("d.wav"), nullptr);
    // Null may be passed for any figure the caller does not want.
    getSampleCacheStats(nullptr, nullptr, nullptr, nullptr, nullptr, &left);
    // An exact fit uses the budget down to zero without evicting.
    EXPECT_EQ(left, 0);
    flushSampleCache();
    getSampleCacheStats(&used, &usedBytes, &idle, &idleBytes, &empty, &left);
    EXPECT_EQ(used + idle, 0);
    EXPECT_EQ(empty, 64);
    EXPECT_EQ(left, 4194304);
}

TEST_F(SampleCache, SamplesInUseAreNeverEvicted) {
    ASSERT_NE(openPullDevice(driver, 16, 2, 22050), nullptr);
    const int mb = 1048576;
    writeSound("a.wav", wavOfBytes(3 * mb));
    writeSound("b.wav", wavOfBytes(2 * mb));
    ASSERT_EQ(preloadSample("a.wav"), 1);
    lockSound();
    // The count is changed under the sound lock. While it is above zero the entry is not idle and
    // eviction must pass it over.
    ++entryOf("a.wav")->refCount; // as a playing voice holds it
    unlockSound();
    EXPECT_EQ(preloadSample("b.wav"), 1); // over the budget: nothing idle to give
    EXPECT_NE(entryOf("a.wav"), nullptr);
    lockSound();
    --entryOf("a.wav")->refCount;
    // Only works on a.wav because its count was dropped first; the call is made with the lock
    // held.
    freeSoundMemory(0);
    unlockSound();
    EXPECT_EQ(entryOf("a.wav"), nullptr);
    // A claim beyond the whole budget is refused without allocating.
    setSoundMemory(0, mb);
    EXPECT_EQ(preloadSample("b.wav"), 0);
}

TEST_F(SampleCache, CacheHitOpensNoFile) {
    ASSERT_NE(openPullDevice(driver, 16, 2, 22050), nullptr);
    writeSound("hit.wav", wavFile(pcm16Bytes(noise16(500, 1))));
    const SfxHandle first = startSfx2D("hit.wav");
    ASSERT_NE(first, 0);
    // Both the file and the remembered path are removed, so the second start can only succeed from
    // the cache.
    std::filesystem::remove(tree.root() + "/sound/hit.wav");
    clearDataPathCache();
    // The cache lookup ignores case, unlike entryOf.
    const SfxHandle second = startSfx2D("HIT.WAV");
    EXPECT_NE(second, 0);
    EXPECT_EQ(gSfxSlots[first & 63].sample, gSfxSlots[second & 63].sample);
    // Two playing slots share the one sample, each holding a reference.
    EXPECT_EQ(gSfxSlots[second & 63].sample->refCount, 2);
    // The entry keeps the size it was loaded with: a file put there since, past the stream line, is not
    // looked at while the sample stays cached.
    writeSound("hit.wav", wavOfBytes(2097152));
    clearDataPathCache();
    const SfxHandle third = startSfx2D("hit.wav");
    ASSERT_NE(third, 0);
    EXPECT_EQ(gSfxSlots[third & 63].sample, gSfxSlots[first & 63].sample);
    EXPECT_FALSE(gSfxSlots[third & 63].sample->isStream());
}

TEST_F(SampleCache, CallerFilledSamples) {
    ASSERT_NE(openPullDevice(driver, 16, 1, 22050), nullptr);
    SampleInfo info;
    std::snprintf(info.name, sizeof info.name, "made.wav");
    info.bits = 16;
    info.channels = 1;
    info.rate = 22050;
    info.length = 100;
    ASSERT_EQ(createSample(info), 1);
    // Locks samples 10 to 14 of 100, so p[0] is sample 10.
    auto* p = static_cast<int16_t*>(lockSampleByName("made.wav", 10, 5));
    ASSERT_NE(p, nullptr);
    p[0] = 12345;
    unlockSampleByName("made.wav");
    ScopedFatalThrow fatalThrows;
    // Two samples from 99 would end at 101, one past the length of 100, which is a fatal error.
    EXPECT_THROW(lockSampleByName("made.wav", 99, 2), FatalErrorException);
    // The exception leaves lockSampleByName part-way, so the sound state is reset before the test
    // ends.
    resetSoundForTests();
}

TEST_F(SampleCache, StreamedWavPlaysExactlyAcrossRefills) {
    const int rate = 44100, frames = 12 * rate; // 2,116,800 bytes: streamed
    // Noise makes a dropped, repeated or shifted block at a refill show up as a mismatch.
    const std::vector<int16_t> src = noise16(frames, 2, 7);
    SWavOptions o;
    o.channels = 2;
    o.rate = rate;
    writeSound("long.wav", wavFile(pcm16Bytes(src), o));
    // The device runs at the file's own rate, so no resampling stands in the way of an exact
    // comparison.
    CPullDevice* device = openPullDevice(driver, 16, 2, rate, 2768);
    ASSERT_NE(device, nullptr);
    const SfxHandle h = startSfx2D("long.wav");
    ASSERT_TRUE(gSfxSlots[h & 63].sample->isStream());
    // 529200 / 2768 gives 191; the two extra passes cover the partial last block and some silence
    // after it.
    const int passes = frames / 2768 + 2;
    for (int i = 0; i < passes; ++i)
        pollSound();
    EXPECT_EQ(isSfxPlaying(h), 0);
    const std::vector<int> left = device->channel(0), right = device->channel(1);
    for (int j = 0; j < frames; ++j) {
        // Source samples are interleaved: frame j has its left sample at 2j and its right at 2j +
        // 1.
        ASSERT_EQ(left[size_t(j)], rendered16(src[size_t(j) * 2])) << j;
        ASSERT_EQ(right[size_t(j)], rendered16(src[size_t(j) * 2 + 1])) << j;
    }
    for (size_t j = size_t(frames); j < left.size(); ++j)
        ASSERT_EQ(left[j], 0) << j;
}

TEST_F(SampleCache, StreamedLoopGoesOn) {
    const int rate = 48000, frames = 5 * rate / 2;
    const std::vector<int16_t> src = noise16(frames, 1, 3);
    SWavOptions o;
    o.rate = rate;
    // These zeros lie outside the audio data, so a stream that read on into them would play
    // silence where the loop should restart.
    o.trailing = std::string(2000000, '\0'); // past the 2 MB line: streamed
    writeSound("loop.wav", wavFile(pcm16Bytes(src), o));
    writeSound("loop.klp", klpFile());
    CPullDevice* device = openPullDevice(driver, 16, 1, rate, 4800);
    ASSERT_NE(device, nullptr);
    const SfxHandle h = startSfx2D("loop.wav");
    ASSERT_TRUE(gSfxSlots[h & 63].sample->isStream());
    const int passes = frames / 4800 + 40; // past the end by four seconds
    for (int i = 0; i < passes; ++i)
        pollSound();
    EXPECT_EQ(isSfxPlaying(h), 1);
    const std::vector<int> out = device->channel(0);
    // The source is 120000 frames long, so output frame 120000 must be source frame 0 again, and
    // frame 250000 must be source frame 10000.
    for (size_t j = 0; j < out.size(); ++j)
        ASSERT_EQ(out[j], rendered16(src[j % size_t(frames)])) << j;
}

namespace {
// Decodes a whole file directly, without the cache or mixer, as the reference for what the stream
// should play.
std::vector<int16_t> decodeAll(const std::string& path) {
    CMP3Decoder d;
    auto in = std::make_unique<CInStreamFile>(path.c_str());
    // Opened at the end, so tellg gives the file size that openStream needs.
    std::ifstream f(path, std::ios::binary | std::ios::ate);
    const int size = int(f.tellg());
    d.openStream(std::move(in), size);
    std::vector<int16_t> pcm;
    int16_t buf[4096];
    int n;
    // read counts frames, not single values, so the buffer size is divided by the channel count on
    // the way in and the result multiplied by it on the way out.
    while ((n = d.read(buf, 4096 / d.channels)) > 0)
        pcm.insert(pcm.end(), buf, buf + n * d.channels);
    return pcm;
}
} // namespace

TEST_F(SampleCache, LameFileStreamsAsTheDecoderReadsIt) {
    // A missing encoder fails the test instead of skipping it.
    ASSERT_EQ(std::system("command -v lame >/dev/null 2>&1"), 0) << "required tool missing: lame";
    const int rate = 22050;
    const std::string wav = tree.root() + "/src.wav";
    {
        SWavOptions o;
        o.rate = rate;
        // The temporary stream closes at the end of this statement, so the file is complete before
        // lame reads it.
        std::ofstream(wav, std::ios::binary) << wavFile(pcm16Bytes(sineTone16(3 * rate, 1, rate, 300)), o);
    }
    std::filesystem::create_directories(tree.root() + "/sound");
    const std::string mp3 = tree.root() + "/sound/song.mp3";
    ASSERT_EQ(std::system(("lame --quiet -t -m m -b 64 '" + wav + "' '" + mp3 + "'").c_str()), 0);
    const std::vector<int16_t> pcm = decodeAll(mp3);
    ASSERT_GT(pcm.size(), size_t(2 * rate));
    // Taken from the decoded output and not from the 3-second source, since encoding can add
    // padding.
    const int length = int(pcm.size());
    writeSound("song.sfx", sfxText({"length = " + std::to_string(length)}));

    CPullDevice* device = openPullDevice(driver, 16, 1, rate);
    ASSERT_NE(device, nullptr);
    const SfxHandle h = startSfx2D("song.mp3");
    ASSERT_NE(h, 0);
    ASSERT_TRUE(gSfxSlots[h & 63].sample->isStream());
    // Each pass mixes 1392 frames here; the extra passes run beyond the end so the voice can
    // finish.
    for (int i = 0; i < length / 1392 + 3; ++i)
        pollSound();
    EXPECT_EQ(isSfxPlaying(h), 0);
    std::vector<int> out = device->channel(0);
    for (int j = 0; j < length; ++j)
        ASSERT_EQ(out[size_t(j)], rendered16(pcm[size_t(j)])) << j;

    // A start one second in, from fresh mix buffers.
    stopSound();
    ASSERT_EQ(startSound(), 1);
    // The device is fetched again after the restart, and its output cleared so that index 0 is the
    // first frame of the new start.
    device = static_cast<CPullDevice*>(gSoundDevice);
    device->output.clear();
    setNextSfxStartPos(1.0, kSfxPosSeconds);
    const SfxHandle later = startSfx2D("song.mp3");
    // Put back to zero so the offset is not left set for later starts.
    setNextSfxStartPos(0, 0);
    ASSERT_NE(later, 0);
    EXPECT_NEAR(getSfxPlaybackPos(later, kSfxPosSeconds), 1.0, 1e-9);
    pollSound();
    out = device->channel(0);
    // One second at 22050 Hz is 22050 samples, so the first block must match the reference from
    // index 22050 on.
    for (int j = 0; j < 1392; ++j)
        ASSERT_EQ(out[size_t(j)], rendered16(pcm[size_t(rate + j)])) << j;

    // Without a "length =" line the start is the position conversion's fatal error.
    std::filesystem::remove(tree.root() + "/sound/song.sfx");
    ScopedFatalThrow fatalThrows;
    // Caught by hand instead of with EXPECT_THROW so that the message can be compared too.
    try {
        startSfx2D("song.mp3");
        ADD_FAILURE() << "no fatal error";
    } catch (const FatalErrorException& e) {
        EXPECT_STREQ(e.what(),
                     "SampleInfo::cvtPlaybackPos - can't use relative sample position when length of "
                     "song.mp3 is not known.");
    }
    resetSoundForTests();
}
