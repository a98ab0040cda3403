// Drive discovery and the drive records of the CD-ROM module, over the
// driver stand-in's device manager, TESTCFG$ and image drives.
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "cdutils_fixture.h"

using namespace cdutest;
namespace cd = os2::cdrom;

namespace {

// One start-up with a given number of drives. The count does double duty: it is the expected
// driveCount, and it is also the first index that must be refused.
struct DiscoveryCase {
    const char* name;
    int drives;
    std::vector<std::string> names;
};

TEST_F(CduTest, DiscoveryListsTheDrivesOfTheDeviceManager) {
    const DiscoveryCase cases[] = {
        {"no drive", 0, {}},
        {"one drive", 1, {"E:"}},
        {"two drives", 2, {"E:", "F:"}},
    };
    std::string cue = MakeDisc(Disc({Pattern(100)}));
    for (const DiscoveryCase& c : cases) {
        SCOPED_TRACE(c.name);
        // No drive is spelled "none"; otherwise the entries are joined by semicolons. For two
        // drives the loop runs once and gives "image:X;image:X"; for none or one it does not run.
        std::string spec = c.drives == 0 ? "none" : "image:" + cue;
        for (int i = 1; i < c.drives; ++i) spec += ";image:" + cue;
        Drives(spec);
        EXPECT_EQ(CduState.driveCount, c.drives);
        // An empty drive list is still a successful start. What leaves the module uninitialised is
        // a missing device manager, tested below.
        EXPECT_EQ(CduState.initialised, 1u);

        // Preset to a value no case expects, so the 0 of the empty case must have been written by
        // the call even though it returns an error.
        ULONG count = 99;
        EXPECT_EQ(_CduGetCDROMName(&count, nullptr), c.drives == 0 ? ERR_CDU_NO_DEVICE : 0);
        EXPECT_EQ(count, ULONG(c.drives));
        for (ULONG i = 0; i < c.names.size(); ++i) {
            // Filled with x so that the call has to end the name itself: "E:" without its
            // terminator would read "E:xxxx".
            char name[CDU_DRIVE_NAME_SIZE] = "xxxxxx";
            // The call takes a pointer: with a name buffer it reads a drive index through it, with
            // a null one it writes the count. A copy keeps the loop variable out of its reach.
            ULONG index = i;
            ASSERT_EQ(_CduGetCDROMName(&index, name), 0);
            EXPECT_STREQ(name, c.names[i].c_str());
            CdDriveNode* node = nullptr;
            ASSERT_EQ(_CduGetCDROM(i, &node), 0);
            EXPECT_STREQ(node->name, c.names[i].c_str());
            // Start-up read the status of a drive that holds a disc.
            EXPECT_NE(node->deviceStatus & CDU_ST_CDDA, 0u);
            EXPECT_EQ(node->deviceStatus & CDU_ST_NO_DISC, 0u);
        }
        CdDriveNode* node = nullptr;
        EXPECT_EQ(_CduGetCDROM(c.drives, &node), ERR_CDU_BAD_DRIVE) << "index equal to the count";
        // Taken as signed this index is -1, which a signed comparison with the count would let
        // through as smaller.
        EXPECT_EQ(_CduGetCDROM(0xFFFFFFFFu, &node), ERR_CDU_BAD_DRIVE) << "a stored -1";
        // TearDown runs after the whole test, so each case has to shut the module down itself
        // before the next one configures other drives.
        _CduTerminate();
    }
}

TEST_F(CduTest, MissingDeviceManagerLeavesTheModuleUninitialised) {
    // Drives() asserts that _CduInit succeeds, so the two steps are done by hand here. A drive is
    // configured so that the failure comes from the absent manager and not from an empty machine.
    ASSERT_EQ(cd::ConfigureDrives("image:" + MakeDisc(Disc({Pattern(100)}))), "");
    cd::SetDeviceManagerAbsent(true);
    EXPECT_EQ(_CduInit(), ERR_CDU_NO_DEVICE);
    EXPECT_EQ(CduState.initialised, 0u);
    CdDriveNode* node = nullptr;
    EXPECT_EQ(_CduGetCDROM(0, &node), ERR_CDU_NOT_INIT);
    ULONG count = 5;
    // The count query answers differently from the other calls: it reports no device and sets the
    // count to 0, where they report that the module is not initialised.
    EXPECT_EQ(_CduGetCDROMName(&count, nullptr), ERR_CDU_NO_DEVICE);
    EXPECT_EQ(count, 0u);
    ULONG status = 7;
    EXPECT_EQ(_CduGetDriveStatus(0, &status), ERR_CDU_NOT_INIT);
    EXPECT_EQ(_CduReadTOC(0, nullptr), ERR_CDU_NOT_INIT);
    EXPECT_EQ(_CduPrepareDrive(0), ERR_CDU_NOT_INIT);
    // The first node stays until the module is terminated.
    EXPECT_NE(CduState.driveList, nullptr);
    // TearDown terminates once more, so a second _CduTerminate has to be harmless.
    EXPECT_EQ(_CduTerminate(), 0);
    EXPECT_EQ(CduState.driveList, nullptr);
}

TEST_F(CduTest, ReportedDrivesThatAreNoCdromDrivesAreNotListed) {
    // Two reported from E:, only E: exists: the count stays as reported.
    cd::SetReportedDriveCount(2);
    Drives("image:" + MakeDisc(Disc({Pattern(100)})));
    EXPECT_EQ(CduState.driveCount, 2);
    ASSERT_NE(CduState.driveList, nullptr);
    EXPECT_STREQ(CduState.driveList->name, "E:");
    EXPECT_EQ(CduState.driveList->next, nullptr);
    CdDriveNode* node = nullptr;
    // Index 1 is below the reported count of 2 but has no node, so a range check against
    // driveCount alone would not be enough to refuse it.
    EXPECT_EQ(_CduGetCDROM(1, &node), ERR_CDU_BAD_DRIVE);
    char name[CDU_DRIVE_NAME_SIZE] = {};
    ULONG index = 1;
    EXPECT_EQ(_CduGetCDROMName(&index, name), ERR_CDU_BAD_DRIVE);
    _CduTerminate();

    // One reported, none passes: the unnamed first node is no drive.
    cd::SetReportedDriveCount(1);
    Drives("none");
    EXPECT_EQ(CduState.driveCount, 1);
    EXPECT_EQ(_CduGetCDROM(0, &node), ERR_CDU_BAD_DRIVE);
    ULONG status = 0;
    EXPECT_EQ(_CduGetDriveStatus(0, &status), ERR_CDU_BAD_DRIVE);
    EXPECT_EQ(_CduReadTOC(0, nullptr), ERR_CDU_BAD_DRIVE);
}

struct DescriptionCase {
    const char* vendor;
    const char* product;
    const char* revision;
    // The three texts are trimmed first and then joined by single blanks. The joining blanks stay
    // even beside an empty text, so an empty vendor leaves a leading blank and an empty revision a
    // trailing one.
    const char* description;
};

TEST_F(CduTest, DescriptionsJoinTheTrimmedInquiryTexts) {
    const DescriptionCase cases[] = {
        {"AB", "DRIVE", "1.0", "AB DRIVE 1.0"},
        {"", "DRIVE", "1.0", " DRIVE 1.0"},
        {"AB", "DRIVE", "", "AB DRIVE "},
        // The longest texts give 30 characters, all of them kept.
        {"VENDOR78", "PRODUCT890123456", "REV4", "VENDOR78 PRODUCT890123456 REV4"},
    };
    std::string cue = MakeDisc(Disc({Pattern(100)}));
    for (const DescriptionCase& c : cases) {
        SCOPED_TRACE(c.description);
        ASSERT_EQ(cd::ConfigureDrives("image:" + cue), "");
        // The texts have to be set after the drives are configured and before the module starts,
        // which is why Drives(), which does both in one go, is not used.
        ASSERT_TRUE(cd::SetInquiry('E', c.vendor, c.product, c.revision));
        ASSERT_EQ(_CduInit(), 0);
        ULONG length = 0;
        // A null buffer asks for the length alone, which does not count the terminator; hence the
        // extra byte in the buffer below.
        ASSERT_EQ(_CduGetCDROMDescription(0, nullptr, &length), 0);
        EXPECT_EQ(length, std::strlen(c.description));
        char text[CDU_DESCRIPTION_LEN + 1];
        std::memset(text, 'x', sizeof text);
        ASSERT_EQ(_CduGetCDROMDescription(0, text, &length), 0);
        EXPECT_STREQ(text, c.description);
        _CduTerminate();
    }
}

TEST_F(CduTest, OnlyFiveDrivesGetDescriptionsFromTheInquiryPacket) {
    std::string cue = MakeDisc(Disc({Pattern(100)}));
    std::string spec;
    for (int i = 0; i < 6; ++i) spec += (i ? ";image:" : "image:") + cue;
    ASSERT_EQ(cd::ConfigureDrives(spec), "");
    // The drive's own letter serves as the product text, so a description that lands on the wrong
    // drive shows: index 4 must read "V I R".
    for (char l = 'E'; l <= 'J'; ++l) ASSERT_TRUE(cd::SetInquiry(l, "V", std::string(1, l), "R"));
    ASSERT_EQ(_CduInit(), 0);
    for (ULONG i = 0; i < 6; ++i) {
        char text[CDU_DESCRIPTION_LEN + 1] = {};
        ULONG length = 0;
        ASSERT_EQ(_CduGetCDROMDescription(i, text, &length), 0);
        // Six drives take the letters E to J. The sixth, index 5, is still a valid drive and its
        // query succeeds, but with an empty text.
        std::string expected = i < 5 ? std::string("V ") + char('E' + i) + " R" : "";
        EXPECT_EQ(text, expected) << "drive " << i;
    }
}

TEST_F(CduTest, DescriptionsStayEmptyWithoutTestcfg) {
    cd::SetTestcfgAbsent(true);
    Drives("image:" + MakeDisc(Disc({Pattern(100)})));
    ULONG length = 99;
    ASSERT_EQ(_CduGetCDROMDescription(0, nullptr, &length), 0);
    EXPECT_EQ(length, 0u);
    // The buffer may be null, the length may not.
    EXPECT_EQ(_CduGetCDROMDescription(0, nullptr, nullptr), ERR_CDU_INTERNAL);
    EXPECT_EQ(_CduGetCDROMDescription(1, nullptr, &length), ERR_CDU_BAD_DRIVE);
}

// A drive whose disc cannot be read opens no more than an empty one, so
// the module reports it as holding no disc; when it does, it has asked the
// driver why, and the calling thread gets the driver's words. A drive
// without a disc, and one that opens, give none.
TEST_F(CduTest, TheNoDiscOfADriveWhoseDiscCannotBeReadComesWithTheDriversReason) {
    std::string good = MakeDisc(Disc({Pattern(100)}));
    // dir_ is empty until the first MakeDisc has run, so the good disc must be made before this
    // path is built.
    const std::string broken = (dir_ / "broken.cue").string();
    std::ofstream(broken) << "REM a sheet\nFILE \"gone.bin\" BINARY\n";
    // The FILE statement stands on the second line of the sheet, after the REM, which gives the
    // ":2:" in the reason.
    const std::string why = broken + ":2: gone.bin: cannot open: No such file or directory";
    // ConfigureDrives returns the reason here, yet the drives are set up all the same: index 0
    // (E:) is good, 1 (F:) has the broken sheet, 2 (G:) is empty.
    ASSERT_EQ(cd::ConfigureDrives("image:" + good + ";image:" + broken + ";image:" + good + "?nodisc"), why);
    ASSERT_EQ(_CduInit(), 0);

    // Wraps calls of different signatures into one form, so that the same sequence of drives can
    // be run through all of them.
    const struct {
        const char* what;
        std::function<CduResult(ULONG drive)> call;
    } calls[] = {
        {"_CduPrepareDrive", [](ULONG d) { return _CduPrepareDrive(d); }},
        {"_CduReadTOC", [](ULONG d) { return _CduReadTOC(d, nullptr); }},
        {"_CduGetDriveStatus",
         [](ULONG d) {
             ULONG status = 0;
             return _CduGetDriveStatus(d, &status);
         }},
        {"_CduReleaseDrive", [](ULONG d) { return _CduReleaseDrive(d, 0); }},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(1), ERR_CDU_NO_DISC);
        EXPECT_EQ(std::string(_CduDiscProblem()), why);
        EXPECT_EQ(c.call(2), ERR_CDU_NO_DISC);
        EXPECT_EQ(std::string(_CduDiscProblem()), "");
        // Drive 2 has just cleared the reason. Failing on drive 1 again sets it anew, so the empty
        // text after drive 0 shows that a success clears it too.
        EXPECT_EQ(c.call(1), ERR_CDU_NO_DISC);
        EXPECT_EQ(c.call(0), 0);
        EXPECT_EQ(std::string(_CduDiscProblem()), "");
    }

