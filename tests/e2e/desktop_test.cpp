// The program on a real X desktop under a real window manager, acted on
// as a user acts: tracks dragged out to a drop target, first runs, windows
// resized and shrunk by their border, tracks renamed in place.
#include "desktop.h"

namespace e2e {
namespace {

constexpr char kMainName[] = "^Ripwell 2\\.0 ";
constexpr char kSettingsName[] = "^Settings$";
constexpr char kTargetName[] = "^Drop target$";
constexpr ULONG kTracks = 1600;
constexpr ULONG kOk = 1;  // DID_OK

class Desktop : public DesktopTest {
  protected:
    const Win* Tracks(const Tree& t) const { return t.Below(t.Frame(kTitle), kTracks); }
    // Whether the track's row shows selected (left of its icon, where no
    // text is drawn).
    bool ShownSelected(const Record& r) const { return ShowsSelected(r.box.x + 2, r.box.MidY()); }
    // The middle of the track's name in the detail view.
    std::pair<int, int> NameOf(const Tree& t, const Record& r) const {
        auto [x, cx] = Tree::Column(Tracks(t), 1);
        return {x + std::min(cx / 2, 40), r.box.MidY()};
    }
    // The program's main window has its two tracks, where the desktop shows it.
    Tree Listed(const std::string& main) {
        Tree t;
        EXPECT_TRUE(Until([&](const Tree& now) { return Tree::Records(Tracks(now)).size() == 2; }, &t));
        EXPECT_TRUE(Settled(kTitle, main, &t));
        return t;
    }
};

// Two tracks selected and dragged with button 1 onto a drop target (a
// program of the test's own that copies the files a drop names into its
// folder, as a file manager does) arrive there as two whole WAV files.
TEST_F(Desktop, TwoTracksDraggedOntoADropTargetArriveThereAsWholeWavFiles) {
    Disc disc = MakeDisc("disc", {75, 150});
    UsedBefore();
    StartProgram(disc);
    std::string main = WindowNamed(kMainName);
    ASSERT_FALSE(main.empty());
    Tree t = Listed(main);
    std::vector<Record> tracks = Tree::Records(Tracks(t));
    ASSERT_EQ(tracks.size(), 2u);

    fs::path folder = dir / "dropped";
    StartDropTarget(folder, 960, 100);
    std::string drop = WindowNamed(kTargetName);
    ASSERT_FALSE(drop.empty());
    Box into = Geometry(drop);

    // The first track clicked, the second added with Ctrl.
    ClickAt(tracks[0].box.MidX(), tracks[0].box.MidY());
    Do("keydown ctrl mousemove " + Xy(tracks[1].box.MidX(), tracks[1].box.MidY()) + " click 1 keyup ctrl");
    ASSERT_TRUE(Until([&](const Tree& now) {
        std::vector<Record> r = Tree::Records(Tracks(now));
        return r.size() == 2 && r[0].selected && r[1].selected;
    }));
    ASSERT_TRUE(WaitFor([&] { return ShownSelected(tracks[0]) && ShownSelected(tracks[1]); }));
    Screenshot("drag-selected");

    // Button 1 pressed on the first (away from the last click: no double
    // click) and the pointer taken over the target; the drag comes over it
    // once the program has started it.
    const Record& from = tracks[0];
    Do("mousemove " + Xy(from.box.MidX(), from.box.MidY()) + " mousedown 1");
    for (int i = 1; i <= 10; ++i)
        Do("mousemove " + Xy(from.box.MidX() + (into.MidX() - from.box.MidX()) * i / 10,
                             from.box.MidY() + (into.MidY() - from.box.MidY()) * i / 10));
    int nudge = 0;
    ASSERT_TRUE(WaitFor([&] {
        Do("mousemove " + Xy(into.MidX() + (++nudge % 2), into.MidY()));
        return TargetSaid().find("enter\n") != std::string::npos;
    })) << TargetSaid();
    Screenshot("drag-over-target");
    Do("mouseup 1");

    // The target copies what the drop names once the program has written it.
    ASSERT_TRUE(WaitFor([&] {
        std::string said = TargetSaid();
        size_t copied = 0;
        for (size_t at = said.find("copied "); at != std::string::npos; at = said.find("copied ", at + 1))
            ++copied;
        return copied == 2;
    })) << TargetSaid();
    Screenshot("drag-dropped");
    std::vector<std::string> names = FilesIn(folder);
    ASSERT_EQ(names, (std::vector<std::string>{"01 - Audio - Track  1.WAV", "02 - Audio - Track  2.WAV"}))
        << TargetSaid();
    ExpectWholeWav(folder / names[0], disc.Pcm(0));
    ExpectWholeWav(folder / names[1], disc.Pcm(1));

    ChildEnd e = CloseProgram(main);
    EXPECT_EQ(e.exitCode, 0) << Describe(e);
    // What the target copied from: the display's staging directory, which
    // a target that copies leaves behind.
    std::istringstream said(TargetSaid());
    std::error_code ec;
    for (std::string line; std::getline(said, line);) {
        size_t at = line.find(" from ");
        if (line.rfind("copied ", 0) != 0 || at == std::string::npos) continue;
        fs::path staged = line.substr(at + 6);
        fs::remove(staged, ec);
        fs::remove(staged.parent_path(), ec);
    }
}

// Twenty first runs in a row, the settings notebook dismissed with Escape
// or OK: each time the main window opens wholly on the screen, where the
// program centres it, and the place it keeps for the next start is on the
// screen too.
TEST_F(Desktop, EveryFirstRunOpensTheMainWindowOnTheScreenAndKeepsAPlaceOnIt) {
    Disc disc = MakeDisc("disc", {75, 150});
    const Box screen{0, 0, kScreenCx, kScreenCy};
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        fs::remove(dir / "RIPWELL.INI");
        StartProgram(disc);
        std::string settings = WindowNamed(kSettingsName);
        ASSERT_FALSE(settings.empty());
        Tree t;
        ASSERT_TRUE(Settled("Settings", settings, &t));
        if (run % 2 == 0) {
            ASSERT_TRUE(Activate(settings));
            Do("key Escape");
        } else {
            const Win* ok = t.Below(t.Frame("Settings"), kOk);
            ASSERT_NE(ok, nullptr);
            ClickAt(ok->screen.MidX(), ok->screen.MidY());
        }
        ASSERT_TRUE(WaitGone(kSettingsName));
        std::string main = WindowNamed(kMainName);
        ASSERT_FALSE(main.empty());
        ASSERT_TRUE(Settled(kTitle, main, &t));
        Screenshot("first-run-" + std::to_string(run));
        Box shown = Decorated(main);
        EXPECT_TRUE(screen.Holds(shown)) << shown;
        // Centred on the screen.
        EXPECT_EQ(t.Frame(kTitle)->screen, (Box{(kScreenCx - 550) / 2, (kScreenCy - 420) / 2, 550, 420}));
        ChildEnd e = CloseProgram(main);
        ASSERT_EQ(e.exitCode, 0) << Describe(e);
        std::optional<int32_t> x = ReadProfileNumber("Position", "x"), y = ReadProfileNumber("Position", "y"),
                               cx = ReadProfileNumber("Position", "cx"),
                               cy = ReadProfileNumber("Position", "cy");
        ASSERT_TRUE(x && y && cx && cy);
        EXPECT_TRUE(*x >= 0 && *y >= 0 && *x + *cx <= kScreenCx && *y + *cy <= kScreenCy)
            << *x << "," << *y << " " << *cx << "x" << *cy;
    }
}

// A window's corner dragged 100 pixels out and back to exactly where it
// was: each size reaches the program, which lays the window out for the
// size it has. The notebook's OK lies inside it and closes it; the main
// window keeps its own size for the next start.
TEST_F(Desktop, TheNotebookAndTheMainWindowResizedOutAndBackLayOutForTheSizeTheyHave) {
    Disc disc = MakeDisc("disc", {75, 150});
    StartProgram(disc);
    auto outAndBack = [&](const std::string& title, const std::string& window, const std::string& name) {
        Tree t;
        ASSERT_TRUE(Settled(title, window, &t));
        const Box first = Geometry(window);
        ASSERT_TRUE(DragGrip(window, 100, 100, {first.cx + 100, first.cy + 100})) << Geometry(window);
        ASSERT_TRUE(Settled(title, window, &t));
        Screenshot(name + "-out");
        ASSERT_TRUE(DragGrip(window, -100, -100, {first.cx, first.cy})) << Geometry(window);
        ASSERT_TRUE(Settled(title, window, &t));
        EXPECT_EQ(Geometry(window), first);
        Screenshot(name + "-back");
    };

    std::string settings = WindowNamed(kSettingsName);
    ASSERT_FALSE(settings.empty());
    outAndBack("Settings", settings, "notebook");
    if (HasFatalFailure()) return;
    Tree t = Now();
    const Win* ok = t.Below(t.Frame("Settings"), kOk);
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(Geometry(settings).Holds(ok->screen)) << ok->screen << " in " << Geometry(settings);
    ClickAt(ok->screen.MidX(), ok->screen.MidY());
    ASSERT_TRUE(WaitGone(kSettingsName));

    std::string main = WindowNamed(kMainName);
    ASSERT_FALSE(main.empty());
    outAndBack(kTitle, main, "main-window");
    if (HasFatalFailure()) return;
    const Box kept = Geometry(main).Framed();
    ChildEnd e = CloseProgram(main);
    ASSERT_EQ(e.exitCode, 0) << Describe(e);
    EXPECT_EQ(ReadProfileNumber("Position", "cx"), kept.cx);
    EXPECT_EQ(ReadProfileNumber("Position", "cy"), kept.cy);
}

// The main window's lower right corner dragged far past its minimum size:
// the size stops at the minimum and the window's top edge (and its left)
// stay where they were.
TEST_F(Desktop, ShrinkingTheMainWindowPastItsMinimumLeavesItsTopEdgeWhereItWas) {
    Disc disc = MakeDisc("disc", {75, 150});
    UsedBefore();
    StartProgram(disc);
    std::string main = WindowNamed(kMainName);
    ASSERT_FALSE(main.empty());
    Tree t;
    ASSERT_TRUE(Settled(kTitle, main, &t));
    const Box first = Geometry(main);
    // To 200 x 150, far below the frame's 350 x 400: the window ends at that.
    ASSERT_TRUE(DragGrip(main, -400, -300, {350 - 2 * kBorder, 400 - kTop - kBorder})) << Geometry(main);
    ASSERT_TRUE(Until(
        [&](const Tree& now) {
            const Win* f = now.Frame(kTitle);
            return f && f->cx == 350 && f->cy == 400 && f->screen == Geometry(main).Framed();
        },
        &t))
        << Geometry(main);
    Screenshot("main-window-shrunk");
    Box now = Geometry(main);
    EXPECT_EQ(now.y, first.y) << now;
    EXPECT_EQ(now.x, first.x) << now;
    EXPECT_EQ(t.Frame(kTitle)->screen.y, first.y - kTop);
    ChildEnd e = CloseProgram(main);
    EXPECT_EQ(e.exitCode, 0) << Describe(e);
}

// The desktop's gestures for an edit in place: F2 on the track the cursor
// is on, and a second click, slow, on the name of the track selected.
TEST_F(Desktop, F2AndASlowSecondClickRenameATrack) {
    Disc disc = MakeDisc("disc", {75, 150});
    UsedBefore();
    StartProgram(disc);
    std::string main = WindowNamed(kMainName);
    ASSERT_FALSE(main.empty());
    Tree t = Listed(main);
    std::vector<Record> tracks = Tree::Records(Tracks(t));
    ASSERT_EQ(tracks.size(), 2u);
    auto editing = [&](size_t i) {
        return Until([&](const Tree& now) {
            std::vector<Record> r = Tree::Records(Tracks(now));
            return r.size() == 2 && r[i].editing;
        });
    };
    auto named = [&](size_t i, const std::string& name) {
        return Until([&](const Tree& now) {
            std::vector<Record> r = Tree::Records(Tracks(now));
            return r.size() == 2 && r[i].name == name && !r[i].editing;
        });
    };

    auto [x0, y0] = NameOf(t, tracks[0]);
    ClickAt(x0, y0);
    ASSERT_TRUE(Until([&](const Tree& now) { return Tree::Records(Tracks(now))[0].selected; }));
    Do("key F2");
    ASSERT_TRUE(editing(0));
    Screenshot("rename-f2");
    Do("key ctrl+a");
    Do("type " + Quoted("First Song"));
    Do("key Return");
    ASSERT_TRUE(named(0, "First Song"));

    auto [x1, y1] = NameOf(t, tracks[1]);
    ClickAt(x1, y1);
    ASSERT_TRUE(Until([&](const Tree& now) {
        std::vector<Record> r = Tree::Records(Tracks(now));
        return r[1].selected && !r[0].selected;
    }));
    ASSERT_TRUE(WaitFor([&] { return ShownSelected(tracks[1]); }));
    // The second click comes well after the desktop's double-click time
    // (Qt's 400 ms), as a user's slow second click does.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ClickAt(x1, y1);
    ASSERT_TRUE(editing(1));
    Screenshot("rename-slow-click");
    Do("key ctrl+a");
    Do("type " + Quoted("Second Song"));
    Do("key Return");
    ASSERT_TRUE(named(1, "Second Song"));
    Screenshot("renamed");
    ChildEnd e = CloseProgram(main);
    EXPECT_EQ(e.exitCode, 0) << Describe(e);
}

}  // namespace
}  // namespace e2e
