// The plug-in loader's configuration record in both forms, the probes and
// the information box.
#include "writer/mp3plugin.h"

#include <gtest/gtest.h>

#include <cstring>

#include "writer_fixture.h"

using namespace wtest;

namespace {

// Checks what the plug-in loader makes of the profile and of the library it names. A control block
// returned by UseTestPlugin sets what the test plug-in reports, so it must be filled in before the
// loader is called. The first test compares the finished configuration record byte by byte, the
// box tests read the text shown to the user, and the last one runs the probes over good,
// incomplete and absent libraries.
uint32_t U32At(const uint8_t* bytes, size_t offset) {
    uint32_t v;
    // Copied instead of cast because offsets may be unaligned: the plain form has a single byte at
    // 8, which puts its bitrate at 9.
    std::memcpy(&v, bytes + offset, 4);
    return v;
}

struct Number {
    const SettingKey* key;
    LONG value;
};

struct ConfigCase {
    const char* name;
    const char* port;
    ULONG bitrate;
    std::vector<Number> settings;
    // Offsets that expect 0 may be listed too; that just states the value openly, as with the
    // plain form's kind at 0.
    std::map<size_t, uint32_t> words;  // offset -> 32-bit value; every other byte is 0
    int modeByte;                      // the plain form's byte at 8, or -1
};

// Accounts for the whole record: the listed words and the mode byte must match, and the bytes
// nobody listed must be zero. A field written at a wrong offset therefore fails twice, once where
// it is missing and once where it landed.
TEST_F(WriterTest, TheLoaderFillsTheFormThePortNameSelects) {
    // The fourth LAME case shows the fallbacks: minimum code 14 becomes 160 kbps, the missing
    // maximum 192, encoder quality 10 becomes 5, VBR quality -1 becomes 0 and channel value 1232
    // joint stereo. Joint stereo is word 1 at offset 20 in the LAME form but byte 2 at offset 8 in
    // the plain one.
    const ConfigCase cases[] = {
        {"LAME, fixed 128 kbps: the stored range, VBR and its header do not count",
         "LAME",
         128,
         {{&SK_MP3_USEVBR, 1},
          {&SK_MP3_MINIMUMBITRATE, 9},
          {&SK_MP3_MAXIMUMBITRATE, 12},
          {&SK_MP3_CREATEVBRTAG, 1}},
         {{0, 256}, {4, 1}, {8, 331}, {12, 44100}, {20, 1}, {24, 128}, {28, 128}, {32, 5}, {36, 1}},
         -1},
        {"LAME, VBR with the stored range 160 to 256 kbps",
         "LAME",
         0,
         {{&SK_MP3_USEVBR, 1},
          {&SK_MP3_MINIMUMBITRATE, 9},
          {&SK_MP3_MAXIMUMBITRATE, 12},
          {&SK_MP3_CREATEVBRTAG, 1},
          {&SK_MP3_VBRQUALITY, 3},
          {&SK_MP3_ENCODERQUALITY, 2},
          {&SK_MP3_PROTECTED, 1},
          {&SK_MP3_ORIGINAL, 1},
          {&SK_MP3_CHANNELS, CHANNELS_MONO}},
         {{0, 256},
          {4, 1},
          {8, 331},
          {12, 44100},
          {20, 3},
          {24, 160},
          {28, 256},
          {32, 2},
          {36, 1},
          {56, 1},
          {60, 1},
          {64, 1},
          {68, 1},
          {72, 3}},
         -1},
        {"LAME, VBR without \"UseVBR\": no range",
         "LAME",
         0,
         {{&SK_MP3_CHANNELS, CHANNELS_STEREO}},
         {{0, 256}, {4, 1}, {8, 331}, {12, 44100}, {32, 5}, {36, 1}, {68, 1}},
         -1},
        {"LAME, VBR with missing or impossible values: the loader's defaults",
         "LAME",
         0,
         {{&SK_MP3_USEVBR, 1},
          {&SK_MP3_MINIMUMBITRATE, 14},
          {&SK_MP3_ENCODERQUALITY, 10},
          {&SK_MP3_VBRQUALITY, -1},
          {&SK_MP3_CHANNELS, 1232}},
         {{0, 256}, {4, 1}, {8, 331}, {12, 44100}, {20, 1}, {24, 160}, {28, 192}, {32, 5}, {36, 1}, {68, 1}},
         -1},
        {"\"lame\" in another case: the plain form, joint stereo is 2",
         "lame",
         128,
         {{&SK_MP3_PROTECTED, 1}},
         {{0, 0}, {4, 44100}, {9, 128}, {21, 1}},
         2},
        {"\"LAMEX\": the plain form, stereo",
         "LAMEX",
         320,
         {{&SK_MP3_CHANNELS, CHANNELS_STEREO}, {&SK_MP3_ORIGINAL, 1}},
         {{0, 0}, {4, 44100}, {9, 320}, {25, 1}},
         0},
        {"another port, VBR: bitrate 0, mono",
         "Test",
         0,
         {{&SK_MP3_CHANNELS, CHANNELS_MONO}},
         {{0, 0}, {4, 44100}},
         3},
    };
    for (const ConfigCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings absent from a case must be absent from the profile too, since missing values
        // are part of what is tested.
        fs::remove(dir_ / INI_FILE_NAME);
        TestPluginControl* plugin = UseTestPlugin();
        ASSERT_NE(plugin, nullptr);
        // The port name has to be in place before the load, because the loader chooses the form by
        // it.
        std::snprintf(plugin->portName, sizeof plugin->portName, "%s", c.port);
        for (const Number& n : c.settings) SetNumber(*n.key, n.value);

        EncoderConfig config;
        // Filled with a non-zero pattern, so a byte the loader leaves untouched shows up in the
        // zero check below.
        std::memset(&config, 0xA5, sizeof config);
        ASSERT_EQ(Mp3PluginLoad(c.bitrate, &config), 0);
        // A successful load leaves the library's handle in this global. The test frees it and sets
        // it back to 0, so the next case starts with nothing loaded.
        ASSERT_NE(PluginModule, 0u);
        DosFreeModule(PluginModule);
        PluginModule = 0;

        // Marks the bytes already accounted for. A word at offset 9 covers 9 to 12, so the last
        // listed offset must leave four bytes within the record.
        std::vector<bool> named(sizeof config.bytes, false);
        for (const auto& [offset, value] : c.words) {
            EXPECT_EQ(U32At(config.bytes, offset), value) << "offset " << offset;
            for (size_t i = 0; i < 4; ++i) named[offset + i] = true;
        }
        // The LAME cases use -1 here because their byte 8 is part of the size word and is checked
        // with it.
        if (c.modeByte >= 0) {
            EXPECT_EQ(config.bytes[8], c.modeByte);
            named[8] = true;
        }
        for (size_t i = 0; i < sizeof config.bytes; ++i) {
            if (!named[i]) {
                EXPECT_EQ(config.bytes[i], 0) << "offset " << i;
            }
        }
    }
    // Falling back to a default is silent: none of the cases may put up a status message.
    EXPECT_TRUE(g_seen.status.empty()) << AllStatus();
}

class PluginInfoTest : public WriterTest {
  protected:
    // The box needs a thread with a message queue of its own, as the
    // settings page's thread has.
    ULONG ValidateWithBox(const std::string& path) {
        // The keys are the captions the two tests expect, the port name in its short and its
        // field-filling form.
        answers_["Test"] = MBID_OK;
        answers_[std::string(BE_PORT_NAME_SIZE, 'N')] = MBID_OK;
        // The validation's result travels through OnWriterThread as a CduResult and is turned back
        // into a ULONG here. The queue scope lives until the call has returned.
        return ULONG(OnWriterThread([&] {
            os2test::PmThreadScope pm;
            return CduResult(Mp3PluginValidate(dialog_, path.c_str(), FALSE));
        }));
    }
};

TEST_F(PluginInfoTest, TheInformationBoxDescribesTheLibrary) {
    TestPluginControl* plugin = UseTestPlugin();
    ASSERT_NE(plugin, nullptr);
    const std::string path = rwtest::Os2PathOf(TestPluginFile("TESTPLUG"));
    for (uint32_t vbr : {1u, 0u}) {
        SCOPED_TRACE(vbr);
        // Clears what the previous round recorded, so the count of one box holds for this round
        // alone.
        g_seen = Seen{};
        plugin->vbrSupported = vbr;
        // A library without VBR is still valid; the flag changes just the last line of the text.
        EXPECT_EQ(ValidateWithBox(path), 1u);
        ASSERT_EQ(g_seen.boxes.size(), 1u);
        EXPECT_EQ(g_seen.boxes[0].caption, "Test");
        EXPECT_EQ(g_seen.boxes[0].id, 1000u);
        EXPECT_EQ(g_seen.boxes[0].owner, dialog_);
        // The blanks are compared as the box has them: with VBR the line reads "does", two blanks,
        // "support", because a lone blank stands in the place of " not ".
        EXPECT_EQ(g_seen.boxes[0].text,
                  std::string("Encoder version: 3.09\nDLL version: 02.07\nCompiled on: 04/11/2001\n"
                              "Homepage: http://example.org/encoder\n\nPorted to Ripwell:\nFirst port text\n"
                              "Second port text\n\nThis plugin does ") +
                      (vbr ? " " : " not ") + "support VBR encoding\n");
    }
}

// The plug-in's texts here fill their fields and have no terminating null. Each expected text is
// exactly as long as its field and followed directly by the line break, so reading past the end
// would break the match.
TEST_F(PluginInfoTest, TextsThatFillTheirFieldsAreReadWithinThem) {
    TestPluginControl* plugin = UseTestPlugin();
    ASSERT_NE(plugin, nullptr);
    plugin->unterminatedTexts = true;
    EXPECT_EQ(ValidateWithBox(rwtest::Os2PathOf(TestPluginFile("TESTPLUG"))), 1u);
    ASSERT_EQ(g_seen.boxes.size(), 1u);
    EXPECT_EQ(g_seen.boxes[0].caption, std::string(BE_PORT_NAME_SIZE, 'N'));
    const std::string& text = g_seen.boxes[0].text;
    EXPECT_NE(text.find("Homepage: " + std::string(BE_HOMEPAGE_SIZE, 'x') + "\n"), std::string::npos);
    EXPECT_NE(text.find(":\n" + std::string(BE_PORT_TEXT_SIZE, 'x') + "\n" +
                        std::string(BE_PORT_TEXT_SIZE, 'x') + "\n\nThis plugin does  support VBR encoding\n"),
              std::string::npos);
}

TEST_F(WriterTest, ProbesTellWhetherALibraryCanBeOfferedAndForVbr) {
    struct Case {
        const char* name;
        std::string path;     // the profile's text
        const char* variant;  // the test plug-in behind it, or none
        uint32_t vbrFlag;     // what its bePortInformation says
        // In these rows available equals validate, and supportsVbr is 1 just where available and
        // vbr both are. The library without beVersion shows the difference: the VBR query alone
        // says 1, yet it is not offered.
        ULONG validate, vbr, available, supportsVbr;
    };
    const fs::path lameCopy = dir_ / "LAME.SO";
    fs::copy_file(LAME_PLUGIN_FILE, lameCopy, fs::copy_options::overwrite_existing);
    const Case cases[] = {
        {"a full plug-in with VBR", rwtest::Os2PathOf(TestPluginFile("TESTPLUG")), "TESTPLUG", 1, 1, 1, 1, 1},
        {"a full plug-in without VBR", rwtest::Os2PathOf(TestPluginFile("TESTPLUG")), "TESTPLUG", 0, 1, 0, 1,
         0},
        // Validation only probes: such a library is offered and then fails
        // every grab with its text.
        {"no beEncodeChunk", rwtest::Os2PathOf(TestPluginFile("NOENC")), "NOENC", 1, 1, 1, 1, 1},
        {"no bePortInformation", rwtest::Os2PathOf(TestPluginFile("NOPORT")), "NOPORT", 1, 0, 0, 0, 0},
        {"no beVersion", rwtest::Os2PathOf(TestPluginFile("NOVER")), "NOVER", 1, 0, 1, 0, 0},
        {"not there", "C:\\nowhere\\PLUGIN.DLL", nullptr, 0, 0, 0, 0, 0},
        {"a bare name", "TESTPLUG.DLL", nullptr, 0, 0, 0, 0, 0},
        // A library that would load, named without the ending of a plug-in.
        {"not named .DLL", rwtest::Os2PathOf(lameCopy), nullptr, 0, 0, 0, 0, 0},
        {"empty", "", nullptr, 0, 0, 0, 0, 0},
        {"LAME.DLL beside the program", LamePluginOs2Path(), nullptr, 0, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows without a variant have no control block to set; their path alone decides the
        // outcome.
        if (c.variant) {
            TestPluginControl* plugin = UseTestPlugin(c.variant);
            ASSERT_NE(plugin, nullptr);
            plugin->vbrSupported = c.vbrFlag;
        }
        // Stored as well as passed, because the last two probes take no path and go by the
        // profile, while the first two get it as an argument.
        SetText(SK_MP3_PLUGIN, c.path);
        // Not quiet, but without an owner; no box may come up for this either, which the check
        // after the loop confirms.
        EXPECT_EQ(Mp3PluginValidate(MP3_NO_OWNER, c.path.c_str(), FALSE), c.validate);
        EXPECT_EQ(Mp3PluginValidate(dialog_, c.path.c_str(), TRUE), c.validate);  // quiet: no box
        EXPECT_EQ(Mp3PluginQueryVbr(0, c.path.c_str()), c.vbr);
        EXPECT_EQ(Mp3PluginAvailable(), c.available);
        EXPECT_EQ(Mp3PluginSupportsVbr(), c.supportsVbr);
    }
    EXPECT_TRUE(pmtest::FindMessageBox() == 0);
    // With no profile there is no library to ask about, and both probes must answer 0.
    fs::remove(dir_ / INI_FILE_NAME);
    EXPECT_EQ(Mp3PluginAvailable(), 0u);
    EXPECT_EQ(Mp3PluginSupportsVbr(), 0u);
}

}  // namespace
