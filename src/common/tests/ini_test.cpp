/*
 * Checks the profile functions against a real file, and the saving and restoring of window
 * positions against real frame windows. IniTest moves the process into a directory of its own, so
 * the bare INI_FILE_NAME names a separate profile there. IniWindowTest adds a message queue and
 * frames, and its Store and Stored helpers access the five position values directly, so that
 * saving and restoring can be checked apart from each other. Tests close their handle before
 * calling a function that takes the file name and opens the profile itself.
 */
#include "common/ini.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/settings_keys.h"
#include "os2/prf.h"
#include "support/testdir.h"

namespace {

// Every test works on a RIPWELL.INI of its own, named by its bare name as
// the program does, so the test runs in a directory of its own.
class IniTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = rwtest::FreshTestDir("common");
        // The current directory belongs to the whole process and is not set back afterwards.
        std::filesystem::current_path(dir_);
    }
    std::filesystem::path dir_;
};

// A number counts as present only when its stored size is exactly that of a LONG. Values of two
// and eight bytes read as missing, although IniQuerySize still reports their true sizes.
TEST_F(IniTest, NumbersArePresentOnlyWithFourBytes) {
    HINI hini = IniOpen(INI_FILE_NAME);
    ASSERT_NE(hini, 0u);
    const LONG four = -5;
    const uint16_t two = 7;
    const int64_t eight = 9;
    IniWrite(hini, "T", "four", &four, sizeof four);
    IniWrite(hini, "T", "two", &two, sizeof two);
    IniWrite(hini, "T", "eight", &eight, sizeof eight);

    struct {
        const char* key;
        LONG result;
        LONG value;
    } cases[] = {{"four", 4, -5}, {"two", 0, 0x5A5A5A5A}, {"eight", 0, 0x5A5A5A5A}, {"none", 0, 0x5A5A5A5A}};
    for (auto& c : cases) {
        // The pattern is none of the stored values, so a read that wrote even part of a
        // wrong-sized value would show.
        LONG value = 0x5A5A5A5A;
        EXPECT_EQ(IniRead(hini, "T", c.key, &value, sizeof value, FALSE), c.result) << c.key;
        EXPECT_EQ(value, c.value) << c.key;  // untouched when missing
    }
    EXPECT_EQ(IniQuerySize(hini, "T", "two"), 2u);
    EXPECT_EQ(IniQuerySize(hini, "T", "eight"), 8u);
    EXPECT_EQ(IniQuerySize(hini, "T", "none"), 0u);
    EXPECT_TRUE(IniClose(hini));
    EXPECT_TRUE(std::filesystem::exists(dir_ / INI_FILE_NAME));
}

// The size given to IniWrite selects the form: 0 stores a NUL-terminated string or, for an empty
// or null text, deletes the key; any other size here stores that many bytes. So "" with size 1 is
// a present, empty text, while "" with size 0 removes the key.
TEST_F(IniTest, TextsEmptyMissingDeletedAndCut) {
    HINI hini = IniOpen(INI_FILE_NAME);
    ASSERT_NE(hini, 0u);
    IniWrite(hini, "T", "nul", "", 1);         // the NUL alone: present and empty
    IniWrite(hini, "T", "gone", "x", 0);       // a profile string...
    IniWrite(hini, "T", "gone", "", 0);        // ...deleted by the empty text
    IniWrite(hini, "T", "gone2", "y", 2);      // binary text...
    IniWrite(hini, "T", "gone2", nullptr, 0);  // ...deleted by no text
    IniWrite(hini, "T", "long", "abcdefghij", 11);
    IniWrite(hini, "T", "str", "MP3", 0);

    EXPECT_EQ(IniQuerySize(hini, "T", "nul"), 1u);
    EXPECT_EQ(IniQuerySize(hini, "T", "gone"), 0u);
    EXPECT_EQ(IniQuerySize(hini, "T", "gone2"), 0u);
    EXPECT_EQ(IniQuerySize(hini, "T", "str"), 4u);  // stored with its NUL

    struct {
        const char* key;
        ULONG size;
        LONG result;
        const char* text;
    } cases[] = {
        {"nul", 16, 0, ""},     {"gone", 16, 0, ""},
        {"missing", 16, 0, ""}, {"long", 16, 10, "abcdefghij"},
        {"long", 5, 4, "abcd"}, {"long", 11, 10, "abcdefghij"},
        {"str", 4, 3, "MP3"},   {"str", 3, 2, "MP"},
    };
    // A text read returns the length without the NUL and cuts to size - 1 characters: "abcdefghij"
    // read with size 5 gives "abcd" and 4. The last loop checks that no byte from c.size on was
    // written.
    for (auto& c : cases) {
        char buf[16];
        std::memset(buf, 'Z', sizeof buf);
        EXPECT_EQ(IniRead(hini, "T", c.key, buf, c.size, TRUE), c.result) << c.key << " size " << c.size;
        EXPECT_STREQ(buf, c.text) << c.key << " size " << c.size;
        for (ULONG i = c.size; i < sizeof buf; ++i) ASSERT_EQ(buf[i], 'Z') << c.key;
    }
    // no room even for the NUL: a failed read, the buffer untouched
    char none[1] = {'Z'};
    EXPECT_EQ(IniRead(hini, "T", "long", none, 0, TRUE), -1);
    EXPECT_EQ(none[0], 'Z');
    IniClose(hini);

    // what was written is on disk for the next open
    hini = IniOpen(INI_FILE_NAME);
    char buf[16];
    EXPECT_EQ(IniRead(hini, "T", "long", buf, sizeof buf, TRUE), 10);
    IniClose(hini);
}

