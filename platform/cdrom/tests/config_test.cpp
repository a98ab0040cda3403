// OS2_CDROM: the drive list, its options, and the default without it.
#include "cdrom/config.h"

#include <fstream>

#include "cdrom_test_util.h"

using namespace cdtest;

namespace {

TEST(DriveSpec, ParsesLettersBackendsAndOptions) {
    std::vector<DriveConfig> drives;
    std::string err;
    // Two entries name their letter and the third leaves it out. The first path holds a space, and
    // options come with a value, without one, and repeated.
    ASSERT_TRUE(
        ParseDriveSpec("E=image:/d/a b.cue?fail=1000-1026:8:3&fail=5:2:0&slow=20&busy;F=linux:/dev/sr0"
                       "?nocdda&vendor=AB&product=DRIVE&rev=1.0;image:/x.cue?nodisc&busy=20",
                       &drives, &err))
        << err;
    // Fatal, as the lines below index the list.
    ASSERT_EQ(drives.size(), 3u);
    EXPECT_EQ(drives[0].letter, 'E');
    EXPECT_EQ(drives[0].backend, "image");
    EXPECT_EQ(drives[0].target, "/d/a b.cue");
    ASSERT_EQ(drives[0].options.faults.size(), 2u);
    EXPECT_EQ(drives[0].options.faults[0].firstSector, 1000u);
    EXPECT_EQ(drives[0].options.faults[0].lastSector, 1026u);
    EXPECT_EQ(drives[0].options.faults[0].code, 8u);
    EXPECT_EQ(drives[0].options.faults[0].times, 3u);
    // "fail=5:2:0" names one sector instead of a range, so first and last are both 5. Its times of
    // 0 stands for every time.
    EXPECT_EQ(drives[0].options.faults[1].firstSector, 5u);
    EXPECT_EQ(drives[0].options.faults[1].lastSector, 5u);
    EXPECT_EQ(drives[0].options.faults[1].times, 0u);
    EXPECT_EQ(drives[0].options.readDelayMs, 20u);
    // "busy" without a value takes the default 13; the third drive's "busy=20" replaces it.
    EXPECT_EQ(drives[0].options.busyCode, 13u);
    EXPECT_EQ(drives[1].letter, 'F');
    EXPECT_EQ(drives[1].backend, "linux");
    EXPECT_EQ(drives[1].target, "/dev/sr0");
    EXPECT_TRUE(drives[1].options.noCdda);
    ASSERT_TRUE(drives[1].options.inquiry);
    EXPECT_EQ(drives[1].options.inquiry->vendor, "AB");
    EXPECT_EQ(drives[1].options.inquiry->revision, "1.0");
    // No letter is given in this entry, so it takes the one after F.
    EXPECT_EQ(drives[2].letter, 'G');
    EXPECT_TRUE(drives[2].options.startEmpty);
    EXPECT_EQ(drives[2].options.busyCode, 20u);
}

TEST(DriveSpec, NoneEmptyAndBadEntries) {
    const struct {
        const char* spec;
        bool ok;
        size_t drives;
        const char* error;
    } cases[] = {
        {"none", true, 0, ""},
        {"", true, 0, ""},
        {"image:/a.cue;", true, 1, ""},
        {"F=image:/a.cue", false, 0, "expected E"},
        {"E=image:/a.cue;G=image:/b.cue", false, 0, "expected F"},
        {"cdrom:/a", false, 0, "unknown backend"},
        {"image", false, 0, "wants backend:target"},
        {"image:", false, 0, "no target"},
        {"image:/a.cue?fail=10-5:8:1", false, 0, "fail= wants"},
        {"image:/a.cue?fail=1-5:8", false, 0, "fail= wants"},
        {"image:/a.cue?fail=1-5:0:1", false, 0, "fail= wants"},
        {"image:/a.cue?busy=0", false, 0, "busy= wants"},
        {"image:/a.cue?slow=fast", false, 0, "slow= wants"},
        {"image:/a.cue?eject", false, 0, "unknown option"},
    };
    for (const auto& c : cases) {
        std::vector<DriveConfig> drives;
        std::string err;
        EXPECT_EQ(ParseDriveSpec(c.spec, &drives, &err), c.ok) << c.spec;
        // A bad entry also discards the good ones before it: in "E=image:/a.cue;G=image:/b.cue"
        // the first parses, yet the list must be empty.
        EXPECT_EQ(drives.size(), c.drives) << c.spec;
        // find("") matches at position 0, so the rows that succeed put no condition on err. The
        // others need their fragment somewhere in the text.
        EXPECT_NE(err.find(c.error), std::string::npos) << c.spec << ": " << err;
    }
}

TEST(DriveSpec, DefaultIsEveryScsiDriveElseTheDemoDisc) {
    auto dir = TestDir();
    fs::create_directories(dir / "dev");
    // Of these names just sr10 and sr2 are "sr" followed by a number; the rest must be passed
    // over. The two also test the order: sorted as text, sr10 would come before sr2.
    for (const char* n : {"sr10", "sr2", "sda", "sr", "srx"}) std::ofstream(dir / "dev" / n) << "";
    std::string demo = (dir / "demo.cue").string();
    std::ofstream(demo) << "";
    auto drives = DefaultDrives((dir / "dev").string(), demo);
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[0].target, (dir / "dev" / "sr2").string());
    EXPECT_EQ(drives[0].letter, 'E');
    EXPECT_EQ(drives[1].target, (dir / "dev" / "sr10").string());
    EXPECT_EQ(drives[1].backend, "linux");

