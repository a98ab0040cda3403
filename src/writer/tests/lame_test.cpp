// LAME.DLL: first on its own, through its entry points in both
// configuration forms; then found through the profile like a user's own
// plug-in and driven by the engine, its files read by mpg123 and mutagen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "mp3check.h"
#include "writer/encoder_plugin.h"
#include "writer/mp3plugin.h"
#include "writer_fixture.h"

using namespace wtest;
using discwriter::SourceKind;

namespace {

// Exercises the MP3 encoder library at two levels. LameTest resolves the entry points into a
// table, and EncodeDirect pushes a synthetic signal through init, encode, deinit, close and the
// header writer in that order; LoadLame must run first because the table starts out null. The
// engine tests instead store the library's path in the profile and go through Grab. Both roads end
// in files on disk, which a frame walk and outside decoders judge, so the encoder's own word is
// not relied on for the result.
TrackSpec Tone(uint32_t frames, double hz) {
    TrackSpec t;
    t.kind = SourceKind::Tone;
    t.frames = frames;
    t.hz = hz;
    return t;
}

// The plug-in's entry points, loaded by the test.
struct LameEntries {
    BEINITSTREAM init = nullptr;
    BEENCODECHUNK encode = nullptr;
    BEDEINITSTREAM deinit = nullptr;
    BECLOSESTREAM close = nullptr;
    BEWRITEVBRHEADER vbrHeader = nullptr;
    BEPORTINFORMATION port = nullptr;
    BEVERSION version = nullptr;
};

// The pointer comes back through fn because gtest's ASSERT macros need a function returning void.
// A failed lookup leaves *fn null and reports the entry point's name.
template <class Fn>
void Find(HMODULE m, const char* name, Fn* fn) {
    PFN p = nullptr;
    ASSERT_EQ(DosQueryProcAddr(m, 0, name, &p), 0u) << name;
    *fn = reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(p));
}

class LameTest : public WriterTest {
  protected:
    void LoadLame() {
        // DosLoadModule puts the name of the module it could not load here, and the assertion
        // prints it.
        char failed[260] = "";
        ASSERT_EQ(DosLoadModule(failed, sizeof failed, LamePluginOs2Path().c_str(), &lame_), 0u) << failed;
        plugins_.push_back(lame_);
        Find(lame_, "beInitStream", &e_.init);
        Find(lame_, "beEncodeChunk", &e_.encode);
        Find(lame_, "beDeinitStream", &e_.deinit);
        Find(lame_, "beCloseStream", &e_.close);
        Find(lame_, "beWriteVBRHeader", &e_.vbrHeader);
        Find(lame_, "bePortInformation", &e_.port);
        Find(lame_, "beVersion", &e_.version);
    }

