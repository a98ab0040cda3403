// The file drag as the main window starts it: tracks dragged out with
// source rendering, dropped on a real directory through the test driver;
// the rendering window gets one DM_RENDERFILE per file with its full name
// in that directory, and the drag waits, dispatching, for each answer.
#include "pm/drag.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"
#include "kernel/paths.h"
#include "os2/dosfile.h"
#include "pm/testing/pmtest.h"
#include "support/testdir.h"

namespace {

constexpr char kClientClass[] = "DragClient";
constexpr HPOINTER kTrackPointer = 800;

enum class Answer {
    AtOnce,     // DM_FILERENDERED before DM_RENDERFILE returns
    Later,      // a worker writes the file; the answer comes with its message
    FailSecond  // the second file is reported not rendered
};

// What the rendering window saw; it runs on the test's thread, the driver
// reads it under the lock.
struct Client {
    // Guards the fields below. The window procedure fills them on the test's thread while the
    // driver thread polls or compares them, so both sides lock.
    std::mutex mu;
    Answer how = Answer::AtOnce;
    // Parallel lists, one entry for each DM_RENDERFILE. The length of targets also tells
    // ClientProc which file it is on, so a test that drags more than once and counts files has to
    // clear targets in between.
    std::vector<std::string> sources, targets;
    std::vector<std::pair<std::string, USHORT>> completed;  // DM_DRAGFILECOMPLETE
    bool heardWhileDragging = false;
    // Threads started for Answer::Later. They must be joined before the list is destroyed, since
    // destroying a joinable std::thread terminates the program; TearDown does it.
    std::vector<std::thread> workers;
    char* callersName = nullptr;  // overwritten during the drag: the drag keeps its own copy
} gClient;

// A name with no Linux counterpart becomes an empty path. Opening that for writing fails without
// an exception, so the mistake shows up later as a file that does not exist.
std::string Linux(const std::string& os2) {
    return os2::kernel::MapPathToLinux(os2).value_or("");
}

// Plays the program's side of source rendering. DM_RENDERFILE is noted and then answered with
// DM_FILERENDERED, at once or by way of a worker and WM_USER. The answer carries the same
// PRENDERFILE back, and its second parameter says whether the file was made.
MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case DM_RENDERFILE: {
            auto* rf = static_cast<PRENDERFILE>(mp1);
            char source[CCHMAXPATH];
            DrgQueryStrName(rf->hstrSource, sizeof source, source);
            // The whole name, also one longer than an OS/2 path.
            std::string target(DrgQueryStrNameLen(rf->hstrTarget), '\0');
            // The length leaves out the terminator, hence the + 1. A std::string has room for that
            // byte just past size(), and writing a zero there is allowed.
            DrgQueryStrName(rf->hstrTarget, ULONG(target.size() + 1), target.data());
            // Copied out with n so that the lock covers the bookkeeping alone. The mutex is not
            // recursive: held across WinSendMsg, it would deadlock if a message led back into this
            // procedure on the same thread.
            Answer how;
            size_t n;
            {
                std::lock_guard lk(gClient.mu);
                gClient.sources.push_back(source);
                gClient.targets.push_back(target);
                how = gClient.how;
                // Counted after the push, so the first file since the last clear gives 1 and the
                // second gives 2, the value FailSecond looks for.
                n = gClient.targets.size();
            }
            if (how == Answer::Later) {
                // The file is written on a worker, which tells the window.
                std::string path = Linux(target);
                std::lock_guard lk(gClient.mu);
                // hwnd, rf and path are captured by value because this call returns before the
                // worker is done. rf is answered later through the same pointer, so it has to stay
                // valid until DM_FILERENDERED has been sent.
                gClient.workers.emplace_back([hwnd, rf, path] {
                    // The temporary stream is closed at the end of this statement, so the file is
                    // complete before the message that announces it is posted.
                    std::ofstream(path) << "RIFF";
                    WinPostMsg(hwnd, WM_USER, rf, nullptr);
                });
                return MRFROMLONG(FALSE);
            }
            // A name that does not fit is a file this renderer cannot make.
            bool fits = target.size() < CCHMAXPATH;
            if (fits) std::ofstream(Linux(target)) << "RIFF";
            // With FailSecond the second file has already been written by now and is merely
            // reported as failed. That is why the test can expect FALSE from the drag and still
            // find three files.
            bool ok = fits && !(how == Answer::FailSecond && n == 2);
            WinSendMsg(rf->hwndDragFiles, DM_FILERENDERED, rf, MPFROMLONG(ok));
            return MRFROMLONG(FALSE);
        }
        case WM_USER:
            // The worker's posted message arrives here on the window's own thread, with rf in mp1,
            // so the answer is sent from the same thread as in the immediate case.
            WinSendMsg(static_cast<PRENDERFILE>(mp1)->hwndDragFiles, DM_FILERENDERED, mp1, MPFROMLONG(TRUE));
            return nullptr;
        case WM_USER + 2: {
            std::lock_guard lk(gClient.mu);
            gClient.heardWhileDragging = true;
            // Seven bytes with the terminator, written over the first target's buffer. The test
            // that posts this message uses "Artist - 02 - Second.WAV", 24 characters and a
            // terminator, so it fits.
            if (gClient.callersName) std::strcpy(gClient.callersName, "XX.WAV");
            return nullptr;
        }
        case DM_DRAGFILECOMPLETE: {
            char name[CCHMAXPATH];
            DrgQueryStrName(LONGFROMMP(mp1), sizeof name, name);
            std::lock_guard lk(gClient.mu);
            gClient.completed.push_back({name, SHORT1FROMMP(mp2)});
            return nullptr;
        }
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// Gives each test a rendering window, a directory to drop on and a reset gClient. The reset
// matters because gClient is global and would otherwise carry one test's files into the next.
class Drag : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        ASSERT_TRUE(WinRegisterClass(hab, kClientClass, ClientProc, 0, 4));
        client = WinCreateWindow(HWND_DESKTOP, kClientClass, "client", WS_VISIBLE, 0, 0, 300, 200, 0,
                                 HWND_TOP, 1, nullptr, nullptr);
        // A fatal failure in SetUp skips the test body, yet TearDown still runs and has to cope
        // with a client of 0.
        ASSERT_NE(client, 0u);
        dir = rwtest::FreshTestDir("pm");
        std::lock_guard lk(gClient.mu);
        gClient.how = Answer::AtOnce;
        gClient.sources.clear();
        gClient.targets.clear();
        gClient.completed.clear();
        gClient.heardWhileDragging = false;
        gClient.callersName = nullptr;
    }
    void TearDown() override {
        std::vector<std::thread> workers;
        {
            std::lock_guard lk(gClient.mu);
            workers.swap(gClient.workers);
        }
        // Joined before the window is destroyed, because a worker's last act is to post to it. The
        // list was swapped out first, so the mutex is free during the wait.
        for (std::thread& t : workers) t.join();
        WinDestroyWindow(client);
        PmTest::TearDown();
    }
    // Drags the names (targets the same), as the track container does, while
    // user() plays the user on another thread.
    BOOL DragTracks(std::vector<std::string> names, const std::function<void(HWND drag)>& user) {
        // Writable copies, with separate buffers for files and targets: overwriting a target
        // through callersName changes neither the file name passed beside it nor the constant list
        // the test compares with.
        std::vector<std::vector<char>> files, targets;
        std::vector<PCSZ> pf, pt;
        for (const std::string& n : names) {
            files.emplace_back(n.begin(), n.end());
            // Added before the copy into targets, so both buffers end in a terminator and can be
            // passed as C strings.
            files.back().push_back('\0');
            targets.emplace_back(files.back());
        }
        for (size_t i = 0; i < names.size(); ++i) {
            pf.push_back(files[i].data());
            pt.push_back(targets[i].data());
        }
        {
            std::lock_guard lk(gClient.mu);
            if (!files.empty()) gClient.callersName = targets[0].data();
        }
        // DrgDragFiles does not return until the drag is over, so the user's part needs a thread
        // of its own. If no drag appears, user is skipped and the thread ends, which keeps the
        // join below from hanging.
        std::thread driver([&] {
            HWND drag = pmtest::WaitForDrag();
            if (drag) user(drag);
        });
        // The null second list gives no file types; the first test then sees "Unknown" as the
        // type. The TRUE asks for source rendering, which sends DM_RENDERFILE to client.
        BOOL r = DrgDragFiles(client, pf.data(), nullptr, pt.data(), ULONG(pf.size()), kTrackPointer,
                              VK_BUTTON2, TRUE, 0);
        // Comes before anything is torn down: the driver refers to this frame's locals, and
        // callersName points into targets, which dies on return.
        driver.join();
        std::lock_guard lk(gClient.mu);
        gClient.callersName = nullptr;
        return r;
    }
    // Throws if the directory has no OS/2 name, which fails the test instead of comparing against
    // a wrong path.
    std::string Os2Dir() const { return os2::kernel::MapPathFromLinux(dir.string()).value(); }
    std::vector<std::string> Targets() {
        // Returns a copy made under the lock, so callers can compare it without holding the mutex.
        std::lock_guard lk(gClient.mu);
        return gClient.targets;
    }
    HWND client = 0;
    std::filesystem::path dir;
};