TEST_F(IniTest, HandleZeroTouchesNothing) {
    char text[8];
    std::memset(text, 'Z', sizeof text);
    // A text read still ends with a valid empty text, whereas a number keeps the value the caller
    // put there, which can serve as a default.
    EXPECT_EQ(IniRead(0, "T", "k", text, sizeof text, TRUE), 0);
    EXPECT_STREQ(text, "");
    LONG value = 42;
    EXPECT_EQ(IniRead(0, "T", "k", &value, sizeof value, FALSE), 0);
    EXPECT_EQ(value, 42);
    EXPECT_FALSE(IniWrite(0, "T", "k", &value, sizeof value));
    EXPECT_FALSE(IniClose(0));
    EXPECT_EQ(IniQuerySize(0, "T", "k"), 0u);
}

TEST_F(IniTest, DamagedProfileCannotBeOpened) {
    std::ofstream(dir_ / INI_FILE_NAME, std::ios::binary) << "this is no profile at all, just text";
    EXPECT_EQ(IniOpen(INI_FILE_NAME), 0u);
    EXPECT_EQ(IniGetSelectedDrive(INI_FILE_NAME), 0u);
}

TEST_F(IniTest, SelectedDrive) {
    // This has to come before the loop, where IniOpen and IniWrite create the profile.
    EXPECT_EQ(IniGetSelectedDrive(INI_FILE_NAME), 0u);  // missing
    struct {
        LONG stored;
        ULONG size;
        ULONG drive;
    } cases[] = {{2, 4, 2u}, {-1, 4, 0xFFFFFFFFu}, {3, 2, 0u}};
    // The rows share one profile. The stored -1 comes back as the same 32 bits, unchecked, and the
    // last row replaces it with two bytes, which read as missing and give 0.
    for (auto& c : cases) {
        HINI hini = IniOpen(INI_FILE_NAME);
        IniWrite(hini, SK_GENERAL_CDROM.app, SK_GENERAL_CDROM.key, &c.stored, c.size);
        IniClose(hini);
        EXPECT_EQ(IniGetSelectedDrive(INI_FILE_NAME), c.drive) << c.stored << "/" << c.size;
    }
}

}  // namespace

#include "os2/pmwin.h"