    // Encodes seconds of a two-tone stereo signal with config into a file.
    fs::path EncodeDirect(EncoderConfig config, double seconds, const std::string& name) {
        // config is a by-value copy, so init gets a pointer to this call's own record. samples is
        // the chunk length counted over both channels together, since the loop below uses it as a
        // step through interleaved values.
        uint32_t samples = 0, bufferSize = 0;
        HBE_STREAM stream = 0;
        EXPECT_EQ(e_.init(&config, &samples, &bufferSize, &stream), BE_ERR_SUCCESSFUL);
        EXPECT_GT(samples, 0u);
        // Two values per sampling instant: 2.0 seconds give 88,200 pairs, or 176,400 values. The
        // signal is stereo for the mono case as well, and that case is still expected to decode to
        // two seconds.
        std::vector<int16_t> pcm(size_t(seconds * 44100) * 2);
        for (size_t i = 0; i < pcm.size() / 2; ++i) {
            // Left and right differ in pitch and loudness, so the channels are not copies of each
            // other. Both peaks stay well inside the 16-bit range.
            pcm[2 * i] = int16_t(9000 * std::sin(2 * M_PI * 440 * double(i) / 44100));
            pcm[2 * i + 1] = int16_t(7000 * std::sin(2 * M_PI * 660 * double(i) / 44100));
        }
        std::vector<BYTE> out(bufferSize), mp3;
        // The last chunk may be short, hence the min. With a chunk of 2,304 values, for example,
        // 176,400 make 76 full chunks and one of 1,296.
        for (size_t at = 0; at < pcm.size(); at += samples) {
            uint32_t n = uint32_t(std::min<size_t>(samples, pcm.size() - at)), produced = 0;
            EXPECT_EQ(e_.encode(stream, n, pcm.data() + at, out.data(), &produced), BE_ERR_SUCCESSFUL);
            // Just the first produced bytes of out belong to this call; the rest may be left from
            // an earlier chunk. An encoder may hold input back, so zero bytes are no error.
            mp3.insert(mp3.end(), out.begin(), out.begin() + produced);
        }
        // deinit hands over what the encoder still held, so its bytes must be appended after the
        // last chunk and before close ends the stream. Without them the end of the signal would be
        // lost.
        uint32_t produced = 0;
        EXPECT_EQ(e_.deinit(stream, out.data(), &produced), BE_ERR_SUCCESSFUL);
        mp3.insert(mp3.end(), out.begin(), out.begin() + produced);
        EXPECT_EQ(e_.close(stream), BE_ERR_SUCCESSFUL);
        fs::path file = out_ / name;
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(mp3.data()), long(mp3.size()));
        // The header is written through the path, so the data has to be on disk first: the
        // temporary ofstream above closes the file at the end of its statement. The call is made
        // for fixed bitrates too, where it must succeed without leaving a header frame.
        EXPECT_EQ(e_.vbrHeader(rwtest::Os2PathOf(file).c_str()), BE_ERR_SUCCESSFUL);
        return file;
    }

    HMODULE lame_ = 0;
    LameEntries e_;
};

EncoderConfig Plain(uint8_t mode, uint32_t kbps) {
    EncoderConfig c{};
    c.plain.kind = BE_CONFIG_MP3;
    c.plain.sampleRate = 44100;
    c.plain.mode = mode;
    c.plain.bitrate = kbps;
    return c;
}
// Builds the LAME form. Its mode numbers are not those of the plain form: joint stereo is 1 here
// and 2 there, so a constant of one form must not be passed to the other.
EncoderConfig Lame(uint32_t mode, uint32_t kbps, uint32_t maxKbps, bool vbr, bool header) {
    EncoderConfig c{};
    c.lame.kind = BE_CONFIG_LAME;
    // Version and size describe the record to the library; a size too short for the fields is
    // refused, as the refusal test shows.
    c.lame.version = BE_LAME_STRUCT_VERSION;
    c.lame.size = BE_LAME_STRUCT_SIZE;
    c.lame.sampleRate = 44100;
    c.lame.mode = mode;
    c.lame.bitrate = kbps;
    c.lame.maxBitrate = maxKbps;
    c.lame.quality = 5;
    c.lame.mpegVersion = BE_MPEG1;
    c.lame.vbrOn = vbr;
    c.lame.writeVbrHeader = header;
    c.lame.vbrQuality = 2;
    return c;
}

