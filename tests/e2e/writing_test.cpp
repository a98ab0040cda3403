// Writing tracks as the user does it: selected tracks as WAV and, with the
// project's encoder plug-in chosen in the settings notebook, as MP3; Cancel
// in the middle; a drag of tracks dropped on a directory.
#include "e2e.h"

namespace e2e {
namespace {

class Writing : public E2eTest {};

// The interpreter that has mutagen, else the one in PATH (whose error then
// says what is missing).
std::string PythonWithMutagen() {
    std::string python = rwtest::PythonWithMutagen();
    return python.empty() ? "python3" : python;
}

// mutagen's reading of an MP3 file's ID3v1 block, as key=value lines.
std::map<std::string, std::string> Id3v1(const fs::path& mp3) {
    const char* script =
        "import sys\n"
        "from mutagen.mp3 import MP3\n"
        "from mutagen.id3 import ParseID3v1\n"
        "MP3(sys.argv[1])\n"
        "frames = ParseID3v1(open(sys.argv[1], 'rb').read()[-128:])\n"
        "for k in ('TIT2', 'TPE1', 'TALB'):\n"
        "    print(k + '=' + (str(frames[k].text[0]) if frames and k in frames else ''))\n";
    fs::path py = mp3.parent_path() / "id3.py";
    std::ofstream(py) << script;
    ToolResult t = RunTool(PythonWithMutagen() + " " + Quoted(py) + " " + Quoted(mp3));
    fs::remove(py);
    std::map<std::string, std::string> out;
    std::istringstream lines(t.output);
    for (std::string line; std::getline(lines, line);)
        if (size_t eq = line.find('='); eq != std::string::npos)
            out[line.substr(0, eq)] = line.substr(eq + 1);
    if (t.status != 0) out["error"] = t.output;
    return out;
}

// The samples per channel that mpg123 decodes from the file.
long DecodedSamples(const fs::path& mp3) {
    fs::path wav = mp3;
    wav += ".decoded.wav";
    ToolResult d = RunTool("mpg123 -q -w " + Quoted(wav) + " " + Quoted(mp3));
    if (d.status != 0) return -1;
    ToolResult s = RunTool("sox --i -s " + Quoted(wav));
    fs::remove(wav);
    return s.status == 0 ? std::strtol(s.output.c_str(), nullptr, 10) : -1;
}

TEST_F(Writing, ThreeSelectedTracksBecomeWavFilesNamedByThePatternWithTheDiscsAudio) {
    Disc disc = MakeDisc("disc", {300, 525, 375, 450});
    UsedBefore();
    // The drive's hold keeps each track on the dialog until the script has
    // seen it.
    ChildEnd e =
        Run("wait-items $cnr 4\n"
            "edit-cell $cnr 1 1 \"Second Song\"\n"
            "wait-item $cnr 1 \"Second Song\"\n"
            "select $cnr 0\n"
            "select-more $cnr 1\n"
            "select-more $cnr 3\n"
            "wait-state $cnr \"* selected=0,1,3 *\"\n" +
                HoldIn(disc, 0) +
                "click $write\n"
                "wait-text $song \"01 - Audio - Track  1\"\n" +
                HoldIn(disc, 1) + "wait-text $song \"02 - Second Song\"\n" + HoldIn(disc, 3) +
                "wait-text $song \"04 - Audio - Track  4\"\n"
                "release E:\n"
                "wait-gone $dlg\n"
                "close $frame\n",
            ImageDrive(disc));
    ASSERT_EQ(e.exitCode, 0) << Describe(e);
    EXPECT_EQ(FilesIn(out), (std::vector<std::string>{"01 - Audio - Track  1.WAV", "02 - Second Song.WAV",
                                                      "04 - Audio - Track  4.WAV"}));
    ExpectWholeWav(out / "01 - Audio - Track  1.WAV", disc.Pcm(0));
    ExpectWholeWav(out / "02 - Second Song.WAV", disc.Pcm(1));
    ExpectWholeWav(out / "04 - Audio - Track  4.WAV", disc.Pcm(3));
}

TEST_F(Writing, WithTheProjectsPluginChosenInTheNotebookTracksBecomeMp3WithTheirTag) {
    Disc disc = MakeDisc("disc", {750, 600, 900});
    UsedBefore();
    // The encoder keeps the program's own priority: at the idle class, the
    // program's default, a loaded machine starves it. The Advanced page
    // shows these and its OK keeps them.
    ProfileNumber("Advanced", "PrioAuto", 0);
    ProfileNumber("Advanced", "EncClass", 0);
    ChildEnd e =
        Run("wait-items $cnr 3\n"
            "type $album \"Quiet Album\"\n"
            "type $artist \"Some Band\"\n"
            // File > Settings, page "MP3 Options", Find: the file dialog.
            "menu $frame/menu 505\n"
            "tab $pages \"MP3 Options\"\n"
            "click $plugin-find\n"
            "choose-file \"" LAME_PLUGIN_FILE
            "\"\n"
            // The plug-in's information box.
            "answer msgbox ok\n"
            "wait-text $plugin-name \"LAME.DLL\"\n"
            "click $settings-ok\n"
            "wait-gone $settings\n"
            // The output type from the toolbar's menu.
            "click $format\n"
            "menu popup \"MP3\"\n"
            "wait-text $format \"MP3\"\n"
            "select-all $cnr\n" +
                HoldIn(disc, 0) +
                "click $write\n"
                "wait-text $song \"01 - *\"\n" +
                HoldIn(disc, 1) + "wait-text $song \"02 - *\"\n" + HoldIn(disc, 2) +
                "wait-text $song \"03 - *\"\n"
                "release E:\n"
                "wait-gone $dlg\n"
                "close $frame\n",
            ImageDrive(disc));
    ASSERT_EQ(e.exitCode, 0) << Describe(e);
    std::vector<std::string> names = {"01 - Audio - Track  1.MP3", "02 - Audio - Track  2.MP3",
                                      "03 - Audio - Track  3.MP3"};
    EXPECT_EQ(FilesIn(out), names);
    for (size_t i = 0; i < names.size(); ++i) {
        fs::path mp3 = out / names[i];
        long samples = DecodedSamples(mp3);
        // The encoder's delay and padding make the stream a little longer.
        EXPECT_GE(samples, long(disc.frames[i]) * 588) << mp3;
        EXPECT_LT(samples, long(disc.frames[i]) * 588 + 4 * 1152) << mp3;
        std::map<std::string, std::string> tag = Id3v1(mp3);
        EXPECT_EQ(tag["TIT2"], "Audio - Track  " + std::to_string(i + 1)) << tag["error"];
        EXPECT_EQ(tag["TPE1"], "Some Band");
        EXPECT_EQ(tag["TALB"], "Quiet Album");
    }
}

TEST_F(Writing, CancelDuringTheSecondOfThreeTracksKeepsTheFirstEndsTheSecondAndNeverStartsTheThird) {
    Disc disc = MakeDisc("disc", {300, 450, 600});
    UsedBefore();
    ChildEnd e =
        Run("wait-items $cnr 3\n"
            "select-all $cnr\n" +
                HoldIn(disc, 1) +
                "click $write\n"
                // The second track's first sectors are written, and the
                // drive holds its next read until the Cancel is in.
                "wait-text $song \"02 - *\"\n"
                "wait-text $sectors \"*/450\"\n" +
                CancelAtTheHold() +
                "wait-gone $dlg\n"
                "close $frame\n",
            ImageDrive(disc));
    ASSERT_EQ(e.exitCode, 0) << Describe(e);
    EXPECT_EQ(FilesIn(out),
              (std::vector<std::string>{"01 - Audio - Track  1.WAV", "02 - Audio - Track  2.WAV"}));
    ExpectWholeWav(out / "01 - Audio - Track  1.WAV", disc.Pcm(0));
    // The second claims what it holds and holds the start of the track.
    std::vector<uint8_t> b = ReadBytes(out / "02 - Audio - Track  2.WAV");
    ASSERT_GE(b.size(), 44u);
    EXPECT_EQ(Le32(b, 4), b.size() - 8);
    EXPECT_EQ(Le32(b, 40), b.size() - 44);
    std::vector<uint8_t> pcm = disc.Pcm(1);
    EXPECT_LT(b.size() - 44, pcm.size());
    EXPECT_TRUE(std::equal(b.begin() + 44, b.end(), pcm.begin()));
    ToolResult s = RunTool("sox --i -s " + Quoted(out / "02 - Audio - Track  2.WAV"));
    EXPECT_EQ(s.status, 0) << s.output;
}

TEST_F(Writing, TwoTracksDraggedOntoADirectoryAreEachWrittenThereOnce) {
    Disc disc = MakeDisc("disc", {300, 450, 375});
    UsedBefore();
    fs::path target = dir / "dropped here";
    fs::create_directories(target);
    ChildEnd e =
        Run("wait-items $cnr 3\n"
            "select $cnr 0\n"
            "select-more $cnr 2\n"
            "wait-state $cnr \"* selected=0,2 *\"\n"
            "drag $cnr 0\n"
            "drop \"" +
                target.string() +
                "\"\n"
                // Each file is rendered once, and no box asks to overwrite.
                "wait-no-drag\n"
                "close $frame\n",
            ImageDrive(disc));
    ASSERT_EQ(e.exitCode, 0) << Describe(e);
    EXPECT_EQ(FilesIn(target),
              (std::vector<std::string>{"01 - Audio - Track  1.WAV", "03 - Audio - Track  3.WAV"}));
    ExpectWholeWav(target / "01 - Audio - Track  1.WAV", disc.Pcm(0));
    ExpectWholeWav(target / "03 - Audio - Track  3.WAV", disc.Pcm(2));
    EXPECT_EQ(FilesIn(out), std::vector<std::string>{});
}

}  // namespace
}  // namespace e2e
