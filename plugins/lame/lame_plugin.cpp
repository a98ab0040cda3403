// LAME.DLL: an MP3 encoder plug-in over libmp3lame.
//
// It exports the seven entry points of the encoder plug-in interface
// (writer/encoder_plugin.h) and honours both configuration forms: the
// plain one (mode byte, one bitrate, 0 for VBR) and the LAME one (bitrate
// range, qualities, VBR header). Input is always 44.1 kHz 16-bit stereo,
// interleaved; a chunk is one MPEG frame of it. Mono output is LAME's
// downmix.
//
// Streams are numbered handles into a table, so a stale or foreign handle
// is refused rather than followed. The VBR header of a stream is taken
// when the stream is flushed and written by beWriteVBRHeader, which the
// program calls after it has closed the file: the header replaces the
// empty frame LAME put first in the stream, at offset 0.
#include <lame/lame.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "os2/dosfile.h"
#include "writer/encoder_plugin.h"

#define BE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr uint32_t kFrameSamplesPerChannel = 1152;
constexpr uint32_t kChunkSamples = 2 * kFrameSamplesPerChannel;  // interleaved stereo
// LAME's own bound for one call's output: 1.25 x samples per channel + 7,200.
constexpr uint32_t kOutputBytes = kFrameSamplesPerChannel * 5 / 4 + 7200;
constexpr size_t kMaxTagFrame = 2880;  // larger than any MPEG-1 Layer III frame

struct EncoderSettings {
    uint32_t sampleRate = 44100;
    uint32_t outRate = 0;  // 0: LAME decides
    MPEG_mode mode = JOINT_STEREO;
    uint32_t bitrate = 128;
    uint32_t maxBitrate = 0;
    bool vbr = false;
    int vbrQuality = 4;
    int quality = 5;
    bool privateBit = false;
    bool crc = false;
    bool copyright = false;
    bool original = false;
    uint32_t emphasis = 0;
    bool vbrHeader = false;
};

struct Stream {
    lame_global_flags* gf = nullptr;
    bool vbrHeader = false;
    ~Stream() {
        if (gf) lame_close(gf);
    }
};

std::mutex gMutex;
std::map<HBE_STREAM, std::unique_ptr<Stream>> gStreams;
HBE_STREAM gNextHandle = 1;
// The VBR header of the stream flushed last, for beWriteVBRHeader.
std::vector<uint8_t> gLastTagFrame;

// What a configuration's mode asks of LAME.
struct ModeMeaning {
    uint32_t mode;
    MPEG_mode lame;
};
// The plain form names joint stereo 2; 1 is taken the same way.
constexpr ModeMeaning kPlainModes[] = {
    {BE_MODE_MONO, MONO}, {BE_MODE_STEREO, STEREO}, {1, JOINT_STEREO}, {BE_MODE_PLAIN_JOINT, JOINT_STEREO}};
// Dual channel (2) is not encoded by LAME; two channels stay two.
constexpr ModeMeaning kLameModes[] = {
    {BE_MODE_MONO, MONO}, {BE_MODE_STEREO, STEREO}, {BE_MODE_LAME_JOINT, JOINT_STEREO}, {2, STEREO}};

// False for a mode the form does not name.
bool ReadMode(std::span<const ModeMeaning> meanings, uint32_t mode, EncoderSettings* s) {
    for (const ModeMeaning& m : meanings) {
        if (m.mode != mode) continue;
        s->mode = m.lame;
        return true;
    }
    return false;
}

// The header bits both forms carry.
template <class Config>
void ReadHeaderBits(const Config& c, EncoderSettings* s) {
    s->privateBit = c.privateBit != 0;
    s->crc = c.crc != 0;
    s->copyright = c.copyright != 0;
    s->original = c.original != 0;
}

bool ReadPlain(const EncoderConfigPlain& c, EncoderSettings* s) {
    s->sampleRate = c.sampleRate;
    if (!ReadMode(kPlainModes, c.mode, s)) return false;
    s->vbr = c.bitrate == 0;
    s->bitrate = c.bitrate;
    ReadHeaderBits(c, s);
    return true;
}