namespace {

// Adds what frame windows need: a message queue for the thread, created before the first frame and
// destroyed after the last. NewFrame records its windows in frames_, so a test need not destroy
// them, even when it ends early.
class IniWindowTest : public IniTest {
  protected:
    void SetUp() override {
        IniTest::SetUp();
        hab_ = WinInitialize(0);
        hmq_ = WinCreateMsgQueue(hab_, 0);
        ASSERT_NE(hmq_, 0u);
    }
    void TearDown() override {
        for (HWND f : frames_) WinDestroyWindow(f);
        WinDestroyMsgQueue(hmq_);
    }
    // The frame starts hidden, as neither the style nor the flags ask for it to be shown. The
    // visibility checks after restoring rely on that.
    HWND NewFrame() {
        ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX;
        HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, nullptr, "Ripwell", 0, 0, 0, nullptr);
        EXPECT_NE(frame, 0u);
        frames_.push_back(frame);
        return frame;
    }
    // Reads the values in the order state, x, y, cx, cy, the same order Store uses. Each must be
    // present with four bytes; the preset 0x5A5A makes a missing one stand out in the caller's
    // comparisons.
    void Stored(const char* app, LONG out[5]) {
        HINI hini = IniOpen(INI_FILE_NAME);
        const char* keys[5] = {KEY_POS_STATE, KEY_POS_X, KEY_POS_Y, KEY_POS_CX, KEY_POS_CY};
        for (int i = 0; i < 5; ++i) {
            out[i] = 0x5A5A;
            EXPECT_EQ(IniRead(hini, app, keys[i], &out[i], sizeof out[i], FALSE), 4) << keys[i];
        }
        IniClose(hini);
    }
    void Store(const char* app, const LONG v[5]) {
        HINI hini = IniOpen(INI_FILE_NAME);
        const char* keys[5] = {KEY_POS_STATE, KEY_POS_X, KEY_POS_Y, KEY_POS_CX, KEY_POS_CY};
        for (int i = 0; i < 5; ++i) IniWrite(hini, app, keys[i], &v[i], sizeof v[i]);
        IniClose(hini);
    }
    HAB hab_ = 0;
    HMQ hmq_ = 0;
    std::vector<HWND> frames_;
};

TEST_F(IniWindowTest, NormalMaximisedAndMinimisedPositions) {
    struct {
        ULONG how;  // 0, SWP_MAXIMIZE or SWP_MINIMIZE
        LONG x, y;
        LONG state;
    } cases[] = {
        {0, 10, 20, 0},
        {SWP_MAXIMIZE, 10, 20, 0x800},
        // partly off the left and bottom edges: the restore position is signed
        {SWP_MINIMIZE, -40, -30, 0x400},
    };
    for (auto& c : cases) {
        HWND frame = NewFrame();
        // The normal rectangle is set first, because it is what a maximised or minimised window
        // returns to. The next call changes just the state: without SWP_MOVE and SWP_SIZE its
        // zeros are ignored.
        WinSetWindowPos(frame, NULLHANDLE, c.x, c.y, 300, 200, SWP_MOVE | SWP_SIZE | SWP_SHOW);
        if (c.how) WinSetWindowPos(frame, NULLHANDLE, 0, 0, 0, 0, c.how);
        ASSERT_EQ(IniSaveWindowPos(frame, INI_FILE_NAME, APP_POSITION), 1u);
        LONG v[5];
        Stored(APP_POSITION, v);
        // Whatever the state, the rectangle saved is the normal one and not that of the maximised
        // or minimised window. In the last row x = -40 with a width of 300 still reaches to 260,
        // so the window counts as on the desktop and is not centred.
        EXPECT_EQ(v[0], c.state);
        EXPECT_EQ(v[1], c.x);
        EXPECT_EQ(v[2], c.y);
        EXPECT_EQ(v[3], 300);
        EXPECT_EQ(v[4], 200);

        // a new window comes back in the same state, and restoring it from
        // there gives the saved position and size
        HWND again = NewFrame();
        ASSERT_EQ(IniRestoreWindowPos(again, INI_FILE_NAME, APP_POSITION, FALSE), 1u);
        SWP swp{};
        WinQueryWindowPos(again, &swp);
        EXPECT_EQ(swp.fl & (SWP_MAXIMIZE | SWP_MINIMIZE), c.how) << c.state;
        if (c.how) WinSetWindowPos(again, NULLHANDLE, 0, 0, 0, 0, SWP_RESTORE);
        WinQueryWindowPos(again, &swp);
        EXPECT_EQ(swp.x, c.x) << c.state;
        EXPECT_EQ(swp.y, c.y) << c.state;
        EXPECT_EQ(swp.cx, 300) << c.state;
        EXPECT_EQ(swp.cy, 200) << c.state;
        EXPECT_FALSE(WinQueryWindowULong(again, QWL_STYLE) & WS_VISIBLE);  // no show flag
    }
}

