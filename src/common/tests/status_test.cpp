#include "common/status.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/textcache.h"
#include "kernel/clock.h"
#include "langlib_ids.h"
#include "os2/pmwin.h"
#include "panelkit/panelkit.h"
#include "pm/testing/pmtest.h"
#include "resources/program_resources.h"
#include "support/pmthread.h"

namespace {

// The texts the status line showed once its own procedure had taken a
// WM_SETWINDOWPARAMS, while the posted record was still the sender's.
std::vector<std::string> g_taken;
ULONG g_ticks = 0;
PFNWP g_statusProc = nullptr;

// Sits between the status line ("WC_STATUS" of the controls library) and
// reporting's own subclass, and keeps what the line shows after each text.
MRESULT RecordingStatusProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    MRESULT result = g_statusProc(hwnd, msg, mp1, mp2);
    auto* params = static_cast<WNDPARAMS*>(mp1);
    if (msg == WM_SETWINDOWPARAMS && params && (params->fsStatus & WPM_TEXT)) {
        char shown[STATUS_TEXT_MAX + 2] = "";
        WinQueryWindowText(hwnd, sizeof shown, shown);
        g_taken.emplace_back(shown);
    }
    return result;
}

// The main window's client as far as reporting needs it: each tick of
// its 30-second timer empties the status line in black.
MRESULT StandInClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_TIMER) {
        ++g_ticks;
        StatusSetColoredText(STATUS_COLOR_BLACK, "%s", "");
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class StatusTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_taken.clear();
        g_ticks = 0;
        os2::kernel::ClockUseVirtual(0);
        setenv("LANG", "C", 1);
        ASSERT_EQ(ResRegisterProgramResources(), 0u);
        if (TextCacheInstance == nullptr) TextCacheInstance = MsgTableCreate();
        hab_ = WinInitialize(0);
        hmq_ = WinCreateMsgQueue(hab_, 0);
        ASSERT_NE(hmq_, 0u);
        ASSERT_TRUE(WinRegisterClass(hab_, "RwStandInClient", StandInClientProc, 0, 0));
        ASSERT_TRUE(PanelkitRegisterClasses(hab_));
        client_ = WinCreateWindow(HWND_DESKTOP, "RwStandInClient", "", WS_VISIBLE, 0, 0, 550, 420, 0,
                                  HWND_TOP, 1, nullptr, nullptr);
        ASSERT_NE(client_, 0u);
        status_ = WinCreateWindow(client_, WC_STATUS, "", 0x8000000F, 0, 0, 500, 20, client_, HWND_TOP, 428,
                                  nullptr, nullptr);
        ASSERT_NE(status_, 0u);
        g_statusProc = WinSubclassWindow(status_, RecordingStatusProc);
        StatusSetWindow(status_);
        WinStartTimer(hab_, client_, STATUS_CLEAR_TIMER_ID, STATUS_CLEAR_TIMER_MS);
    }
    void TearDown() override {
        WinDestroyWindow(client_);
        StatusLineWindow = 0;
        WinDestroyMsgQueue(hmq_);
        os2::kernel::ClockUseReal();
    }
    // Dispatches what is queued and due, as the PM thread's loop would.
    void Pump() {
        QMSG q;
        while (WinPeekMsg(hab_, &q, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(hab_, &q);
    }
    void Advance(int64_t ms) {
        os2::kernel::ClockAdvanceMs(ms);
        Pump();
    }
    std::string Text() {
        char buf[600] = "";
        WinQueryWindowText(status_, sizeof buf, buf);
        return buf;
    }
    ULONG Colour() {
        ULONG id = 0;
        ULONG rgb = 0x123456;
        if (WinQueryPresParam(status_, PP_FOREGROUNDCOLOR, 0, &id, sizeof rgb, &rgb, QPF_NOINHERIT) == 0)
            return 0;
        return rgb;
    }
    static void OnWorker(void (*fn)()) { std::thread(fn).join(); }

    HAB hab_ = 0;
    HMQ hmq_ = 0;
    HWND client_ = 0;
    HWND status_ = 0;
};

TEST_F(StatusTest, WorkerTextStaysThirtySecondsAfterTheLastReport) {
    Advance(20000);  // the periodic timer is due in 10 s
    OnWorker([] {
        EXPECT_TRUE(StatusReportError("Can not open %s", "C:\\x.wav"));
        EXPECT_TRUE(StatusReportError("Error %d", 42));
    });
    Pump();
    ASSERT_EQ(g_taken, (std::vector<std::string>{"Can not open C:\\x.wav", "Error 42"}));
    EXPECT_EQ(Text(), "Error 42");
    Advance(29999);
    EXPECT_EQ(g_ticks, 0u);
    EXPECT_EQ(Text(), "Error 42");
    Advance(1);
    EXPECT_EQ(g_ticks, 1u);
    EXPECT_EQ(Text(), "");
}

TEST_F(StatusTest, LongReportIsCutAt511) {
    OnWorker([] { StatusReportError("%s", std::string(600, 'a').c_str()); });
    Pump();
    ASSERT_EQ(g_taken.size(), 1u);
    EXPECT_EQ(g_taken[0], std::string(511, 'a'));
}

TEST_F(StatusTest, ReportsQueuedForADestroyedLineAreFreed) {
    OnWorker([] {
        StatusReportError("one");
        StatusReportError("two");
    });
    // destroyed before the PM thread took the texts: nothing may leak
    WinDestroyWindow(status_);
    Pump();
    EXPECT_TRUE(g_taken.empty());
    // later reports find no window; their blocks go at once
    OnWorker([] { EXPECT_FALSE(StatusReportError("three")); });
}

TEST_F(StatusTest, ResultCodesRedOnThePmThreadPostedFromAWorker) {
    StatusShowMessage(0, FALSE);
    EXPECT_EQ(Text(), "");
    StatusShowMessage(301, FALSE);
    EXPECT_EQ(Text(), "Error CDU001: No CD disk in drive");
    EXPECT_EQ(Colour(), STATUS_COLOR_RED);

    OnWorker([] { StatusShowMessage(303, TRUE); });
    EXPECT_EQ(Text(), "Error CDU001: No CD disk in drive");  // not before the PM thread takes it
    Pump();
    EXPECT_EQ(Text(), "Error CDU003: Invalid track");
    EXPECT_EQ(Colour(), STATUS_COLOR_RED);  // a posted text keeps the colour
    EXPECT_EQ(pmtest::Control<pmtest::StatusSnapshot>(status_)->foreground, STATUS_COLOR_RED);

    Advance(30000);  // the result code's text lasts until the next tick
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(Colour(), STATUS_COLOR_BLACK);
}

// A reason from outside follows the code's own text in brackets, red on
// the PM thread, posted from a worker (in a block of its own, which the
// line frees); without one the code's text is shown as it stands. The
// text is the result code's: it lasts until the next tick.
TEST_F(StatusTest, AResultCodeCarriesAReasonAfterItsText) {
    Advance(20000);
    StatusShowMessageWithReason(301, "demo.cue:7: TRACK before FILE", FALSE);
    EXPECT_EQ(Text(), "Error CDU001: No CD disk in drive (demo.cue:7: TRACK before FILE)");
    EXPECT_EQ(Colour(), STATUS_COLOR_RED);
    for (const char* none : {static_cast<const char*>(nullptr), ""}) {
        StatusShowMessageWithReason(302, none, FALSE);
        EXPECT_EQ(Text(), "Error CDU002: Invalid disk");
    }
    StatusShowMessageWithReason(0, "a reason", FALSE);
    EXPECT_EQ(Text(), "Error CDU002: Invalid disk");

    g_taken.clear();
    OnWorker([] {
        StatusShowMessageWithReason(301, "/discs/b\xE9.cue:2: gone.bin: cannot open", TRUE);
        StatusShowMessageWithReason(303, "", TRUE);
        StatusShowMessageWithReason(301, std::string(600, 'r').c_str(), TRUE);
    });
    EXPECT_EQ(Text(), "Error CDU002: Invalid disk");
    Pump();
    ASSERT_EQ(g_taken.size(), 3u);
    EXPECT_EQ(g_taken[0], "Error CDU001: No CD disk in drive (/discs/b\xE9.cue:2: gone.bin: cannot open)");
    EXPECT_EQ(g_taken[1], "Error CDU003: Invalid track");
    EXPECT_EQ(g_taken[2], ("Error CDU001: No CD disk in drive (" + std::string(600, 'r')).substr(0, 511));
    Advance(9999);
    EXPECT_EQ(g_ticks, 0u);
    Advance(1);
    EXPECT_EQ(g_ticks, 1u);
    EXPECT_EQ(Text(), "");
}

TEST_F(StatusTest, CodesWithoutTextShowNull) {
    for (ULONG id : {307u, 315u}) {
        StatusSetColoredText(STATUS_COLOR_BLACK, "%s", "");
        StatusShowMessage(id, FALSE);
        EXPECT_EQ(Text(), "<null>") << id;
    }
}

TEST_F(StatusTest, ColouredTextTakesNoOutsideFormat) {
    // a text from outside is an argument; its conversions are shown as they are
    StatusSetColoredText(STATUS_COLOR_RED, "HTTP Error: %s", "100%s %n done");
    EXPECT_EQ(Text(), "HTTP Error: 100%s %n done");
}

// A box runs modally on a thread with a message queue; the test's own
// thread plays the user meanwhile.
class BoxThread {
  public:
    explicit BoxThread(std::function<LONG()> fn)
        : thread_([this, fn] {
              os2test::PmThreadScope pm;
              result_ = fn();
          }) {}
    ~BoxThread() {
        if (thread_.joinable()) thread_.join();
    }
    LONG Join() {
        thread_.join();
        return result_;
    }

  private:
    std::atomic<LONG> result_{0x7777};
    std::thread thread_;
};

// What a box showed.
struct BoxSeen {
    std::string caption;
    std::string text;
    ULONG id = 0;
    HWND owner = 0;
    bool errorIcon = false;
    bool moveable = false;  // MB_MOVEABLE gives the box a system menu
};

BoxSeen Look(HWND box) {
    BoxSeen seen;
    pmtest::WindowInfo info = pmtest::Info(box);
    seen.caption = info.text;
    seen.id = info.id;
    seen.owner = info.owner;
    seen.text = pmtest::Text(WinWindowFromID(box, 0xFFFE));
    seen.errorIcon = pmtest::FindWindow([box](const pmtest::WindowInfo& i) {
                         return i.parent == box && i.text == "#error";
                     }) != 0;
    seen.moveable = WinWindowFromID(box, FID_SYSMENU) != 0;
    return seen;
}

// Waits for the box, reads it and presses OK.
BoxSeen LookAndAnswer() {
    HWND box = pmtest::WaitForMessageBox();
    if (box == 0) {
        ADD_FAILURE() << "no message box came up";
        return {};
    }
    BoxSeen seen = Look(box);
    EXPECT_TRUE(pmtest::AnswerMessageBox(box, MBID_OK));
    return seen;
}

// Serves the texts fetched by id from another cache (if one is given) for
// one test, and brings the process's cache back afterwards.
class CacheSwap {
  public:
    explicit CacheSwap(TextCache* cache) : saved_(TextCacheInstance), cache_(cache) {
        if (cache != nullptr) TextCacheInstance = cache;
    }
    ~CacheSwap() {
        TextCacheInstance = saved_;
        if (cache_ != nullptr) {
            MsgTableDestroy(cache_);
            std::free(cache_);
        }
    }

  private:
    TextCache* saved_;
    TextCache* cache_;
};

// A cache over the test language library XX.DLL.
TextCache* LanguageLibraryCache() {
    setenv("LANG", "xx_XX.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("OS2_LIBPATH", TESTLANG_DIR, 1);
    TextCache* cache = MsgTableCreate();
    setenv("LANG", "C", 1);
    return cache;
}

TEST_F(StatusTest, ErrorBoxTakesCaptionAndTextById) {
    const std::string longArg(300, 'L');
    struct Case {
        const char* name;
        bool library;  // texts from XX.DLL instead of the program's own
        ULONG textId;
        std::vector<std::string> args;
        std::string caption;
        std::string text;
    } cases[] = {
        {"own texts", false, 2019, {}, "Ripwell Error!!!", "Another copy of Ripwell is runing!"},
        {"caption id as text", false, 2001, {}, "Ripwell Error!!!", "Ripwell Error!!!"},
        // a library text with conversions is shown as it stands, never used
        // as a format, with or without arguments
        {"library text literal", true, TestLangFormatMessage, {}, "XX Error!!!", "XX %s%s%n%d copy"},
        {"library text, arguments",
         true,
         TestLangFormatMessage,
         {"a", "b"},
         "XX Error!!!",
         "XX %s%s%n%d copy"},
        {"library lacks the text", true, 2014, {}, "XX Error!!!", "<null>"},
        // texts of exactly one %s per argument take them; others stay as they are
        {"texts substituted", false, 4000, {"E:", "ready"}, "Ripwell Error!!!", "Drive E: not ready, 100%"},
        {"too few arguments", false, 4000, {"E:"}, "Ripwell Error!!!", "Drive %s not %s, 100%%"},
        {"no arguments", false, 4000, {}, "Ripwell Error!!!", "Drive %s not %s, 100%%"},
        {"cut at 255", false, 4001, {longArg}, "Ripwell Error!!!", "[" + std::string(254, 'L')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CacheSwap swap(c.library ? LanguageLibraryCache() : nullptr);
        ASSERT_NE(TextCacheInstance, nullptr);
        ASSERT_EQ(TextCacheInstance->module != 0, c.library);
        if (!c.library && MsgTableFind(TextCacheInstance, 4000) == nullptr) {
            MsgTableAdd(TextCacheInstance, 4000, "Drive %s not %s, 100%%");
            MsgTableAdd(TextCacheInstance, 4001, "[%s]");
        }
        std::vector<std::string> args = c.args;
        BoxThread shower([&] {
            switch (args.size()) {
                case 0:
                    return static_cast<LONG>(StatusErrorBox(HWND_DESKTOP, 2001, c.textId));
                case 1:
                    return static_cast<LONG>(StatusErrorBox(HWND_DESKTOP, 2001, c.textId, args[0].c_str()));
                default:
                    return static_cast<LONG>(
                        StatusErrorBox(HWND_DESKTOP, 2001, c.textId, args[0].c_str(), args[1].c_str()));
            }
        });
        BoxSeen seen = LookAndAnswer();
        EXPECT_EQ(shower.Join(), 1);
        EXPECT_EQ(seen.caption, c.caption);
        EXPECT_EQ(seen.text, c.text);
        EXPECT_EQ(seen.id, 1000u);
        EXPECT_TRUE(seen.errorIcon);
        EXPECT_TRUE(seen.moveable);
    }
}

TEST_F(StatusTest, MessageBoxReadsTheProgramsOwnTable) {
    // the language library lacks 2043; the box never asks it
    CacheSwap swap(LanguageLibraryCache());
    ASSERT_NE(TextCacheInstance->module, 0u);
    struct Case {
        USHORT id;
        BOOL alarm;
        std::string text;
    } cases[] = {
        {2043, TRUE, "Error querying drag item."},
        {2043, FALSE, "Error querying drag item."},
        // 49 characters at most
        {309, FALSE, std::string("Error CDU009: Can not find any CD-ROM device!\n Click").substr(0, 49)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        size_t alarmsBefore = pmtest::Alarms().size();
        BoxThread shower([&] { return StatusMessageBox(HWND_DESKTOP, c.id, MB_OK | MB_ERROR, c.alarm); });
        HWND box = pmtest::WaitForMessageBox();
        ASSERT_NE(box, 0u);
        // the alarm sounds before the box comes up
        std::vector<ULONG> alarms = pmtest::Alarms();
        BoxSeen seen = Look(box);
        EXPECT_TRUE(pmtest::AnswerMessageBox(box, MBID_OK));
        EXPECT_EQ(shower.Join(), static_cast<LONG>(MBID_OK));
        ASSERT_EQ(alarms.size(), alarmsBefore + (c.alarm ? 1 : 0));
        if (c.alarm) {
            EXPECT_EQ(alarms.back(), static_cast<ULONG>(WA_ERROR));
        }
        EXPECT_EQ(seen.text, c.text);
        EXPECT_EQ(seen.caption, "Error");  // no caption of its own: the platform's
        EXPECT_EQ(seen.id, 0u);
        EXPECT_TRUE(seen.errorIcon);
        EXPECT_FALSE(seen.moveable);
    }

    // a message the program's table lacks: the alarm alone, and -1
    size_t alarmsBefore = pmtest::Alarms().size();
    BoxThread shower([] { return StatusMessageBox(HWND_DESKTOP, 307, MB_OK | MB_ERROR, FALSE); });
    EXPECT_EQ(shower.Join(), -1);
    std::vector<ULONG> alarms = pmtest::Alarms();
    ASSERT_EQ(alarms.size(), alarmsBefore + 1);
    EXPECT_EQ(alarms.back(), static_cast<ULONG>(WA_ERROR));
    EXPECT_EQ(pmtest::FindMessageBox(), 0u);
}

TEST_F(StatusTest, WithoutTextCacheResultCodesShowTheFixedBox) {
    CacheSwap swap(nullptr);
    TextCacheInstance = nullptr;
    // on the PM thread the box belongs to the status line's parent; from a
    // worker (the rescan thread, while the PM thread waits for it) to the
    // desktop, so it needs nothing of the waiting thread
    for (BOOL fromWorker : {FALSE, TRUE}) {
        SCOPED_TRACE(fromWorker);
        BoxThread shower([&] {
            StatusShowMessage(301, fromWorker);
            return 0;
        });
        BoxSeen seen = LookAndAnswer();
        shower.Join();
        EXPECT_EQ(seen.caption, "Ripwell Error");
        EXPECT_EQ(seen.text, "Can not load message from RIPLANG.DLL");
        EXPECT_EQ(seen.id, 1000u);
        EXPECT_TRUE(seen.errorIcon);
        EXPECT_FALSE(seen.moveable);
        if (fromWorker) {
            EXPECT_NE(seen.owner, client_);
        } else {
            EXPECT_EQ(seen.owner, client_);
        }
    }
    // nothing reached the status line
    Pump();
    EXPECT_TRUE(g_taken.empty());
    EXPECT_EQ(Text(), "");
}

}  // namespace