    fs::remove(dir / "dev" / "sr2");
    fs::remove(dir / "dev" / "sr10");
    // sda, sr and srx are still in the directory, so this also shows that they do not keep the
    // demo disc from being chosen.
    drives = DefaultDrives((dir / "dev").string(), demo);
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_EQ(drives[0].backend, "image");
    EXPECT_EQ(drives[0].target, demo);
    // With neither a drive nor an existing demo sheet the list is empty, instead of naming an
    // image that is not there.
    EXPECT_TRUE(DefaultDrives((dir / "dev").string(), (dir / "none.cue").string()).empty());
}

// Without OS2_CDROM and without a drive, a program finds the demo disc
// that the build put beside its bin/ directory.
TEST(DriveSpec, UnsetEnvironmentFindsTheDemoDiscOfTheBuild) {
    // A real drive would be preferred to the demo disc, so the test cannot run beside one. rfind
    // with position 0 asks whether the name starts with "sr".
    for (const auto& e : fs::directory_iterator("/dev"))
        if (e.path().filename().string().rfind("sr", 0) == 0) GTEST_SKIP() << "this machine has a drive";
    // Copied into a string, because the pointer from getenv need not outlive the unsetenv below.
    std::string saved = std::getenv("OS2_CDROM") ? std::getenv("OS2_CDROM") : "";
    unsetenv("OS2_CDROM");
    std::string err = ConfigureFromEnvironment();
    // Put back before the first ASSERT, since a failing one leaves the test at once and later
    // tests would run with the changed environment.
    setenv("OS2_CDROM", saved.c_str(), 1);
    ASSERT_EQ(err, "");
    ASSERT_EQ(DriveCount(), 1);
    HFILE h;
    ASSERT_EQ(OpenDevice("E:", &h), NO_ERROR);
    DiscInfoData di{};
    SigParm sig{{'C', 'D', '0', '1'}};
    EXPECT_EQ(Ioctl(h, kCatAudio, kAudioDiscInfo, &sig, sizeof sig, &di, sizeof di), 0u);
    EXPECT_EQ(di.highestTrack, 5);
    DosClose(h);
    ConfigureDrives("none");
}

// A configuration that cannot be carried out leaves no drive; an image
// whose sheet cannot be read is a drive all the same, whose disc cannot be
// read, and the reason is returned.
TEST(DriveSpec, BadConfigurationLeavesNoDriveAndABrokenImageAnEmptyOne) {
    auto dir = TestDir();
    DiscSpec d;
    d.tracks = {Pattern(10)};
    std::string cue = MakeDisc(dir, d);
    // A working drive comes first, so that the count of 0 further down shows the failed
    // configuration removing it. DriveScope would not do here: it expects every spec to succeed.
    ASSERT_EQ(ConfigureDrives("image:" + cue), "");
    EXPECT_EQ(DriveCount(), 1);
    EXPECT_EQ(FirstDriveLetter(), 'E');
    // The first entry is good and the second is not. Neither becomes a drive, and the error quotes
    // the entry at fault.
    std::string err = ConfigureDrives("image:" + cue + ";bogus:" + cue);
    EXPECT_EQ(err, "OS2_CDROM entry \"bogus:" + cue + "\": unknown backend \"bogus\"");
    EXPECT_EQ(DriveCount(), 0);
    EXPECT_EQ(FirstDriveLetter(), 0);

    err = ConfigureDrives("image:" + cue + ";image:" + (dir / "missing.cue").string());
    EXPECT_EQ(err, (dir / "missing.cue").string() + ":0: cannot open: No such file or directory");
    EXPECT_EQ(DriveCount(), 2);
    HFILE h;
    ASSERT_EQ(OpenDevice("E:", &h), NO_ERROR);
    DosClose(h);
    // The open fails, so there is no handle to close for F:.
    EXPECT_EQ(OpenDevice("F:", &h), ERROR_NOT_READY);
    auto counters = QueryCounters('F');
    ASSERT_TRUE(counters);
    // The drive looks like one with an empty, closed tray; the unreadable sheet does not count as
    // a disc.
    EXPECT_FALSE(counters->discPresent);
    EXPECT_FALSE(counters->trayOpen);
    ConfigureDrives("none");
}

}  // namespace