bool ReadLame(const EncoderConfigLame& c, EncoderSettings* s) {
    if (c.size < sizeof(EncoderConfigLame)) return false;
    s->sampleRate = c.sampleRate;
    s->outRate = c.resampleRate;
    if (!ReadMode(kLameModes, c.mode, s)) return false;
    if (c.quality > 9 || c.vbrQuality > 9) return false;
    s->vbr = c.vbrOn != 0;
    s->bitrate = c.bitrate;
    s->maxBitrate = c.maxBitrate;
    s->quality = static_cast<int>(c.quality);
    s->vbrQuality = static_cast<int>(c.vbrQuality);
    ReadHeaderBits(c, s);
    s->emphasis = c.emphasis;
    s->vbrHeader = s->vbr && c.writeVbrHeader != 0;
    return true;
}

lame_global_flags* OpenEncoder(const EncoderSettings& s) {
    lame_global_flags* gf = lame_init();
    if (!gf) return nullptr;
    lame_set_num_channels(gf, 2);
    lame_set_in_samplerate(gf, static_cast<int>(s.sampleRate));
    if (s.outRate) lame_set_out_samplerate(gf, static_cast<int>(s.outRate));
    lame_set_mode(gf, s.mode);
    lame_set_quality(gf, s.quality);
    lame_set_copyright(gf, s.copyright);
    lame_set_original(gf, s.original);
    lame_set_extension(gf, s.privateBit);
    lame_set_error_protection(gf, s.crc);
    lame_set_emphasis(gf, static_cast<int>(s.emphasis));
    // The program appends its own ID3v1 tag; LAME adds none.
    lame_set_write_id3tag_automatic(gf, 0);
    lame_set_bWriteVbrTag(gf, s.vbrHeader ? 1 : 0);
    if (s.vbr) {
        lame_set_VBR(gf, vbr_default);
        lame_set_VBR_q(gf, s.vbrQuality);
        if (s.bitrate) lame_set_VBR_min_bitrate_kbps(gf, static_cast<int>(s.bitrate));
        if (s.maxBitrate) lame_set_VBR_max_bitrate_kbps(gf, static_cast<int>(s.maxBitrate));
        // The range asked for holds for every frame, silent ones too.
        if (s.bitrate) lame_set_VBR_hard_min(gf, 1);
    } else {
        lame_set_VBR(gf, vbr_off);
        lame_set_brate(gf, static_cast<int>(s.bitrate));
    }
    if (lame_init_params(gf) < 0) {
        lame_close(gf);
        return nullptr;
    }
    return gf;
}

Stream* FindStream(HBE_STREAM handle) {
    auto it = gStreams.find(handle);
    return it == gStreams.end() ? nullptr : it->second.get();
}

struct Date {
    uint8_t day, month;
    uint32_t year;
};

// The build date of __DATE__ ("Mmm dd yyyy").
Date BuildDate() {
    static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const char* date = __DATE__;
    Date d{0, 0, 0};
    for (int i = 0; i < 12; ++i)
        if (std::strncmp(kMonths + 3 * i, date, 3) == 0) d.month = static_cast<uint8_t>(i + 1);
    int day = 0, year = 0;
    std::sscanf(date + 4, "%d %d", &day, &year);
    d.day = static_cast<uint8_t>(day);
    d.year = static_cast<uint32_t>(year);
    return d;
}

void CopyText(char* field, size_t size, const char* text) {
    std::snprintf(field, size, "%s", text);
}

}  // namespace

BE_EXPORT BE_ERR beInitStream(EncoderConfig* config, uint32_t* samples, uint32_t* bufferSize,
                              HBE_STREAM* stream) {
    if (!config || !samples || !bufferSize || !stream) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    EncoderSettings s;
    bool ok = false;
    if (config->plain.kind == BE_CONFIG_MP3)
        ok = ReadPlain(config->plain, &s);
    else if (config->lame.kind == BE_CONFIG_LAME)
        ok = ReadLame(config->lame, &s);
    else
        return BE_ERR_INVALID_FORMAT;
    if (!ok) return BE_ERR_INVALID_FORMAT_PARAMETERS;

    auto st = std::make_unique<Stream>();
    st->gf = OpenEncoder(s);
    if (!st->gf) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    st->vbrHeader = s.vbrHeader;

    std::lock_guard lk(gMutex);
    if (gNextHandle == 0) return BE_ERR_NO_MORE_HANDLES;
    HBE_STREAM handle = gNextHandle++;
    gStreams.emplace(handle, std::move(st));
    gLastTagFrame.clear();
    *samples = kChunkSamples;
    *bufferSize = kOutputBytes;
    *stream = handle;
    return BE_ERR_SUCCESSFUL;
}