    // The reason is the thread's that got the 301.
    EXPECT_EQ(_CduPrepareDrive(1), ERR_CDU_NO_DISC);
    std::string elsewhere = "unset";
    // The join comes before the comparison, so the other thread has finished writing the string.
    // Starting from "unset" tells an empty answer from none.
    std::thread([&] { elsewhere = _CduDiscProblem(); }).join();
    EXPECT_EQ(elsewhere, "");
    EXPECT_EQ(std::string(_CduDiscProblem()), why);

    // A good disc in its place ends it.
    ASSERT_EQ(cd::MountImage('F', good), "");
    // The new disc is picked up without another _CduInit.
    EXPECT_EQ(_CduPrepareDrive(1), static_cast<CduResult>(0));
    EXPECT_EQ(std::string(_CduDiscProblem()), "");
    _CduReleaseDrive(1, 0);
    _CduReleaseDrive(0, 0);
}

TEST_F(CduTest, DriveStatusComesFromTheDriveOrFailsAsNoDisc) {
    std::string cue = MakeDisc(Disc({Pattern(100)}));
    Drives("image:" + cue + ";image:" + cue + "?nodisc;image:" + cue + "?nocdda");
    ULONG status = 0;
    ASSERT_EQ(_CduGetDriveStatus(0, &status), 0);
    EXPECT_NE(status & CDU_ST_CDDA, 0u);
    EXPECT_NE(status & CDU_ST_DOOR_UNLOCKED, 0u);
    EXPECT_EQ(status & (CDU_ST_NO_DISC | CDU_ST_DOOR_OPEN), 0u);

    // No disc at start-up: the status stayed 0, and asking gives 301.
    CdDriveNode* empty = nullptr;
    ASSERT_EQ(_CduGetCDROM(1, &empty), 0);
    EXPECT_EQ(empty->deviceStatus, 0u);
    // A value that is neither 0 nor a likely status, so the 0 expected after the failure must have
    // been written by the call.
    status = 12345;
    EXPECT_EQ(_CduGetDriveStatus(1, &status), ERR_CDU_NO_DISC);
    EXPECT_EQ(status, 0u);

    ASSERT_EQ(_CduGetDriveStatus(2, &status), 0);
    EXPECT_EQ(status & CDU_ST_CDDA, 0u);

    EXPECT_EQ(_CduGetDriveStatus(0, nullptr), ERR_CDU_INTERNAL);
    EXPECT_EQ(_CduGetDriveStatus(3, &status), ERR_CDU_BAD_DRIVE);
}