TEST_F(LameTest, BothConfigurationFormsAreHonoured) {
    LoadLame();
    struct Case {
        const char* name;
        EncoderConfig config;
        uint32_t minKbps, maxKbps;  // of every frame but a VBR header
        // This is the mode in the MP3 frame header, as WalkMp3 reads it, not the configuration's
        // number: plain joint stereo goes in as 2 and comes out as 1.
        uint32_t mode;
        bool vbrHeader;
        bool flags;  // CRC, private, copyright and original all set
    } cases[] = {
        {"plain, joint stereo (2) at 192 kbps", Plain(BE_MODE_PLAIN_JOINT, 192), 192, 192, 1, false, false},
        {"plain, mono at 96 kbps", Plain(BE_MODE_MONO, 96), 96, 96, 3, false, false},
        {"plain, stereo, every flag", Plain(BE_MODE_STEREO, 128), 128, 128, 0, false, true},
        {"plain, bitrate 0 is VBR", Plain(BE_MODE_PLAIN_JOINT, 0), 32, 320, 1, false, false},
        {"LAME, stereo at 256 kbps, every flag", Lame(BE_MODE_STEREO, 256, 256, false, false), 256, 256, 0,
         false, true},
        {"LAME, joint stereo (1), VBR 160 to 256 with its header",
         Lame(BE_MODE_LAME_JOINT, 160, 256, true, true), 160, 256, 1, true, false},
        {"LAME, VBR without a header", Lame(BE_MODE_LAME_JOINT, 112, 192, true, false), 112, 192, 1, false,
         false},
    };
    // Cases 2 and 4 are the two whose flags column is true. They are picked by index, so inserting
    // or moving a row means changing these four lines as well.
    cases[2].config.plain.crc = cases[2].config.plain.privateBit = 1;
    cases[2].config.plain.copyright = cases[2].config.plain.original = 1;
    cases[4].config.lame.crc = cases[4].config.lame.privateBit = 1;
    cases[4].config.lame.copyright = cases[4].config.lame.original = 1;
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path file = EncodeDirect(c.config, 2.0, "direct" + std::to_string(++i) + ".mp3");
        Mp3Walk w = WalkMp3(ReadBytes(file));
        ASSERT_TRUE(w.clean);
        // A frame holds 1,152 samples, so two seconds make about 77 frames. The floor of 50 keeps
        // the loop below from passing on a nearly empty file and makes frames[0] valid.
        ASSERT_GT(w.frames.size(), 50u);
        EXPECT_EQ(w.frames[0].infoTag, c.vbrHeader);
        // The header frame is skipped because its own bitrate need not lie in the range asked for.
        for (size_t f = c.vbrHeader ? 1 : 0; f < w.frames.size(); ++f) {
            EXPECT_GE(w.frames[f].kbps, c.minKbps) << "frame " << f;
            EXPECT_LE(w.frames[f].kbps, c.maxKbps) << "frame " << f;
            EXPECT_EQ(w.frames[f].mode, c.mode) << "frame " << f;
            EXPECT_EQ(w.frames[f].crc, c.flags);
            EXPECT_EQ(w.frames[f].privateBit, c.flags);
            EXPECT_EQ(w.frames[f].copyright, c.flags);
            EXPECT_EQ(w.frames[f].original, c.flags);
        }
        Decoded d = DecodeWithMpg123(file);
        ASSERT_TRUE(d.ok) << d.messages;
        EXPECT_EQ(d.channels, c.mode == 3 ? 1 : 2);
        // The tenth of a second, 4,410 samples, leaves room for the silence an MP3 encoder adds at
        // both ends.
        EXPECT_NEAR(double(d.samples) / 44100, 2.0, 0.1);
    }
}

TEST_F(LameTest, WhatItCannotEncodeItRefuses) {
    LoadLame();
    uint32_t samples = 0, size = 0;
    HBE_STREAM stream = 0;
    EncoderConfig c = Plain(BE_MODE_STEREO, 128);
    // An unknown kind gets a different error from the cases below, where the form is known but a
    // value in it is not acceptable.
    c.plain.kind = 7;
    EXPECT_EQ(e_.init(&c, &samples, &size, &stream), BE_ERR_INVALID_FORMAT);
    c = Plain(9, 128);
    EXPECT_EQ(e_.init(&c, &samples, &size, &stream), BE_ERR_INVALID_FORMAT_PARAMETERS);
    c = Lame(BE_MODE_STEREO, 128, 128, false, false);
    c.lame.size = 40;  // too short for the fields it names
    EXPECT_EQ(e_.init(&c, &samples, &size, &stream), BE_ERR_INVALID_FORMAT_PARAMETERS);
    c = Lame(BE_MODE_STEREO, 128, 128, false, false);
    // LAME's quality scale runs from 0 to 9, so 10 is the first value beyond it.
    c.lame.quality = 10;
    EXPECT_EQ(e_.init(&c, &samples, &size, &stream), BE_ERR_INVALID_FORMAT_PARAMETERS);

    // From here a real stream is needed, for its handle and its buffer sizes; hence ASSERT instead
    // of EXPECT.
    c = Plain(BE_MODE_STEREO, 128);
    ASSERT_EQ(e_.init(&c, &samples, &size, &stream), BE_ERR_SUCCESSFUL);
    // One pair longer than a chunk, so the oversized call below still points at memory the test
    // owns.
    std::vector<int16_t> pcm(samples + 2);
    std::vector<BYTE> out(size);
    // Starts at a value other than zero, so the check after the bad handle proves that the refused
    // call cleared it.
    uint32_t produced = 99;
    EXPECT_EQ(e_.encode(stream + 1, samples, pcm.data(), out.data(), &produced), BE_ERR_INVALID_HANDLE);
    EXPECT_EQ(produced, 0u);
    EXPECT_EQ(e_.encode(stream, samples + 2, pcm.data(), out.data(), &produced), BE_ERR_BUFFER_TOO_SMALL);
    // Closing without deinit is accepted. Afterwards the handle is dead for close and deinit
    // alike.
    EXPECT_EQ(e_.close(stream), BE_ERR_SUCCESSFUL);
    EXPECT_EQ(e_.close(stream), BE_ERR_INVALID_HANDLE);
    EXPECT_EQ(e_.deinit(stream, out.data(), &produced), BE_ERR_INVALID_HANDLE);

    PluginPortInfo port{};
    e_.port(&port);
    // The exact name matters: the loader picks the LAME form of the record by it, and another
    // spelling gets the plain form.
    EXPECT_STREQ(port.name, "LAME");
    EXPECT_NE(port.vbrSupported, 0u);
}

