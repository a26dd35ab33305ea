// Archive reader: the input's first byte picks the layout (".pod" or ".epd") and whether a "pod.ini" is
// given (its text is the next byte's count of bytes); the rest is the archive. It is mounted, every
// member's checksum, audit and dependency record is read, the whole archive is verified, it is mounted
// into the archive list (beside a second copy, so its dependency rules meet a mounted name), the mount
// order is applied and every member is read through the file layer; "pod.ini" drives the default mount.
// Fatal texts are outcomes. The files live below the current directory (tests/fuzz/fuzz_files.h).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/pod/pod.h"
#include "support/stream/stream.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fuzz/fuzz_files.h"

namespace {
constexpr int kMaxMembers = 64;

template <typename F> void catchFatal(F&& step) {
    try {
        step();
    } catch (const FatalErrorException&) {
    }
}

void readRecords(const CPodFile& pod) {
    unsigned char record[312];
    for (int i = 0; i < pod.entryCount && i < kMaxMembers; ++i) {
        if (pod.findEntry(pod.entries[static_cast<size_t>(i)].name) < 0) std::abort();
        catchFatal([&] { pod.computeOneFileCRC(i); });
    }
    for (int i = 0; i < pod.auditCount && i < kMaxMembers; ++i)
        catchFatal([&] { pod.getAuditRecord(i, record); });
    for (int i = 0; i < pod.dependencyCount && i < kMaxMembers; ++i)
        catchFatal([&] { pod.getDependencyRecord(i, record); });
}

// Every member of the mounted archives through the file layer, as a reader of game data sees it.
void readMembers() {
    std::vector<char> bytes(CInStreamFile::capacity + 7);
    for (int p = 0; p < gPod.count; ++p) {
        const CPodFile& pod = *gPod.pods[p];
        for (int i = 0; i < pod.entryCount && i < kMaxMembers; ++i) {
            CInStreamFile in;
            if (!in.openInDir(nullptr, pod.entries[static_cast<size_t>(i)].name)) continue;
            while (in.read(bytes.data(), static_cast<int>(bytes.size())) > 0) {
            }
            in.seek(-1, SEEK_END);
            in.get();
            in.seek(3, SEEK_SET);
            in.peek();
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        installFileHooks();
        return true;
    }();
    (void)ready;
    if (size < 2) return 0;
    const bool epd = data[0] & 1, podIni = data[0] & 2;
    data += 1, size -= 1;
    size_t iniSize = 0;
    if (podIni) {
        iniSize = data[0] < size - 1 ? data[0] : size - 1;
        if (!writeFuzzFile("pod.ini", data + 1, iniSize)) return 0;
        data += 1 + iniSize, size -= 1 + iniSize;
    } else {
        std::remove("pod.ini");
    }
    const char* name = epd ? "input.epd" : "input.pod";
    if (!writeFuzzFile(name, data, size) || !writeFuzzFile("second.pod", data, size)) return 0;

    CFuzzFileGuard files;
    ScopedFatalThrow fatal;
    {
        CPodFile pod;
        if (pod.mount(name)) readRecords(pod);
    }
    catchFatal([&] { verifyPod(name); });
    catchFatal([&] {
        gPod.mountPod(name);
        gPod.mountPod("second.pod");
        gPod.applyMountOrder();
        readMembers();
    });
    gPod.dismountAll();
    if (podIni) {
        catchFatal([] {
            CPod::init(&gPod);
            readMembers();
        });
        gPod.dismountAll();
    }
    return 0;
}