TEST_F(CduTest, DriveStatusThatTheDriveDoesNotGiveIsNotHandedOut) {
    Drives("image:" + MakeDisc(Disc({Pattern(100)})));
    ULONG status = 0;
    ASSERT_EQ(_CduGetDriveStatus(0, &status), 0);
    // The module must first have seen a status other than 0; otherwise the 0 expected below could
    // not be told from an old value handed out again.
    ASSERT_NE(status, 0u);
    // The drive opens but refuses the status request: the status read
    // before is not passed off as the drive's present one.
    FakeDrive fake(
        'E', [](FakeRequest& r) -> APIRET { return r.category == 0x80 && r.function == 0x60 ? 21 : 0; });
    status = 12345;
    EXPECT_EQ(_CduGetDriveStatus(0, &status), ERR_CDU_NO_DISC);
    EXPECT_EQ(status, 0u);
}

TEST_F(CduTest, DeviceParametersTellCdromDrives) {
    Drives("image:" + MakeDisc(Disc({Pattern(100)})));
    BYTE params[36] = {};
    EXPECT_EQ(DriveQueryDeviceParams(0, params), ERROR_INVALID_DRIVE);
    // Drive numbers count from A: as 1, so 5 is E:, and 0 is no drive.
    ASSERT_EQ(DriveQueryDeviceParams(5, params), NO_ERROR);
    EXPECT_EQ(params[33], 7);
    const struct {
        const char* name;
        ULONG expected;
    } cases[] = {{"E:", 1}, {"e:", 1}, {"F:", 0}, {"C:", 0}, {"", 0}, {"1:", 0}};
    // Letters match in either case. A missing drive, an empty string and a name that does not
    // start with a letter answer 0 rather than an error.
    for (const auto& c : cases) EXPECT_EQ(_CduIsCDROMDrive(c.name), c.expected) << '"' << c.name << '"';
    EXPECT_EQ(_CduIsCDROMDrive(nullptr), 0u);
}

