/*
 * Plays an MP3 encoder library for the tests: it counts the calls it gets, notes their arguments
 * and answers with results chosen beforehand. All entry points share one control block, which a
 * test resets, adjusts and reads back afterwards. Opening a stream sets the handle that encoding
 * accepts, and closing clears it. Encoding hands the samples through unchanged and the flush adds
 * a fixed text, so the output can be compared with the audio that went in. The TP_NO_ switches
 * build variants that lack an entry point.
 */
#include "testplugin.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#define TP_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

TestPluginControl g;
HBE_STREAM gOpenStream = 0;

// Linux keeps the nice value per thread, so the thread's own id is asked for instead of the
// process. The encode call is its only user, which is why it may be unused when that is left out.
[[maybe_unused]] int ThreadNice() {
    return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
}

// Descriptors of this process open on the Linux file.
int64_t OpenDescriptorsOn(const std::filesystem::path& file) {
    // The links under /proc/self/fd hold resolved paths, so the file's path is resolved too. -1
    // means it could not be, as for a missing file, and differs from 0, no descriptor open.
    std::error_code ec;
    auto target = std::filesystem::canonical(file, ec);
    if (ec) return -1;
    int64_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        auto link = std::filesystem::read_symlink(e.path(), ec);
        if (!ec && link == target) ++n;
    }
    return n;
}

// Either fills the field to its last byte without a terminator, so that readers must keep to its
// size, or writes a terminated text cut to fit.
void FillText(char* field, size_t size, const char* text) {
    if (g.unterminatedTexts) {
        std::memset(field, 'x', size);
    } else {
        std::snprintf(field, size, "%s", text);
    }
}

}  // namespace

TP_EXPORT void TestPluginReset() {
    std::memset(&g, 0, sizeof g);
    std::snprintf(g.portName, sizeof g.portName, "%s", "Test");
    g.vbrSupported = 1;
    g.chunkSamples = 1000;
    // Start values beyond any nice value, so the first encode call replaces both.
    g.niceMin = INT_MAX;
    g.niceMax = INT_MIN;
    g.fileSizeAtVbrHeader = -1;
    g.openHandlesAtVbrHeader = -1;
    gOpenStream = 0;
}

TP_EXPORT TestPluginControl* TestPluginControlBlock() {
    return &g;
}

TP_EXPORT BE_ERR beInitStream(EncoderConfig* config, uint32_t* samples, uint32_t* bufferSize,
                              HBE_STREAM* stream) {
    ++g.inits;
    // Copies as many bytes as lastConfig holds, so the caller's configuration must be at least
    // that long.
    std::memcpy(g.lastConfig, config, sizeof g.lastConfig);
    if (g.initResult != BE_ERR_SUCCESSFUL) return g.initResult;
    *samples = g.chunkSamples;
    *bufferSize = g.bufferSize ? g.bufferSize : 2 * g.chunkSamples + sizeof TEST_PLUGIN_FLUSH;
    *stream = gOpenStream = 77;
    return BE_ERR_SUCCESSFUL;
}

#ifndef TP_NO_ENCODE
TP_EXPORT BE_ERR beEncodeChunk(HBE_STREAM stream, uint32_t samples, const int16_t* pcm, uint8_t* output,
                               uint32_t* outputBytes) {
    ++g.encodes;
    g.lastSamples = samples;
    int nice = ThreadNice();
    if (nice < g.niceMin) g.niceMin = nice;
    if (nice > g.niceMax) g.niceMax = nice;
    *outputBytes = 0;
    if (stream != gOpenStream) return BE_ERR_INVALID_HANDLE;
    // The count has already gone up, so calls are numbered from 1, and the 0 left by a reset makes
    // no call fail.
    if (g.encodes == g.encodeFailsAt) return g.encodeResult;
    // Two bytes per sample. extraOutput raises only the reported length: with 1000 samples and 5
    // extra, 2005 is reported and 2000 bytes are written.
    std::memcpy(output, pcm, 2 * samples);
    *outputBytes = 2 * samples + g.extraOutput;
    return BE_ERR_SUCCESSFUL;
}
#endif

TP_EXPORT BE_ERR beDeinitStream(HBE_STREAM, uint8_t* output, uint32_t* outputBytes) {
    ++g.deinits;
    if (g.deinitResult != BE_ERR_SUCCESSFUL) {
        *outputBytes = 0;
        return g.deinitResult;
    }
    // The text goes out without its terminator.
    std::memcpy(output, TEST_PLUGIN_FLUSH, sizeof TEST_PLUGIN_FLUSH - 1);
    *outputBytes = sizeof TEST_PLUGIN_FLUSH - 1;
    return BE_ERR_SUCCESSFUL;
}

TP_EXPORT BE_ERR beCloseStream(HBE_STREAM) {
    ++g.closes;
    gOpenStream = 0;
    return BE_ERR_SUCCESSFUL;
}

#ifndef TP_NO_VERSION
TP_EXPORT void beVersion(PluginVersionInfo* v) {
    v->dllMajor = 2;
    v->dllMinor = 7;
    v->encoderMajor = 3;
    v->encoderMinor = 9;
    v->day = 4;
    v->month = 11;
    v->year = 2001;
    FillText(v->homepage, sizeof v->homepage, "http://example.org/encoder");
    // What a library built to the published version record also writes:
    // alpha, beta and MMX bytes and a reserved area behind the homepage.
    std::memset(reinterpret_cast<uint8_t*>(v) + sizeof *v, 0x5A, 125);
}
#endif

// Notes the file's size and this process's open descriptors on it at the moment of the call, which
// shows whether it was written and closed by then. The path must start with a drive letter and a
// colon, since two characters are skipped.
TP_EXPORT BE_ERR beWriteVBRHeader(const char* path) {
    ++g.vbrHeaders;
    std::snprintf(g.vbrHeaderPath, sizeof g.vbrHeaderPath, "%s", path);
    // "C:\a\b" is "/a/b" for these tests' ASCII paths.
    std::string unixPath(path + 2);
    for (char& c : unixPath)
        if (c == '\\') c = '/';
    std::error_code ec;
    auto size = std::filesystem::file_size(unixPath, ec);
    g.fileSizeAtVbrHeader = ec ? -1 : int64_t(size);
    g.openHandlesAtVbrHeader = OpenDescriptorsOn(unixPath);
    return BE_ERR_SUCCESSFUL;
}

#ifndef TP_NO_PORTINFO
TP_EXPORT void bePortInformation(PluginPortInfo* p) {
    p->reserved = 9;
    p->vbrSupported = g.vbrSupported;
    if (g.unterminatedTexts) {
        std::memset(p->name, 'N', sizeof p->name);
    } else {
        std::snprintf(p->name, sizeof p->name, "%s", g.portName);
    }
    FillText(p->firstText, sizeof p->firstText, "First port text");
    FillText(p->secondText, sizeof p->secondText, "Second port text");
}
#endif