TEST_F(IniWindowTest, AnyMissingValueLeavesTheWindowAlone) {
    const LONG full[5] = {0, 15, 25, 320, 240};
    const char* keys[5] = {KEY_POS_STATE, KEY_POS_X, KEY_POS_Y, KEY_POS_CX, KEY_POS_CY};
    HWND frame = NewFrame();
    // An easily recognised rectangle that differs from the stored one, so that even a partial
    // restore would show.
    WinSetWindowPos(frame, NULLHANDLE, 1, 2, 100, 50, SWP_MOVE | SWP_SIZE);
    for (const char* gone : keys) {
        // Writes all five values again, so that exactly one is missing in each round.
        Store(APP_SETTINGSPOS, full);
        HINI hini = IniOpen(INI_FILE_NAME);
        IniWrite(hini, APP_SETTINGSPOS, gone, nullptr, 0);
        IniClose(hini);
        EXPECT_EQ(IniRestoreWindowPos(frame, INI_FILE_NAME, APP_SETTINGSPOS, TRUE), 0u) << gone;
        SWP swp{};
        WinQueryWindowPos(frame, &swp);
        EXPECT_EQ(swp.x, 1) << gone;
        EXPECT_EQ(swp.cx, 100) << gone;
        EXPECT_FALSE(WinQueryWindowULong(frame, QWL_STYLE) & WS_VISIBLE) << gone;
    }
    // With the full set the same call succeeds, which shows that the zeros above came from the
    // missing value.
    Store(APP_SETTINGSPOS, full);
    EXPECT_EQ(IniRestoreWindowPos(frame, INI_FILE_NAME, APP_SETTINGSPOS, TRUE), 1u);
    EXPECT_TRUE(WinQueryWindowULong(frame, QWL_STYLE) & WS_VISIBLE);  // the show flag
}

TEST_F(IniWindowTest, StoredStateAndRectangleCannotHideTheWindow) {
    SWP desk{};
    ASSERT_TRUE(WinQueryWindowPos(HWND_DESKTOP, &desk));
    HWND frame = NewFrame();
    // hide and z-order bits beside the maximise bit count as the normal state
    const LONG hostile[5] = {0x800 | 0x10 | 0x4, 30, 40, 300, 200};
    // The state is compared as a whole: 0x814 is not 0x800, so the frame is not maximised, yet the
    // stored rectangle is still used.
    Store(APP_POSITION, hostile);
    ASSERT_EQ(IniRestoreWindowPos(frame, INI_FILE_NAME, APP_POSITION, TRUE), 1u);
    SWP swp{};
    WinQueryWindowPos(frame, &swp);
    EXPECT_EQ(swp.fl & SWP_MAXIMIZE, 0u);
    EXPECT_TRUE(WinQueryWindowULong(frame, QWL_STYLE) & WS_VISIBLE);
    EXPECT_EQ(swp.x, 30);

    // a rectangle wholly off the desktop is centred on it instead
    const LONG away[5] = {0, desk.cx + 500, -900, 300, 200};
    Store(APP_POSITION, away);
    ASSERT_EQ(IniRestoreWindowPos(frame, INI_FILE_NAME, APP_POSITION, FALSE), 1u);
    WinQueryWindowPos(frame, &swp);
    // On a desktop 1024 wide, for example, x becomes (1024 - 300) / 2 = 362. The size is kept;
    // only the position is replaced.
    EXPECT_EQ(swp.x, (desk.cx - 300) / 2);
    EXPECT_EQ(swp.y, (desk.cy - 200) / 2);

    // Extreme numbers from a hostile file: the centring is computed
    // without overflow (the sanitizer build checks it).
    const LONG extremes[][5] = {
        {0, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN},
        {0, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
        {0, desk.cx, 0, INT32_MIN, 200},
    };
    // The last row is off the desktop in x alone, since it starts at the first column past the
    // right edge, but both coordinates are centred.
    for (const auto& v : extremes) {
        Store(APP_POSITION, v);
        ASSERT_EQ(IniRestoreWindowPos(frame, INI_FILE_NAME, APP_POSITION, FALSE), 1u);
        WinQueryWindowPos(frame, &swp);
        // The difference needs 64 bits: 1024 - INT32_MIN is 2147484672, too large for a LONG,
        // while its half, 1073742336, fits again.
        EXPECT_EQ(swp.x, static_cast<LONG>((int64_t{desk.cx} - v[3]) / 2)) << v[3];
        EXPECT_EQ(swp.y, static_cast<LONG>((int64_t{desk.cy} - v[4]) / 2)) << v[4];
    }
}

}  // namespace