const std::vector<std::string> kTracks = {"Artist - 02 - Second.WAV", "Artist - 05 - Fifth.WAV",
                                          "Artist - 07 - Seventh.WAV"};

TEST_F(Drag, EachDroppedFileIsRenderedOnceUnderItsFullNameInTheDirectory) {
    // Written on the driver thread. DragTracks joins that thread before it returns, so the checks
    // further down may read both without a lock.
    pmtest::DragSnapshot seen;
    std::string tree;
    BOOL r = DragTracks(kTracks, [&](HWND drag) {
        seen = *pmtest::Control<pmtest::DragSnapshot>(drag);
        // Taken while the drag is up, as its window is gone once DrgDragFiles returns.
        tree = pmtest::Tree(HWND_OBJECT);
        // The loop serves the thread's windows while the drag is up; the
        // client overwrites the caller's names then.
        WinPostMsg(client, WM_USER + 2, nullptr, nullptr);
        // The drop has to wait until the first target's buffer really holds "XX.WAV". Without the
        // wait, the original names could come back simply because the overwrite had not happened
        // yet.
        EXPECT_TRUE(pmtest::WaitUntil([] {
            std::lock_guard lk(gClient.mu);
            return gClient.heardWhileDragging;
        }));
        EXPECT_TRUE(pmtest::DropOnDirectory(drag, dir.string()));
        EXPECT_FALSE(pmtest::DropOnDirectory(drag, dir.string()));  // dropped once
    });
    EXPECT_EQ(r, TRUE);
    ASSERT_EQ(seen.files.size(), 3u);
    EXPECT_EQ(seen.files[1].file, kTracks[1]);
    EXPECT_EQ(seen.files[1].target, kTracks[1]);
    EXPECT_EQ(seen.files[1].type, "Unknown");
    EXPECT_EQ(seen.renderWindow, client);
    EXPECT_TRUE(seen.sourceRender);
    EXPECT_EQ(seen.pointer, kTrackPointer);
    EXPECT_EQ(seen.endButton, VK_BUTTON2);
    EXPECT_NE(tree.find("#DragFiles id=0 \"\" style=0x00000000 pos=0,0,0x0 hidden enabled files=3 dragging"),
              std::string::npos)
        << tree;
    std::vector<std::string> want;
    for (const std::string& t : kTracks) want.push_back(Os2Dir() + "\\" + t);
    EXPECT_EQ(Targets(), want);
    {
        std::lock_guard lk(gClient.mu);
        EXPECT_EQ(gClient.sources, kTracks);
    }
    for (const std::string& t : kTracks) EXPECT_TRUE(std::filesystem::exists(dir / t)) << t;
    EXPECT_EQ(pmtest::FindWindow([](const pmtest::WindowInfo& i) {
                  return std::holds_alternative<pmtest::DragSnapshot>(i.control);
              }),
              0u);  // the drag's window went with it
}