struct EngineCase {
    const char* name;
    ULONG bitrate;  // 0: VBR
    // Holds pointers to the setting keys, so the keys must outlive the case table.
    std::vector<std::pair<const SettingKey*, LONG>> settings;
    uint32_t minKbps, maxKbps;
    uint32_t mode;
    bool vbrHeader;
};

TEST_F(LameTest, TheEngineMakesMp3sThatDecodeToTheTrackWithTheirTag) {
    const std::string python = PythonWithMutagen();
    ASSERT_FALSE(python.empty()) << "python3 with mutagen is needed";
    // A quiet tone (VBR would go below its minimum) and the pattern, which
    // sounds like noise (and would go above its maximum).
    LoadDisc(Disc({Tone(225, 440), Pattern(190)}));
    // The stored bitrates are codes, not kbps: 9 goes with the lower limit of 160 and 12 with the
    // upper limit of 256.
    const EngineCase cases[] = {
        {"CBR 128 kbps, joint stereo", 128, {}, 128, 128, 1, false},
        {"CBR 64 kbps, mono", 64, {{&SK_MP3_CHANNELS, CHANNELS_MONO}}, 64, 64, 3, false},
        {"VBR 160 to 256 kbps with its header",
         0,
         {{&SK_MP3_USEVBR, 1},
          {&SK_MP3_MINIMUMBITRATE, 9},
          {&SK_MP3_MAXIMUMBITRATE, 12},
          {&SK_MP3_CREATEVBRTAG, 1}},
         160,
         256,
         1,
         true},
    };
    int i = 0;
    for (const EngineCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the profile before anything is stored, so VBR settings of one case cannot leak
        // into the next.
        fs::remove(dir_ / INI_FILE_NAME);
        SetText(SK_MP3_PLUGIN, LamePluginOs2Path());
        SetNumber(SK_ID3_COMMENTOPTION, ID3_COMMENT_PATTERN);
        SetText(SK_ID3_COMMENTPATTERN, "encoded using Ripwell!");
        for (const auto& [key, value] : c.settings) SetNumber(*key, value);
        for (ULONG track = 0; track < 2; ++track) {
            SCOPED_TRACE("track index " + std::to_string(track));
            const CdTrackNode* node = Track(track);
            // A CD plays 75 sectors a second: 225 sectors are 3 seconds and 190 are about 2.53.
            const double seconds = double(node->endFrame - node->startFrame) / 75;
            Id3Tag tag;
            Id3FillFromSettings(&tag, "Lantern", "Slate", "Stone", 1999, 0);
            // The counter runs on over both loops, giving e1 to e6, so no grab meets an earlier
            // file.
            const std::string name = "e" + std::to_string(++i);
            ASSERT_EQ(Grab(track, GRAB_FORMAT_MP3, name, c.bitrate, &tag), 0) << AllStatus();
            const fs::path file = OutFile(name + ".MP3");
            const std::vector<BYTE> bytes = ReadBytes(file);

            Mp3Walk w = WalkMp3(bytes);
            ASSERT_TRUE(w.clean && w.hasTag);
            ASSERT_FALSE(w.frames.empty());
            EXPECT_EQ(w.frames[0].infoTag, c.vbrHeader);
            for (size_t f = c.vbrHeader ? 1 : 0; f < w.frames.size(); ++f) {
                EXPECT_GE(w.frames[f].kbps, c.minKbps) << "frame " << f;
                EXPECT_LE(w.frames[f].kbps, c.maxKbps) << "frame " << f;
                EXPECT_EQ(w.frames[f].mode, c.mode) << "frame " << f;
            }
            // The tag must close the file byte for byte as it was passed in, with no audio after
            // it.
            EXPECT_EQ(std::memcmp(bytes.data() + bytes.size() - ID3_BLOCK_SIZE, tag.block, ID3_BLOCK_SIZE),
                      0);

            Decoded d = DecodeWithMpg123(file);
            ASSERT_TRUE(d.ok) << d.messages;
            // With -q mpg123 prints just its complaints, so empty output means it found nothing
            // odd, including in the tag and the VBR header.
            EXPECT_TRUE(d.messages.empty()) << d.messages;
            EXPECT_NEAR(double(d.samples) / 44100, seconds, 0.1);

            auto m = ReadWithMutagen(python, file);
            // Indexing the map with a missing key gives an empty string, so this passes when the
            // script set no error.
            EXPECT_EQ(m["error"], "");
            EXPECT_EQ(m["mode"], c.vbrHeader ? "2" : "0");  // mutagen's BitrateMode VBR / unknown
            EXPECT_EQ(m["TIT2"], "Lantern");
            EXPECT_EQ(m["TPE1"], "Slate");
            EXPECT_EQ(m["TALB"], "Stone");
            EXPECT_EQ(m["TDRC"], "1999");
            // Genre 0, the last argument of Id3FillFromSettings above, is Blues in the ID3v1 list.
            EXPECT_EQ(m["TCON"], "Blues");
            EXPECT_EQ(m["COMM"], "encoded using Ripwell!");
        }
    }
    EXPECT_TRUE(g_seen.boxes.empty());
}

