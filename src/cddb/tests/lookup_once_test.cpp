// One lookup at a time: a lookup dialog opened while another one runs (its
// opening queued before the first dialog took the window from the user)
// ends at once and leaves the running lookup's request alone.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cddb/cddblookup.h"
#include "cddb_server/peers.h"
#include "cddb_test_util.h"
#include "pm/testing/pmtest.h"
#include "resources/resource_ids.h"

namespace {

namespace fs = std::filesystem;

constexpr ULONG kOpenLookup = WM_USER + 100;

std::vector<std::string> gTitles;  // the track titles the main window took
std::vector<ULONG> gEnded;         // each dialog's result, as its WinDlgBox returned
fs::path gReleased;                // made once the first dialog has ended: the server's reply may come

// The main window as far as the lookup needs it; kOpenLookup runs the
// dialog as the main window's command does.
MRESULT MainProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case kOpenLookup:
            gEnded.push_back(WinDlgBox(HWND_DESKTOP, hwnd, CddbLookupDlgProc, 0, IDD_CDDB_LOOKUP,
                                       reinterpret_cast<PVOID>(static_cast<uintptr_t>(hwnd))));
            if (gEnded.size() == 1) std::ofstream(gReleased) << "";
            return nullptr;
        case WM_CDDB_TRACKTITLE:
            gTitles.emplace_back(static_cast<char*>(mp2));
            std::free(mp2);
            return nullptr;
        case WM_CDDB_ARTIST:
        case WM_CDDB_DISCTITLE:
        case WM_CDDB_CATEGORY:
            std::free(mp1);
            return nullptr;
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

class LookupOnceTest : public cddbtest::CddbTest {};

TEST_F(LookupOnceTest, ADialogOpenedWhileALookupRunsEndsAtOnceAndLeavesItsRequestAlone) {
    gTitles.clear();
    gEnded.clear();
    ULONG id = LoadDisc({300, 450});
    CurrentDiscId = id;
    fs::create_directories(dir_ / "cache");
    WriteProfileText(SK_CDDB_DIRECTORY, rwtest::Os2PathOf(dir_ / "cache"));
    cddbpeers::WriteEntry(
        dir_ / "db", "rock", Hex(id),
        {"# xmcd", "DISCID=" + Hex(id), "DTITLE=A Band / An Album", "TTITLE0=One", "TTITLE1=Two"});
    // The entry's reply waits until a dialog has ended: the first lookup
    // runs when the second dialog opens.
    gReleased = dir_ / "released";
    cddbpeers::CddbServer server(dir_ / "server", dir_ / "db",
                                 R"({"faults": {"read": {"until": ")" + gReleased.string() + R"("}}})");
    ASSERT_TRUE(server.Running());
    WriteProfileText(SK_CDDB_SERVER, "127.0.0.1");
    WriteProfileNumber(SK_CDDB_PORT, server.CddbpPort());
    WriteProfileNumber(SK_CDDB_USEHTTP, 0);
    ASSERT_TRUE(WinRegisterClass(hab_, "LookupOnceMain", MainProc, 0, 0));
    HWND main = WinCreateWindow(HWND_DESKTOP, "LookupOnceMain", "main", WS_VISIBLE, 0, 0, 550, 420, 0,
                                HWND_TOP, 2, nullptr, nullptr);
    ASSERT_NE(main, 0u);

    // The second opening is handled inside the first dialog's loop.
    WinPostMsg(main, kOpenLookup, nullptr, nullptr);
    WinPostMsg(main, kOpenLookup, nullptr, nullptr);
    std::mutex mu;
    std::condition_variable cv;
    bool ended = false;
    std::thread watchdog([&] {
        std::unique_lock lk(mu);
        if (!cv.wait_for(lk, std::chrono::seconds(60), [&] { return ended; })) {
            std::fprintf(stderr, "the lookups did not end:\n%s\n", pmtest::Tree().c_str());
            std::_Exit(1);
        }
    });
    QMSG q;
    while (gEnded.size() < 2 && WinGetMsg(hab_, &q, 0, 0, 0)) WinDispatchMsg(hab_, &q);
    {
        std::lock_guard lk(mu);
        ended = true;
    }
    cv.notify_one();
    watchdog.join();
    StatusTexts();
    EXPECT_EQ(gEnded, (std::vector<ULONG>{DID_CANCEL, DID_CANCEL})) << "the inner dialog ends first";
    EXPECT_EQ(gTitles, (std::vector<std::string>{"One", "Two"}));
    int hellos = 0;
    for (const cddbpeers::LoggedRequest& r : server.Requests())
        if (r.line.rfind("cddb hello", 0) == 0) ++hellos;
    EXPECT_EQ(hellos, 1) << "lookups made";
    EXPECT_EQ(LookupArgs.start.cddbClient, nullptr);
    WinDestroyWindow(main);
}

}  // namespace