TEST_F(CduTest, DriveListNamesRemovableDrivesOfTheFileSystem) {
    std::string cue = MakeDisc(Disc({Pattern(100)}));
    Drives("image:" + cue + ";image:" + cue);
    char letters[CDU_DRIVE_LIST_SIZE];
    std::memset(letters, 'x', sizeof letters);
    EXPECT_STREQ(DriveListByFsName(letters, nullptr), "EF");
    // An unknown file system gives an empty string, not null and not the "EF" of the call before.
    EXPECT_STREQ(DriveListByFsName(letters, "NOSUCHFS"), "");
    EXPECT_STREQ(DriveListByFsName(letters, "cdfs"), "EF");
}

// A plain TEST, since trimming a string needs neither drives nor an initialised module.
TEST(CduTrimRight, RemovesTrailingBlanksOnly) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"abc  ", "abc"}, {"   ", ""}, {"", ""}, {"a b", "a b"}, {" a\t ", " a\t"}};
    for (const auto& c : cases) {
        std::string text = c.in;
        // The function takes a writable string, so each literal is copied and given its
        // terminator. The empty text becomes a buffer of one zero byte, where looking at the
        // character before the end would leave the buffer.
        std::vector<char> buf(text.begin(), text.end());
        buf.push_back(0);
        // Trimming stops at the first character from the right that is not a blank, and a tab
        // counts as such: " a\t " loses its last blank and keeps the tab and the leading blank.
        EXPECT_STREQ(_CduTrimRight(buf.data()), c.out) << '"' << c.in << '"';
    }
    EXPECT_EQ(_CduTrimRight(nullptr), nullptr);
}

}  // namespace