// Progress at which AbortingCallback stops the grab. It must be set before grabbing, because at 0
// the first report would already abort.
std::atomic<ULONG> g_abortAt{0};
LONG AbortingCallback(HWND, const GrabProgress* p) {
    if (p->done >= g_abortAt) AbortWriteFlag = 1;
    return 0;
}

// A VBR file cut short keeps LAME's empty first frame, which promises
// nothing: what is there decodes, and no header claims more.
TEST_F(LameTest, AnAbortedVbrFileDecodesToWhatItHolds) {
    // Five seconds of sound, so a cut near 100 sectors falls far from the end of the track.
    LoadDisc(Disc({Pattern(375)}));
    SetText(SK_MP3_PLUGIN, LamePluginOs2Path());
    SetNumber(SK_MP3_USEVBR, 1);
    SetNumber(SK_MP3_CREATEVBRTAG, 1);
    g_abortAt = 100;
    EXPECT_EQ(Grab(0, GRAB_FORMAT_MP3, "cut", 0, nullptr, AbortingCallback), ERR_CDU_CANCELLED);
    const fs::path file = OutFile("cut.MP3");
    Mp3Walk w = WalkMp3(ReadBytes(file));
    // The stream was not flushed: its last frame may be cut.
    ASSERT_TRUE(w.clean || w.cutShort);
    ASSERT_FALSE(w.frames.empty());
    EXPECT_FALSE(w.frames[0].infoTag);
    Decoded d = DecodeWithMpg123(file);
    ASSERT_TRUE(d.ok) << d.messages;
    // 135 sectors were read (the flag, set before the fifth burst, is seen
    // after it); the encoder holds back what it had not yet framed.
    EXPECT_LE(double(d.samples) / 44100, 135.0 / 75 + 0.05);
    EXPECT_GE(double(d.samples) / 44100, 135.0 / 75 - 0.1);
}

}  // namespace