// DrgDragFiles reports one result for the whole drag: FALSE if a file failed, although the
// remaining files are still requested.
TEST_F(Drag, TheDragWaitsDispatchingForEachAnswerAndReportsAFileNotRendered) {
    struct Case {
        const char* what;
        Answer how;
        BOOL result;
    } cases[] = {
        {"answered by a message from a worker", Answer::Later, TRUE},
        {"the second file not rendered", Answer::FailSecond, FALSE},
    };
    for (const Case& c : cases) {
        {
            std::lock_guard lk(gClient.mu);
            gClient.how = c.how;
            // Restarts the count in ClientProc. Left alone, the second case would number its files
            // 4, 5 and 6, and FailSecond would never meet its 2.
            gClient.targets.clear();
        }
        BOOL r =
            DragTracks(kTracks, [&](HWND drag) { EXPECT_TRUE(pmtest::DropOnDirectory(drag, Os2Dir())); });
        EXPECT_EQ(r, c.result) << c.what;
        // Every file is offered, also after one that failed.
        EXPECT_EQ(Targets().size(), 3u) << c.what;
        for (const std::string& t : kTracks) EXPECT_TRUE(std::filesystem::exists(dir / t)) << c.what << t;
        // Emptied so that the files found after the next case were written by that case.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
}

TEST_F(Drag, ADragEndsWithoutRenderingWhenTheUserCancelsOrTheProgramQuits) {
    struct Case {
        const char* what;
        std::function<void(HWND)> user;
    } cases[] = {
        {"cancelled",
         [&](HWND drag) {
             // Once cancelled, the same drag window no longer takes a drop.
             EXPECT_TRUE(pmtest::CancelDrag(drag));
             EXPECT_FALSE(pmtest::DropOnDirectory(drag, dir.string()));
         }},
        {"a WM_QUIT", [&](HWND) { WinPostMsg(client, WM_QUIT, nullptr, nullptr); }},
    };
    // Targets are not cleared between the cases: no DM_RENDERFILE may arrive in either, so the
    // list has to stay empty throughout.
    for (const Case& c : cases) {
        EXPECT_EQ(DragTracks(kTracks, c.user), FALSE) << c.what;
        EXPECT_TRUE(Targets().empty()) << c.what;
        EXPECT_TRUE(std::filesystem::is_empty(dir)) << c.what;
    }
    // The WM_QUIT is still there for the program's own loop.
    QMSG q;
    // PM_REMOVE also takes the message out of the queue, so it cannot end a later loop on this
    // thread.
    EXPECT_TRUE(WinPeekMsg(hab, &q, 0, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(Drag, DropsThatCannotTakeTheFilesAreRefusedAndTheDragGoesOn) {
    std::filesystem::create_directories(dir / "sub");
    std::ofstream(dir / "plain") << "x";
    std::vector<bool> refused;
    BOOL r = DragTracks({"short.WAV"}, [&](HWND drag) {
        // In order: a directory that does not exist, a plain file, a relative name, and a
        // directory on drive Q:. Each must be refused without ending the drag, as the accepted
        // drop on sub then shows.
        for (const std::string& where : {(dir / "missing").string(), (dir / "plain").string(),
                                         std::string("music"), std::string("Q:\\music")})
            refused.push_back(!pmtest::DropOnDirectory(drag, where));
        EXPECT_TRUE(pmtest::DropOnDirectory(drag, (dir / "sub").string()));
    });
    EXPECT_EQ(r, TRUE);
    EXPECT_EQ(refused, std::vector<bool>(4, true));
    EXPECT_TRUE(std::filesystem::exists(dir / "sub" / "short.WAV"));

    // A name that would not fit an OS/2 path in that directory refuses
    // only its own file: the drop is taken, and the renderer hears of each
    // file under its whole name.
    std::string longName(240, 'n');
    // 244 characters by now, short enough for a Linux file name. With CCHMAXPATH at 260, the full
    // name stops fitting once the directory has 15 characters: 15 + 1 + 244 = 260, and ClientProc
    // wants less than that.
    longName += ".WAV";
    {
        std::lock_guard lk(gClient.mu);
        // Drops the entry for short.WAV, which would otherwise stand first in the exact comparison
        // below.
        gClient.targets.clear();
    }
    r = DragTracks({longName, "after.WAV"},
                   [&](HWND drag) { EXPECT_TRUE(pmtest::DropOnDirectory(drag, (dir / "sub").string())); });
    EXPECT_EQ(r, FALSE);
    const std::string sub = os2::kernel::MapPathFromLinux((dir / "sub").string()).value();
    EXPECT_EQ(Targets(), (std::vector<std::string>{sub + "\\" + longName, sub + "\\after.WAV"}));
    EXPECT_TRUE(std::filesystem::exists(dir / "sub" / "after.WAV"));
}

// No driver plays the user for the table's calls, so each must fail and return by itself.
TEST_F(Drag, BadDragsStartNothing) {
    PCSZ escaping[] = {"..\\x.WAV"};
    PCSZ files[] = {"a.WAV"};
    PCSZ dots[] = {".."};
    struct Case {
        const char* what;
        std::function<BOOL()> drag;
    } cases[] = {
        {"a target with a separator",
         [&] { return DrgDragFiles(client, files, nullptr, escaping, 1, 0, VK_BUTTON2, TRUE, 0); }},
        {"a target that names the parent",
         [&] { return DrgDragFiles(client, files, nullptr, dots, 1, 0, VK_BUTTON2, TRUE, 0); }},
        {"no files",
         [&] { return DrgDragFiles(client, files, nullptr, nullptr, 0, 0, VK_BUTTON2, TRUE, 0); }},
        {"no rendering window",
         [&] { return DrgDragFiles(0, files, nullptr, nullptr, 1, 0, VK_BUTTON2, TRUE, 0); }},
        {"a thread without a queue",
         [&] {
             // Starts as TRUE so that the case passes only if the call really returned FALSE.
             // Message queues belong to threads, and this new one has not created any.
             BOOL r = TRUE;
             std::thread([&] {
                 r = DrgDragFiles(client, files, nullptr, nullptr, 1, 0, VK_BUTTON2, TRUE, 0);
             }).join();
             return r;
         }},
    };
    for (const Case& c : cases) EXPECT_EQ(c.drag(), FALSE) << c.what;

    // A second drag while one is under way.
    BOOL second = TRUE;
    EXPECT_EQ(DragTracks({"one.WAV"},
                         [&](HWND drag) {
                             // This thread has its own queue, unlike the one in the table above,
                             // so the refusal can be put down to the drag already under way.
                             std::thread([&] {
                                 HAB h = WinInitialize(0);
                                 HMQ q = WinCreateMsgQueue(h, 0);
                                 second =
                                     DrgDragFiles(client, files, nullptr, nullptr, 1, 0, VK_BUTTON2, TRUE, 0);
                                 WinDestroyMsgQueue(q);
                                 WinTerminate(h);
                             }).join();
                             // Ends the first drag, which would otherwise go on waiting for a
                             // drop.
                             pmtest::CancelDrag(drag);
                         }),
              FALSE);
    EXPECT_EQ(second, FALSE);
}

TEST_F(Drag, TargetsReadTheItemsOfTheDragUnderWayUntilTheyFreeThem) {
    PDRAGINFO held = nullptr;
    std::vector<std::string> sources, names;
    DragTracks(kTracks, [&](HWND drag) {
        // Takes a hold on the information, on the driver's thread. The matching DrgFreeDraginfo
        // comes after the drag has ended.
        held = os2::pm::AccessCurrentDragInfo();
        ULONG n = DrgQueryDragitemCount(held);
        for (ULONG i = 0; i < n; ++i) {
            DRAGITEM item;
            if (!DrgQueryDragitem(held, sizeof item, &item, i)) continue;
            char buf[CCHMAXPATH];
            DrgQueryStrName(item.hstrSourceName, sizeof buf, buf);
            sources.push_back(buf);
            DrgQueryStrName(item.hstrTargetName, sizeof buf, buf);
            names.push_back(buf);
            EXPECT_EQ(item.hwndItem, client);
        }
        DRAGITEM item;
        // n is one past the last index: with three tracks, items 0 to 2 exist and 3 is refused.
        EXPECT_FALSE(DrgQueryDragitem(held, sizeof item, &item, n));
        pmtest::CancelDrag(drag);
    });
    EXPECT_EQ(sources, kTracks);
    EXPECT_EQ(names, kTracks);
    EXPECT_EQ(os2::pm::AccessCurrentDragInfo(), nullptr);
    // The hold keeps the information after the drag; letting it go ends it.
    EXPECT_EQ(DrgQueryDragitemCount(held), 3u);
    // Gives back the last hold. From here held is a stale pointer that the test hands to the Drg
    // calls but does not follow itself; they answer with FALSE, 0 or null.
    EXPECT_TRUE(DrgFreeDraginfo(held));
    EXPECT_EQ(DrgQueryDragitemCount(held), 0u);
    EXPECT_FALSE(DrgFreeDraginfo(held));
    EXPECT_EQ(DrgQueryDragitemPtr(held, 0), nullptr);
}

TEST_F(Drag, StringHandlesAndDragInformationOfTheirOwn) {
    HSTR h = DrgAddStrHandle("C:\\music\\Artist - 01 - First.WAV");
    ASSERT_NE(h, 0u);
    // Room for eight characters and a terminator, so the name is cut to "C:\music". The result
    // counts the characters copied, whereas DrgQueryStrNameLen gives the full 32.
    char small[9];
    EXPECT_EQ(DrgQueryStrName(h, sizeof small, small), 8u);
    EXPECT_STREQ(small, "C:\\music");
    EXPECT_EQ(DrgQueryStrNameLen(h), 32u);
    EXPECT_TRUE(DrgDeleteStrHandle(h));
    // A deleted handle yields 0 and also empties the buffer, so the earlier text does not linger.
    EXPECT_EQ(DrgQueryStrName(h, sizeof small, small), 0u);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(DrgAddStrHandle(nullptr), 0u);

    PDRAGINFO d = DrgAllocDraginfo(2);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->cbDragitem, sizeof(DRAGITEM));
    EXPECT_EQ(d->cbDraginfo, sizeof(DRAGINFO) + 2 * sizeof(DRAGITEM));
    DRAGITEM item{};
    item.ulItemID = 42;
    // Two items were allocated, so index 1 is the last valid one and 2 is refused.
    EXPECT_TRUE(DrgSetDragitem(d, &item, sizeof item, 1));
    EXPECT_FALSE(DrgSetDragitem(d, &item, sizeof item, 2));
    EXPECT_EQ(DrgQueryDragitemPtr(d, 1)->ulItemID, 42u);
    // The allocation counts as one hold and this makes two. The first free leaves one, so the
    // items can still be counted; the second ends the information, and a new access fails.
    EXPECT_TRUE(DrgAccessDraginfo(d));  // the target's hold
    EXPECT_TRUE(DrgFreeDraginfo(d));
    EXPECT_EQ(DrgQueryDragitemCount(d), 2u);
    EXPECT_TRUE(DrgFreeDraginfo(d));
    EXPECT_FALSE(DrgAccessDraginfo(d));
    EXPECT_EQ(DrgAllocDraginfo(0), nullptr);
}

TEST_F(Drag, FilesThePlatformRendersAreCopiedIntoTheDirectory) {
    std::filesystem::path from = dir / "from";
    std::filesystem::create_directories(from);
    std::filesystem::create_directories(dir / "to");
    // Eight bytes, the size expected of the copy.
    std::ofstream(from / "a.wav") << "RIFF....";
    // The full OS/2 name, kept in a local because files points into it and because the completion
    // message is expected to report exactly this string.
    std::string source = os2::kernel::MapPathFromLinux((from / "a.wav").string()).value();
    PCSZ files[] = {source.c_str()};
    // DragTracks always asks for source rendering, so this test drives its own drag, with FALSE
    // for that argument and no target names.
    std::thread driver([&] {
        HWND drag = pmtest::WaitForDrag();
        if (drag) {
            EXPECT_TRUE(pmtest::DropOnDirectory(drag, (dir / "to").string()));
        }
    });
    BOOL r = DrgDragFiles(client, files, nullptr, nullptr, 1, 0, VK_BUTTON2, FALSE, 0);
    driver.join();
    EXPECT_EQ(r, TRUE);
    EXPECT_EQ(std::filesystem::file_size(dir / "to" / "a.wav"), 8u);
    std::lock_guard lk(gClient.mu);
    // Fatal on purpose: the lines below index the first entry.
    ASSERT_EQ(gClient.completed.size(), 1u);
    EXPECT_EQ(gClient.completed[0].first, source);
    EXPECT_EQ(gClient.completed[0].second, DF_SUCCESSFUL);
    EXPECT_TRUE(gClient.targets.empty());  // nothing for the program to render
}

}  // namespace
