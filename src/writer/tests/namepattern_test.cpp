// Name patterns: mnemonics, the blank and case settings, and texts from a
// server that must not name anything outside the output directory.
#include "writer/namepattern.h"

#include <gtest/gtest.h>

#include "os2/dosfile.h"
#include "writer_fixture.h"

using namespace wtest;

namespace {

// One expansion with its settings and the name it must give. The defaults describe file mode,
// track 3 and no stored settings, so a case states only what differs.
struct NameCase {
    const char* name = "";
    const char* pattern = "";
    ULONG fileMode = 1;
    std::string artist, title, song;
    ULONG track = 3;
    ULONG discId = 0x1234abcd;
    // Any value from 0 up is stored, so a stored 0 can be told from a missing setting. The two
    // case settings below use 0 for missing and cannot express a stored 0.
    LONG replace = -1;                  // -1: missing
    const char* replaceWith = nullptr;  // none: missing
    LONG filesCase = 0, dirsCase = 0;   // 0: missing
    std::string want;
};

class NameTest : public WriterTest {
  protected:
    // Removes the profile before each case and stores only the settings the case gives, so what a
    // missing setting means is tested as well and no case depends on the one before it.
    void ExpectNames(const std::vector<NameCase>& cases) {
        for (const NameCase& c : cases) {
            SCOPED_TRACE(c.name);
            fs::remove(dir_ / INI_FILE_NAME);
            if (c.replace >= 0) SetNumber(SK_FILES2_REPLACE, c.replace);
            if (c.replaceWith) SetText(SK_FILES2_REPLACEWITH, c.replaceWith);
            if (c.filesCase) SetNumber(SK_FILES2_FILESCASE, c.filesCase);
            if (c.dirsCase) SetNumber(SK_FILES2_DIRSCASE, c.dirsCase);
            EXPECT_EQ(Expand(c), c.want);
        }
    }
    static std::string Expand(const NameCase& c) {
        // Eight bytes longer than the size the function may fill, so that an overrun lands in this
        // array and can be seen. The fill also means that the terminator has to come from the
        // function, or the returned string would run on.
        char out[NAME_BUFFER_SIZE + 8];
        std::memset(out, 'Z', sizeof out);
        NameExpandPattern(c.pattern, c.track, c.song.c_str(), c.title.c_str(), c.artist.c_str(), c.fileMode,
                          out, c.discId);
        EXPECT_EQ(out[NAME_BUFFER_SIZE], 'Z');  // nothing written past the buffer
        return out;
    }
};

// Makes a file-mode case without settings. Callers that need a setting, another track or another
// disc id change the returned copy before adding it to the list.
NameCase File(const char* name, const char* pattern, std::string artist, std::string title, std::string song,
              std::string want) {
    NameCase c;
    c.name = name;
    c.pattern = pattern;
    c.fileMode = 1;
    c.artist = std::move(artist);
    c.title = std::move(title);
    c.song = std::move(song);
    c.want = std::move(want);
    return c;
}
// Directory mode has no song to expand, so the song is left blank and only the mode differs from a
// file case.
NameCase Dir(const char* name, const char* pattern, std::string artist, std::string title, std::string want) {
    NameCase c = File(name, pattern, std::move(artist), std::move(title), "", std::move(want));
    c.fileMode = 0;
    return c;
}

TEST_F(NameTest, MnemonicsBlanksAndCase) {
    // The literal with \x01 is split in two because a hex escape takes in every hex digit that
    // follows, and the "c" would become part of it. In "%a%%t" the first of the two percent signs
    // is text and the second starts %t.
    std::vector<NameCase> cases = {
        File("separators become underscores", "%a - %n - %s", "Slate/Stone", "t", "Lantern: Road",
             "Slate_Stone - 03 - Lantern_ Road"),
        File("mnemonics in either case, back to back", "%A%T", "Art", "Disc", "", "ArtDisc"),
        File("a percent sign before a mnemonic", "%a%%t", "Art", "Disc", "", "Art%Disc"),
        File("other percent signs are text", "%x%a%", "Art", "", "", "%xArt%"),
        Dir("track and song are text in directory mode", "%a - %n %s", "Art", "", "Art - %n %s"),
        File("the disc id", "%c", "", "", "", "1234abcd"),
        File("\"<\", \">\" and \"|\" stay", "a<b>c|d", "", "", "", "a<b>c|d"),
        File("control characters become underscores", "%s", "", "",
             "a\tb\x01"
             "c\x1f",
             "a_b_c_"),
        File("an empty pattern: the track number", "", "", "", "", "03"),
        Dir("an empty directory name", "%a", "", "", "_"),
        File("a name is cut at 259 characters", "%a", std::string(300, 'a'), "", "", std::string(259, 'a')),
    };
    // The variable is reused, but each case assigns a whole new value first, so settings do not
    // carry over from one to the next.
    NameCase c = File("track 7", "%n", "", "", "", "07");
    c.track = 7;
    cases.push_back(c);
    c = File("track 123", "%n", "", "", "", "123");
    c.track = 123;
    cases.push_back(c);
    // 29 is 1d in hexadecimal, and the id is filled with zeros to eight digits.
    c = File("disc id 29", "%c", "", "", "", "0000001d");
    c.discId = 29;
    cases.push_back(c);
    // With no replacement stored, blanks are dropped: the two after the first "a", the one after
    // "b" and the one before the colon. The colon still becomes an underscore, which gives
    // "aba_b".
    c = File("blanks removed: runs go whole, the next character is cleaned", "a  b a :b", "", "", "",
             "aba_b");
    c.replace = 1;
    cases.push_back(c);
    c = File("blanks removed before a colon", "a :b", "", "", "", "a_b");
    c.replace = 1;
    c.replaceWith = "";
    cases.push_back(c);
    // Replacing works blank by blank, so the two blanks between "b" and "c" give two underscores.
    c = File("blanks replaced", "%a", "a b  c", "", "", "a_b__c");
    c.replace = 1;
    c.replaceWith = "_";
    cases.push_back(c);
    c = File("\"Replace\" acts only on 1", "%a", "a b", "", "", "a b");
    c.replace = 2;
    c.replaceWith = "_";
    cases.push_back(c);
    // The case applies to the finished name, after the slash has become an underscore.
    c = File("upper-case file names", "%a - %n", "Slate/stone", "", "", "SLATE_STONE - 03");
    c.filesCase = FILESCASE_UPPER;
    cases.push_back(c);
    c = File("lower-case file names", "%a", "MiXeD", "", "", "mixed");
    c.filesCase = FILESCASE_LOWER;
    cases.push_back(c);
    // Each of the two ids of a case counts in either mode.
    c = File("the directories' lower-case id in file mode", "%a", "MiXeD", "", "", "mixed");
    // The mode decides which setting is read, but the value in it may be the id of either group.
    // Here the files' setting holds a directory id and still lowers the name.
    c.filesCase = DIRSCASE_LOWER;
    cases.push_back(c);
    c = File("the directories' upper-case id in file mode", "%a", "MiXeD", "", "", "MIXED");
    c.filesCase = DIRSCASE_UPPER;
    cases.push_back(c);
    c = File("the directories' keep id in file mode", "%a", "MiXeD", "", "", "MiXeD");
    c.filesCase = DIRSCASE_KEEP;
    cases.push_back(c);
    c = Dir("lower-case directory names", "%a - %t", "The Band", "LIVE", "the band - live");
    c.dirsCase = DIRSCASE_LOWER;
    cases.push_back(c);
    c = Dir("the files' lower-case id in directory mode", "%a", "MiXeD", "", "mixed");
    c.dirsCase = FILESCASE_LOWER;
    cases.push_back(c);
    c = Dir("the files' upper-case id in directory mode", "%a", "MiXeD", "", "MIXED");
    c.dirsCase = FILESCASE_UPPER;
    cases.push_back(c);
    c = Dir("the file case does not reach directory names", "%a", "MiXeD", "", "MiXeD");
    // Only the files' setting is stored, and directory mode does not look at it, so the name keeps
    // its case.
    c.filesCase = FILESCASE_UPPER;
    cases.push_back(c);
    ExpectNames(cases);
}

// Whatever a CDDB server sends as artist, disc title or song.
TEST_F(NameTest, HostileTitlesGiveOneNameInTheDirectory) {
    // In "../../etc/passwd" the slashes become underscores and the leading dots go, which leaves
    // "_.._etc_passwd". When nothing is left, a directory is named "_". A device name gets an
    // underscore in front, judged by the part before the dot without its trailing blanks, as "LPT1
    // .x" shows.
    std::vector<NameCase> cases = {
        Dir("the parent directory", "%a", "..", "", "_"),
        Dir("dots and blanks only", "%a%t", ". .", " ..", "_"),
        File("a climb up", "%s", "", "", "../../etc/passwd", "_.._etc_passwd"),
        File("a drive and a root", "%s", "", "", "C:\\Windows\\x", "C__Windows_x"),
        File("a leading blank and a trailing dot", "%s", "", "", "  Intro.", "Intro"),
        File("a hidden name", "%s", "", "", ".profile", "profile"),
        File("a device", "%s", "", "", "con", "_con"),
        File("a device with an extension", "%s", "", "", "Con.txt", "_Con.txt"),
        File("a device with trailing blanks", "%s", "", "", "LPT1 .x", "_LPT1 .x"),
        File("a clock device", "%s", "", "", "clock$", "_clock$"),
        File("the CD-ROM device manager", "%s", "", "", "cd-rom2$", "_cd-rom2$"),
        File("a longer name is no device", "%s", "", "", "Console", "Console"),
        File("a line break", "%s", "", "", "one\ntwo\r", "one_two_"),
    };
    // The replacement comes from the user's settings and is cleaned like the rest of the name, so
    // each of these ends as an underscore.
    for (const char* replacement : {"\\", "/", ":", "\x07"}) {
        NameCase c = File("a replacement character that separates", "%s", "", "", "a b", "a_b");
        c.replace = 1;
        c.replaceWith = replacement;
        cases.push_back(c);
    }
    // The blank becomes a dot, which makes "...". Trimming must come after the replacement to
    // catch this; nothing is left then, and the file takes its track number, 03.
    NameCase c = File("dots for blanks make dots only", "%s", "", "", ". .", "03");
    c.replace = 1;
    c.replaceWith = ".";
    cases.push_back(c);
    c = File("a device in upper case", "%s", "", "", "aux", "_AUX");
    c.filesCase = FILESCASE_UPPER;
    cases.push_back(c);
    ExpectNames(cases);
}

// The write start's road: a subdirectory named by the directory pattern,
// files named by the file pattern; nothing lands anywhere else.
TEST_F(NameTest, HostileTitlesWriteOnlyIntoTheOutputDirectory) {
    // Three tracks of two sectors each keep the grabs short; the loop below goes round them.
    LoadDisc(Disc({Pattern(2), Pattern(2), Pattern(2)}));
    struct Texts {
        std::string artist, title, song;
    } texts[] = {
        {"..", "..", "../../../escaped"},
        {"C:\\", "\\tmp", "/tmp/escaped"},
        {" ..\\..", "..", "..\\..\\escaped"},
        {"con", "nul.txt", "prn"},
    };
    answers_["File Exist"] = MBID_YES;
    // The defaults, and patterns of one mnemonic each, which a user may
    // choose too.
    const std::pair<const char*, const char*> patterns[] = {{"%a - %t", "%a - %n - %s"}, {"%t", "%s"}};
    // Counts the rounds over all texts and patterns. The grab takes the track from 0 and the
    // pattern from 1, hence track % 3 in one call and track % 3 + 1 in the other.
    ULONG track = 0;
    for (const Texts& t : texts) {
        for (const auto& [dirPattern, filePattern] : patterns) {
            SCOPED_TRACE(t.song + " with " + filePattern);
            char dirName[NAME_BUFFER_SIZE], fileName[NAME_BUFFER_SIZE];
            // Directory mode treats the track and song mnemonics as text, so 0 and nullptr are
            // enough here.
            NameExpandPattern(dirPattern, 0, nullptr, t.title.c_str(), t.artist.c_str(), 0, dirName, 1);
            NameExpandPattern(filePattern, track % 3 + 1, t.song.c_str(), t.title.c_str(), t.artist.c_str(),
                              1, fileName, 1);
            // Each file name is tried in the output directory itself and in the subdirectory, so a
            // climb of one level would show from either place.
            for (const std::string& dir : {Os2Out(), Os2Out() + "\\" + dirName}) {
                // The result is not checked, because the directory may exist already; a directory
                // that could not be used shows up in the grab's result.
                DosCreateDir(dir.c_str(), nullptr);
                CduResult rc = OnWriterThread([&] {
                    return GrabTrackRaw(0, track % 3, dir.c_str(), fileName, WriteProgressCallback, dialog_);
                });
                EXPECT_EQ(rc, 0) << AllStatus();
            }
            ++track;
        }
    }
    // Every file the grabs made lies in out_ or one level below it; beside
    // out_ there are only the disc and the profile.
    int files = 0;
    // Both paths are resolved, as is each file's below, because parents are compared as plain
    // paths and a link in the temporary directory's path would make equal places look different.
    const fs::path root = fs::canonical(dir_), out = fs::canonical(out_);
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        const fs::path p = fs::canonical(e.path());
        const fs::path parent = p.parent_path();
        if (parent == root) {
            EXPECT_TRUE(p.filename() == "disc.cue" || p.filename() == "disc.bin" ||
                        p.filename() == INI_FILE_NAME)
                << p;
            continue;
        }
        ++files;
        // One level below is the limit: a directory name that still held a separator would put its
        // files deeper and fail here.
        EXPECT_TRUE(parent == out || parent.parent_path() == out) << p;
        EXPECT_EQ(p.extension(), ".RAW") << p;
    }
    // Keeps the loop above from passing on an empty tree. Four texts with two patterns in two
    // directories make 16 grabs, but equal names in one directory count once, so the floor is
    // lower.
    EXPECT_GE(files, 8);
    // The walk sees only the test's own directory, so the absolute path among the texts is checked
    // by itself.
    EXPECT_FALSE(fs::exists("/tmp/escaped.RAW"));
}

}  // namespace
