// The grabbing engine's MP3 path with the test plug-in, whose "encoding"
// copies the PCM through: the chunks it is fed, the order of the end
// steps, the encoder's priority, aborts and every plug-in failure.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

#include "writer/mp3plugin.h"
#include "writer_fixture.h"

using namespace wtest;

namespace {

// The fields must be set between the two Id3 calls: `Id3ResetTag` comes first, and `Id3BuildTag`
// makes `tag.block` from what the fields hold at that moment. The tests compare the end of the
// file with that block, byte for byte.
Id3Tag SomeTag() {
    Id3Tag tag;
    Id3ResetTag(&tag);
    std::strcpy(tag.title, "Lantern");
    tag.genre = 7;
    Id3BuildTag(&tag);
    return tag;
}

// `a` is taken by value, so appending to it leaves the caller's vector as it was.
std::vector<BYTE> Joined(std::vector<BYTE> a, const std::vector<BYTE>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Samples are 16-bit values of a single channel, so a chunk takes twice `chunkSamples` bytes: 1000
// give 2,000 bytes, and 1176 give 2,352, one sector. The last call is made even when nothing is
// left over, hence 100 + 1 calls in the second case.
TEST_F(WriterTest, AnMp3FileIsTheEncodersOutputInOrderThenTheTag) {
    struct Case {
        const char* name;
        uint32_t chunkSamples;
        uint32_t encodes;      // calls of beEncodeChunk, the last one included
        uint32_t lastSamples;  // of that last call
    } cases[] = {
        // 100 sectors are 235,200 bytes: 117 chunks of 2,000 bytes and 1,200 left.
        {"a partial chunk is left", 1000, 118, 600},
        // A chunk of one sector leaves nothing: the last call has 0 samples.
        {"the chunks fill the track", 1176, 101, 0},
    };
    LoadDisc(Disc({Pattern(100)}));
    const CdTrackNode* node = Track(0);
    const std::vector<BYTE> audio = ImageFrames(node->startFrame, node->endFrame);
    const Id3Tag tag = SomeTag();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPluginControl* plugin = UseTestPlugin();
        ASSERT_NE(plugin, nullptr);
        // Must be set before the grab, since `beInitStream` is where the engine learns the chunk
        // size.
        plugin->chunkSamples = c.chunkSamples;
        ASSERT_EQ(Grab(0, GRAB_FORMAT_MP3, "song", 128, &tag), 0) << AllStatus();

        std::vector<BYTE> want = audio;
        // The five flush bytes come from `beDeinitStream`, so they lie behind the last chunk and
        // in front of the tag.
        want.insert(want.end(), TEST_PLUGIN_FLUSH, TEST_PLUGIN_FLUSH + 5);
        want = Joined(want, std::vector<BYTE>(tag.block, tag.block + ID3_BLOCK_SIZE));
        std::vector<BYTE> got = ReadBytes(OutFile("song.MP3"));
        EXPECT_EQ(got.size(), want.size());
        EXPECT_TRUE(got == want);

        EXPECT_EQ(plugin->inits, 1u);
        EXPECT_EQ(plugin->encodes, c.encodes);
        EXPECT_EQ(plugin->lastSamples, c.lastSamples);
        EXPECT_EQ(plugin->deinits, 1u);
        EXPECT_EQ(plugin->closes, 1u);
        // The header is written into the finished file: tag appended, file
        // closed, so the plug-in can open it, still under the name it is
        // written under until the grab ends.
        EXPECT_EQ(plugin->vbrHeaders, 1u);
        EXPECT_EQ(std::string(plugin->vbrHeaderPath), Os2Out() + "\\" + OwnTempName());
        EXPECT_EQ(plugin->fileSizeAtVbrHeader, int64_t(want.size()));
        EXPECT_EQ(plugin->openHandlesAtVbrHeader, 0);
        // 0 shows that the engine let go of the library at the end of the grab, so the next case
        // loads it afresh.
        EXPECT_EQ(PluginModule, 0u);
        // The next case writes the same name and must not meet a file that already exists.
        fs::remove(OutFile("song.MP3"));
    }
    // `g_seen` is not reset between the cases, so this covers both grabs.
    EXPECT_TRUE(g_seen.status.empty()) << AllStatus();
}

// A plug-in that claims more output than its buffer holds gets only its
// buffer written, never what lies behind it.
TEST_F(WriterTest, OutputBeyondThePluginsBufferIsNotRead) {
    LoadDisc(Disc({Pattern(100)}));
    TestPluginControl* plugin = UseTestPlugin();
    ASSERT_NE(plugin, nullptr);
    // A full chunk gives 2,000 bytes and the claim adds 100,000, so each call, the short last one
    // too, is cut to the 2,005 bytes of the buffer.
    plugin->bufferSize = 2005;
    plugin->extraOutput = 100000;
    ASSERT_EQ(Grab(0, GRAB_FORMAT_MP3, "big", 128), 0) << AllStatus();
    // With 118 calls this is 118 * 2,005 + 5 = 236,595 bytes. The 5 are the flush, which the extra
    // claim does not enlarge, and no tag was passed.
    EXPECT_EQ(fs::file_size(OutFile("big.MP3")), plugin->encodes * 2005u + 5);
}

// Linux keeps the nice value per thread, so `getpriority` is given the thread's id; the process id
// would name the main thread.
int NiceOfThisThread() {
    return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
}

TEST_F(WriterTest, EveryEncoderCallRunsAtTheEncoderPriority) {
    LoadDisc(Disc({Pattern(60)}));
    const int mine = NiceOfThisThread();
    struct Case {
        const char* name;
        // A negative value stands for the missing key, as 0 is a class of its own.
        LONG encClass;  // none: the key is missing
        int nice;
    } cases[] = {
        {"missing \"EncClass\": the idle class", -1, 19},
        {"class 0: unchanged", 0, mine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPluginControl* plugin = UseTestPlugin();
        ASSERT_NE(plugin, nullptr);
        if (c.encClass >= 0)
            SetNumber(SK_ADVANCED_ENCCLASS, c.encClass);
        else
            RemoveKey(SK_ADVANCED_ENCCLASS);
        ASSERT_EQ(Grab(0, GRAB_FORMAT_MP3, "p", 128), 0) << AllStatus();
        // 60 sectors are 141,120 bytes and need many calls. With a single one, the lowest and the
        // highest nice value would agree by themselves and prove nothing about the rest.
        EXPECT_GT(plugin->encodes, 1u);
        EXPECT_EQ(plugin->niceMin, c.nice);
        EXPECT_EQ(plugin->niceMax, c.nice);
        fs::remove(OutFile("p.MP3"));
    }
}

// Atomic because the callback that reads it may run on another thread than the test that sets it.
std::atomic<ULONG> g_abortAt{0};
// Compares with >= because `done` moves on by whole bursts and may step over the exact number. The
// return value stays 0, so the flag is what asks for the end.
LONG AbortingCallback(HWND, const GrabProgress* p) {
    if (p->done >= g_abortAt) AbortWriteFlag = 1;
    return 0;
}

TEST_F(WriterTest, AnAbortedMp3EndsTheStreamWithoutFlushOrHeaderAndKeepsItsTag) {
    LoadDisc(Disc({Pattern(100)}));
    const CdTrackNode* node = Track(0);
    TestPluginControl* plugin = UseTestPlugin();
    ASSERT_NE(plugin, nullptr);
    // Bursts are 27 sectors. The flag is set at 54, just before the third burst, which is still
    // read and encoded: 54 + 27 = 81.
    g_abortAt = 54;  // 81 sectors are read: 190,512 bytes, 95 whole chunks
    const Id3Tag tag = SomeTag();
    EXPECT_EQ(Grab(0, GRAB_FORMAT_MP3, "cut", 128, &tag, AbortingCallback), ERR_CDU_CANCELLED);
    std::vector<BYTE> want = ImageFrames(node->startFrame, node->startFrame + 81);
    // The 512 bytes behind the 95th chunk never reach the encoder, because an abort skips the last
    // partial call as well as the flush.
    want.resize(95 * 2000);
    want = Joined(want, std::vector<BYTE>(tag.block, tag.block + ID3_BLOCK_SIZE));
    EXPECT_TRUE(ReadBytes(OutFile("cut.MP3")) == want);
    EXPECT_EQ(plugin->deinits, 0u);
    // The stream is closed even though `beDeinitStream` was skipped; otherwise the encoder would
    // keep it open.
    EXPECT_EQ(plugin->closes, 1u);
    EXPECT_EQ(plugin->vbrHeaders, 0u);
}

TEST_F(WriterTest, APluginThatCannotEncodeLeavesTheExistingFileAndSaysWhy) {
    struct Case {
        const char* name;
        std::string plugin;  // a test plug-in variant, or the profile's text itself
        bool variant;
        // May be empty, so it is tested before it is called.
        std::function<void(TestPluginControl*)> setUp;
        CduResult result;
        std::string status;  // empty: none
    } cases[] = {
        {"none named", "", false, {}, ERR_CDU_PLUGIN_LOAD, "Can not load MP3 plugin"},
        {"a bare name is not searched for",
         "TESTPLUG.DLL",
         false,
         {},
         ERR_CDU_PLUGIN_LOAD,
         "ERR_CDU_MP3_CANNTLOAD_DLL"},
        {"a library that is not there",
         "C:\\nowhere\\X.DLL",
         false,
         {},
         ERR_CDU_PLUGIN_LOAD,
         "ERR_CDU_MP3_CANNTLOAD_DLL"},
        {"no beEncodeChunk", "NOENC", true, {}, ERR_CDU_PLUGIN_ENTRY, "Function beEncodeChunk can not found"},
        {"no beVersion", "NOVER", true, {}, ERR_CDU_PLUGIN_ENTRY, "Function beVersion can not found"},
        {"no bePortInformation",
         "NOPORT",
         true,
         {},
         ERR_CDU_PLUGIN_ENTRY,
         "Function bePortInformation can not found"},
        {"beInitStream refuses", "TESTPLUG", true, [](TestPluginControl* p) { p->initResult = 2; },
         ERR_CDU_ENCODER_INIT, "Can not initialize MP3 encoder (beInitStream rc=2)"},
        {"no samples per chunk", "TESTPLUG", true, [](TestPluginControl* p) { p->chunkSamples = 0; },
         ERR_CDU_ENCODER_INIT, "Can not use MP3 encoder (beInitStream gives 0 samples, 6 bytes)"},
        {"chunks too large for any buffer", "TESTPLUG", true,
         [](TestPluginControl* p) {
             // 2,097,152 samples would need 4,194,304 bytes of PCM per chunk. The output buffer is
             // set to an ordinary size so that the sample count alone is the reason for the
             // refusal.
             p->chunkSamples = 1u << 21;
             p->bufferSize = 4096;
         },
         ERR_CDU_ENCODER_INIT, "Can not use MP3 encoder (beInitStream gives 2097152 samples, 4096 bytes)"},
        {"an output buffer beyond reason", "TESTPLUG", true,
         [](TestPluginControl* p) { p->bufferSize = 0xFFFFFFFFu; }, ERR_CDU_ENCODER_INIT,
         "Can not use MP3 encoder (beInitStream gives 1000 samples, 4294967295 bytes)"},
    };
    LoadDisc(Disc({Pattern(30)}));
    const Id3Tag tag = SomeTag();
    // Were the question asked, the answer would let the file be replaced. It survives because the
    // grab fails first, not because the user declined.
    answers_["File Exist"] = MBID_YES;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_seen = Seen{};
        std::ofstream(OutFile("keep.MP3")) << "precious";
        if (c.variant) {
            TestPluginControl* p = UseTestPlugin(c.plugin);
            ASSERT_NE(p, nullptr);
            if (c.setUp) c.setUp(p);
        } else {
            SetText(SK_MP3_PLUGIN, c.plugin);
        }
        EXPECT_EQ(Grab(0, GRAB_FORMAT_MP3, "keep", 128, &tag), c.result);
        EXPECT_EQ(g_seen.status,
                  c.status.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.status});
        EXPECT_TRUE(g_seen.boxes.empty());
        // No progress means that the encoder is checked before the first sector is reported.
        EXPECT_TRUE(g_seen.progress.empty());
        EXPECT_EQ(ReadBytes(OutFile("keep.MP3")),
                  (std::vector<BYTE>{'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));
        // `Mp3PluginLoad` leaves the library in `PluginModule` when an entry point is missing, so
        // here the engine has to free it on its failure path.
        EXPECT_EQ(PluginModule, 0u);
        auto counters = os2::cdrom::QueryCounters('E');
        ASSERT_TRUE(counters.has_value());
        // A failed start must release the drive too, or the user could not take the disc out.
        EXPECT_FALSE(counters->doorLocked);
    }
}

// An encoder that fails in the middle of the stream or at its end ends the
// grab: the file holds what it made before, and the user learns why.
TEST_F(WriterTest, AnEncoderThatFailsOnItsStreamEndsTheGrabAndSaysWhy) {
    struct Case {
        const char* name;
        std::function<void(TestPluginControl*)> setUp;
        std::string status;  // after the path
        size_t bytes;        // of the track's PCM in the file (chunks of 2,000 bytes)
        uint32_t deinits;
    } cases[] = {
        {"the fifth chunk",
         [](TestPluginControl* p) {
             // Calls count from 1: four chunks succeed and reach the file, 4 * 2,000 = 8,000
             // bytes, and the fifth adds nothing.
             p->encodeFailsAt = 5;
             p->encodeResult = BE_ERR_INVALID_FORMAT_PARAMETERS;
         },
         " (beEncodeChunk rc=2)", 4 * 2000, 0},
        // Every chunk, the last partial one included, but not the flush.
        {"the flush", [](TestPluginControl* p) { p->deinitResult = BE_ERR_BUFFER_TOO_SMALL; },
         " (beDeinitStream rc=5)", 100 * 2352, 1},
    };
    LoadDisc(Disc({Pattern(100)}));
    const CdTrackNode* node = Track(0);
    const Id3Tag tag = SomeTag();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_seen = Seen{};
        TestPluginControl* plugin = UseTestPlugin();
        ASSERT_NE(plugin, nullptr);
        c.setUp(plugin);
        // The result is the same as for a refused `beInitStream`; what tells the two apart is the
        // status text with the name of the call and its rc.
        EXPECT_EQ(Grab(0, GRAB_FORMAT_MP3, "enc", 128, &tag), ERR_CDU_ENCODER_INIT);
        EXPECT_EQ(g_seen.status,
                  std::vector<std::string>{"Can not encode file " + Os2Out() + "\\enc.MP3" + c.status});
        std::vector<BYTE> want = ImageFrames(node->startFrame, node->endFrame);
        // Cuts the track to what was encoded before the failure. For the flush case this is the
        // whole track, without the five flush bytes.
        want.resize(c.bytes);
        // The tag is still appended after an encoder failure, so the part that was made keeps its
        // title.
        want = Joined(want, std::vector<BYTE>(tag.block, tag.block + ID3_BLOCK_SIZE));
        EXPECT_TRUE(ReadBytes(OutFile("enc.MP3")) == want);
        EXPECT_EQ(plugin->deinits, c.deinits);
        EXPECT_EQ(plugin->closes, 1u);
        EXPECT_EQ(plugin->vbrHeaders, 0u);
        fs::remove(OutFile("enc.MP3"));
    }
}

// Sets no plug-in and puts no file there beforehand: besides the status text, it checks that the
// failure does not leave a new, empty file under the track's name.
TEST_F(WriterTest, WithoutAnMp3ApplicationTheGrabMakesNoFile) {
    LoadDisc(Disc({Pattern(30)}));
    const Id3Tag tag = SomeTag();
    EXPECT_EQ(Grab(0, GRAB_FORMAT_MP3, "none", 128, &tag), ERR_CDU_PLUGIN_LOAD);
    EXPECT_EQ(g_seen.status, std::vector<std::string>{"Can not load MP3 plugin"});
    EXPECT_FALSE(fs::exists(OutFile("none.MP3")));
}

}  // namespace