BE_EXPORT BE_ERR beEncodeChunk(HBE_STREAM stream, uint32_t samples, const int16_t* pcm, uint8_t* output,
                               uint32_t* outputBytes) {
    if (!outputBytes) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    *outputBytes = 0;
    lame_global_flags* gf = nullptr;
    {
        std::lock_guard lk(gMutex);
        Stream* st = FindStream(stream);
        if (!st) return BE_ERR_INVALID_HANDLE;
        gf = st->gf;
    }
    if (samples > kChunkSamples) return BE_ERR_BUFFER_TOO_SMALL;
    if (samples < 2) return BE_ERR_SUCCESSFUL;
    // LAME takes the samples as non-const but only reads them.
    int n = lame_encode_buffer_interleaved(gf, const_cast<short*>(pcm), static_cast<int>(samples / 2), output,
                                           static_cast<int>(kOutputBytes));
    if (n < 0) return BE_ERR_BUFFER_TOO_SMALL;
    *outputBytes = static_cast<uint32_t>(n);
    return BE_ERR_SUCCESSFUL;
}

BE_EXPORT BE_ERR beDeinitStream(HBE_STREAM stream, uint8_t* output, uint32_t* outputBytes) {
    if (!outputBytes) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    *outputBytes = 0;
    std::lock_guard lk(gMutex);
    Stream* st = FindStream(stream);
    if (!st) return BE_ERR_INVALID_HANDLE;
    int n = lame_encode_flush(st->gf, output, static_cast<int>(kOutputBytes));
    if (n < 0) return BE_ERR_BUFFER_TOO_SMALL;
    *outputBytes = static_cast<uint32_t>(n);
    gLastTagFrame.clear();
    if (st->vbrHeader) {
        std::vector<uint8_t> frame(kMaxTagFrame);
        size_t size = lame_get_lametag_frame(st->gf, frame.data(), frame.size());
        if (size > 0 && size <= frame.size()) {
            frame.resize(size);
            gLastTagFrame = std::move(frame);
        }
    }
    return BE_ERR_SUCCESSFUL;
}

BE_EXPORT BE_ERR beCloseStream(HBE_STREAM stream) {
    std::lock_guard lk(gMutex);
    return gStreams.erase(stream) == 1 ? BE_ERR_SUCCESSFUL : BE_ERR_INVALID_HANDLE;
}

BE_EXPORT void beVersion(PluginVersionInfo* version) {
    if (!version) return;
    lame_version_t lv;
    get_lame_version_numerical(&lv);
    version->dllMajor = 1;
    version->dllMinor = 0;
    version->encoderMajor = static_cast<uint8_t>(lv.major);
    version->encoderMinor = static_cast<uint8_t>(lv.minor);
    // Field by field: the record is packed, so its year is not aligned.
    const Date built = BuildDate();
    version->day = built.day;
    version->month = built.month;
    version->year = built.year;
    CopyText(version->homepage, sizeof version->homepage, "https://lame.sourceforge.io/");
}

BE_EXPORT BE_ERR beWriteVBRHeader(const char* mp3Path) {
    std::vector<uint8_t> frame;
    {
        std::lock_guard lk(gMutex);
        frame.swap(gLastTagFrame);
    }
    if (frame.empty() || !mp3Path) return BE_ERR_SUCCESSFUL;
    HFILE file = 0;
    ULONG action = 0;
    APIRET rc =
        DosOpen(mp3Path, &file, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYREADWRITE, nullptr);
    if (rc != NO_ERROR) return BE_ERR_INVALID_HANDLE;
    ULONG at = 0, written = 0;
    rc = DosSetFilePtr(file, 0, FILE_BEGIN, &at);
    if (rc == NO_ERROR) rc = DosWrite(file, frame.data(), static_cast<ULONG>(frame.size()), &written);
    DosClose(file);
    return rc == NO_ERROR ? BE_ERR_SUCCESSFUL : BE_ERR_INVALID_HANDLE;
}

BE_EXPORT void bePortInformation(PluginPortInfo* port) {
    if (!port) return;
    port->reserved = 1;
    port->vbrSupported = 1;
    CopyText(port->name, sizeof port->name, BE_PORT_NAME_LAME);
    char first[BE_PORT_TEXT_SIZE];
    std::snprintf(first, sizeof first, "MP3 encoder plug-in over libmp3lame %s", get_lame_version());
    CopyText(port->firstText, sizeof port->firstText, first);
    CopyText(port->secondText, sizeof port->secondText, "Mono, stereo and joint stereo; CBR and VBR");
}
