// The program on a real X desktop: an X server of the test's own (Xvfb,
// 1280 x 1024) with a real window manager (openbox), acted on with real X
// input only (xdotool: the pointer and the keys, as a user would). What the
// user sees is read from the X server (where the windows are, the pixels of
// the screen); what the program made of it from its window tree, which the
// scripted driver writes each time the test asks (serve-dumps). Each check
// saves a screenshot under <build>/screenshots/desktop.
#pragma once

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>

#include "e2e.h"

namespace e2e {

inline constexpr int kScreenCx = 1280, kScreenCy = 1024;
// What the desktop draws in place of a sizing border's frame (PM's border
// and title bar) around the window Qt shows.
inline constexpr int kBorder = 4, kTop = 24;

// A rectangle on the screen: its upper left, its size.
struct Box {
    int x = 0, y = 0, cx = 0, cy = 0;
    bool operator==(const Box&) const = default;
    int Right() const { return x + cx; }
    int Bottom() const { return y + cy; }
    int MidX() const { return x + cx / 2; }
    int MidY() const { return y + cy / 2; }
    bool Holds(const Box& b) const {
        return b.x >= x && b.y >= y && b.Right() <= Right() && b.Bottom() <= Bottom();
    }
    // The frame PM has around the window Qt shows.
    Box Framed() const { return Box{x - kBorder, y - kTop, cx + 2 * kBorder, cy + kTop + kBorder}; }
};
inline std::ostream& operator<<(std::ostream& o, const Box& b) {
    return o << b.x << "," << b.y << " " << b.cx << "x" << b.cy;
}

// A window of the program as its window tree has it.
struct Win {
    int depth = 0;
    int parent = -1;  // index in the tree
    std::string cls;
    ULONG id = 0;
    std::string text;
    bool visible = false;
    int x = 0, y = 0, cx = 0, cy = 0;  // PM's: its lower left in its parent
    Box screen;                        // where it lies on the screen
    std::vector<std::string> holds;    // the lines of what it holds ("record ...")
};

// A container's record as the tree tells of it.
struct Record {
    std::string name;
    bool selected = false;
    bool editing = false;
    Box box;   // on the screen
    Box text;  // its text on the screen
};

// The program's window tree (the scripted driver's dump) with each window's
// place on the screen, worked out from its parents' as the display places
// them.
class Tree {
  public:
    explicit Tree(const std::string& dump = {}) {
        std::istringstream lines(dump);
        std::vector<int> chain;  // the last window seen at each depth
        for (std::string line; std::getline(lines, line);) {
            size_t indent = line.find_first_not_of(' ');
            if (indent == std::string::npos) continue;
            if (line.compare(indent, 2, "- ") == 0) {
                if (!wins_.empty()) wins_.back().holds.push_back(line.substr(indent + 2));
                continue;
            }
            Win w;
            w.depth = int(indent / 2);
            size_t idAt = line.find(" id=", indent);
            size_t textAt = line.find('"', idAt);
            size_t styleAt = line.rfind("\" style=0x");
            size_t posAt = line.find(" pos=", styleAt);
            if (idAt == std::string::npos || textAt == std::string::npos || styleAt == std::string::npos ||
                posAt == std::string::npos)
                continue;
            w.cls = line.substr(indent, idAt - indent);
            w.id = ULONG(std::strtoul(line.c_str() + idAt + 4, nullptr, 10));
            w.text = line.substr(textAt + 1, styleAt - textAt - 1);
            if (std::sscanf(line.c_str() + posAt, " pos=%d,%d,%dx%d", &w.x, &w.y, &w.cx, &w.cy) != 4)
                continue;
            w.visible = line.find(" visible", posAt) != std::string::npos;
            chain.resize(size_t(w.depth));
            w.parent = chain.empty() ? -1 : chain.back();
            int ax = w.x, ay = w.y;  // PM's, on the desktop
            for (int p = w.parent; p >= 0; p = wins_[size_t(p)].parent) {
                ax += wins_[size_t(p)].x;
                ay += wins_[size_t(p)].y;
            }
            w.screen = Box{ax, kScreenCy - (ay + w.cy), w.cx, w.cy};
            chain.push_back(int(wins_.size()));
            wins_.push_back(std::move(w));
        }
    }
    bool Empty() const { return wins_.empty(); }
    // A frame on the desktop with this title, shown.
    const Win* Frame(const std::string& title) const {
        for (const Win& w : wins_)
            if (w.depth == 0 && w.cls == "#1" && w.text == title && w.visible) return &w;
        return nullptr;
    }
    // A window with this id anywhere below another.
    const Win* Below(const Win* of, ULONG id) const {
        if (!of) return nullptr;
        int top = int(of - wins_.data());
        for (const Win& w : wins_) {
            if (w.id != id) continue;
            for (int p = w.parent; p >= 0; p = wins_[size_t(p)].parent)
                if (p == top) return &w;
        }
        return nullptr;
    }
    // The records of a container.
    static std::vector<Record> Records(const Win* cnr) {
        std::vector<Record> out;
        if (!cnr) return out;
        auto place = [&](const std::string& line, const char* key) {
            Box b;
            size_t at = line.rfind(key);
            int x = 0, y = 0;
            if (at != std::string::npos)
                std::sscanf(line.c_str() + at + std::strlen(key), "%d,%d,%dx%d", &x, &y, &b.cx, &b.cy);
            b.x = cnr->screen.x + x;
            b.y = cnr->screen.y + (cnr->cy - (y + b.cy));
            return b;
        };
        for (const std::string& line : cnr->holds) {
            if (line.rfind("record ", 0) != 0) continue;
            Record r;
            size_t open = line.find('"'), close = line.find("\" attr=");
            if (open != std::string::npos && close != std::string::npos)
                r.name = line.substr(open + 1, close - open - 1);
            r.selected = line.find(" selected", close) != std::string::npos;
            r.editing = line.find(" editing", close) != std::string::npos;
            r.box = place(line, " at=");
            r.text = place(line, " text=");
            out.push_back(r);
        }
        return out;
    }
    // Where a column of a container's detail view lies across the screen.
    static std::pair<int, int> Column(const Win* cnr, size_t i) {
        if (!cnr) return {0, 0};
        std::string prefix = "column " + std::to_string(i) + " ";
        for (const std::string& line : cnr->holds) {
            if (line.rfind(prefix, 0) != 0) continue;
            int x = 0, cx = 0;
            size_t at = line.rfind(" x=");
            if (at != std::string::npos) std::sscanf(line.c_str() + at, " x=%d cx=%d", &x, &cx);
            return {cnr->screen.x + x, cx};
        }
        return {0, 0};
    }

  private:
    std::vector<Win> wins_;
};

class DesktopTest : public E2eTest {
  protected:
    void SetUp() override {
        E2eTest::SetUp();
        for (const char* tool :
             {"/usr/bin/Xvfb", "/usr/bin/openbox", "/usr/bin/xdotool", "/usr/bin/xwininfo", "/usr/bin/xprop"})
            if (::access(tool, X_OK) != 0)
                GTEST_SKIP() << "no " << tool << " (scripts/packages.txt: xvfb, openbox, xdotool, x11-utils)";
        ASSERT_TRUE(StartXServer(std::to_string(kScreenCx) + "x" + std::to_string(kScreenCy) + "x24"));
        ASSERT_TRUE(StartWindowManager());
        display = "qt";
        const char* build = std::getenv("RIPWELL_BUILD_DIR");
        shots = fs::path(build ? build : ".") / "screenshots" / "desktop";
        fs::create_directories(shots);
    }
    void TearDown() override {
        program.reset();
        target.reset();
        windowManager.reset();
        E2eTest::TearDown();
    }

    // --- the desktop -------------------------------------------------------------
    // A command of the X tools on the test's X server, within a hang guard.
    ToolResult X(const std::string& command) const {
        return RunTool("DISPLAY=" + *xDisplay + " timeout 240 " + command);
    }
    // xdotool's actions, as the user's pointer and keys.
    void Do(const std::string& actions) const {
        ToolResult r = X("xdotool " + actions);
        EXPECT_EQ(r.status, 0) << "xdotool " << actions << ": " << r.output;
    }
    void ClickAt(int x, int y) const { Do("mousemove " + Xy(x, y) + " click 1"); }
    // The window manager's size grip of a window (its frame's lower right
    // corner) dragged by dx, dy with button 1, released once the window has
    // the size `until` (the size the pointer asks for, or what the program
    // makes of it). The window manager sizes the window only once it has
    // taken the press: the pointer is nudged until the window follows it.
    bool DragGrip(const std::string& window, int dx, int dy, std::pair<int, int> until) const {
        const std::pair<int, int> grip = Grip(window);
        const int gx = grip.first, gy = grip.second;
        const Box was = Geometry(window);
        Do("mousemove " + Xy(gx, gy) + " mousedown 1");
        int nudged = 0;
        bool follows = WaitFor([&] {
            ++nudged;
            Do("mousemove " + Xy(gx + (dx > 0 ? nudged : -nudged), gy + (dy > 0 ? nudged : -nudged)));
            return Geometry(window).cx != was.cx;
        });
        Do("mousemove " + Xy(gx + dx, gy + dy));
        bool sized = follows && WaitFor([&] {
                         Box now = Geometry(window);
                         return now.cx == until.first && now.cy == until.second;
                     });
        Do("mouseup 1");
        return sized;
    }
    static std::string Xy(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

    // The X windows shown under this name (xdotool's pattern) as the X
    // server has them now: their ids ("" when none shows), or nothing when
    // the search could not tell (a window it looked at went away while it
    // read its name, which xdotool reports as an X error).
    std::optional<std::string> Search(const std::string& pattern) const {
        ToolResult r = X("xdotool search --onlyvisible --name " + Quoted(pattern));
        if (r.status == 0 && !r.output.empty() && std::isdigit(static_cast<unsigned char>(r.output[0])))
            return r.output.substr(0, r.output.find('\n'));
        if (r.status == 1 && r.output.empty()) return std::string();
        return std::nullopt;
    }
    // The X window shown under this name, once it shows ("" when it does
    // not within the guard).
    std::string WindowNamed(const std::string& pattern) const {
        std::string id;
        WaitFor([&] {
            std::optional<std::string> found = Search(pattern);
            if (found) id = *found;
            return !id.empty();
        });
        return id;
    }
    bool WaitGone(const std::string& pattern) const {
        return WaitFor([&] {
            std::optional<std::string> found = Search(pattern);
            return found && found->empty();
        });
    }
    // Where the window Qt shows lies on the screen, as xwininfo reads it
    // once it can (all -1 when it cannot within the guard: the window is
    // gone).
    Box Geometry(const std::string& window) const {
        Box b{-1, -1, -1, -1};
        WaitFor([&] {
            ToolResult r = X("xwininfo -id " + window);
            auto number = [&](const char* label) {
                size_t at = r.output.find(label);
                return at == std::string::npos ? -1 : std::atoi(r.output.c_str() + at + std::strlen(label));
            };
            if (r.status != 0 || number("Width:") < 0 || number("Height:") < 0) return false;
            b = Box{number("Absolute upper-left X:"), number("Absolute upper-left Y:"), number("Width:"),
                    number("Height:")};
            return true;
        });
        return b;
    }
    // The window with what the window manager draws around it (the frame
    // extents it has put on the window once it manages it).
    Box Decorated(const std::string& window) const {
        int left = 0, right = 0, top = 0, bottom = 0;
        WaitFor([&] {
            ToolResult r = X("xprop -id " + window + " _NET_FRAME_EXTENTS");
            size_t at = r.output.find(" = ");
            return r.status == 0 && at != std::string::npos &&
                   std::sscanf(r.output.c_str() + at, " = %d, %d, %d, %d", &left, &right, &top, &bottom) == 4;
        });
        Box b = Geometry(window);
        return Box{b.x - left, b.y - top, b.cx + left + right, b.cy + top + bottom};
    }
    // The user clicks the window's title bar and the window manager makes
    // it the active window: the keys that follow go to it, and the window
    // manager's own keys act on it.
    bool Activate(const std::string& window) const {
        Box d = Decorated(window);
        ClickAt(d.MidX(), d.y + 5);
        return WaitFor([&] {
            ToolResult r = X("xdotool getactivewindow");
            return r.status == 0 && r.output.substr(0, r.output.find('\n')) == window;
        });
    }
    // The size grip of the window manager's frame: its lower right corner.
    std::pair<int, int> Grip(const std::string& window) const {
        Box d = Decorated(window);
        return {d.Right() - 3, d.Bottom() - 2};
    }
    // Whether the screen shows the selection's colour there.
    bool ShowsSelected(int x, int y) const {
        return X(std::string(DESKTOP_HELPER) + " selected " + Xy(x, y)).status == 0;
    }
    void Screenshot(const std::string& name) const {
        ToolResult r = X(std::string(DESKTOP_HELPER) + " shot " + Quoted(shots / (name + ".png")));
        EXPECT_EQ(r.status, 0) << r.output;
    }
    // Waits for a state within the hang guard, looking again and again.
    static bool WaitFor(const std::function<bool()>& holds) {
        auto until = std::chrono::steady_clock::now() + kGuard;
        while (!holds()) {
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

    // --- the program -------------------------------------------------------------
    // Starts the program on the desktop; the scripted driver only answers
    // the test's questions about its windows until the test is through.
    void StartProgram(const Disc& disc) {
        asked = dir / ("asked" + std::to_string(++runs));
        fs::create_directories(asked);
        asks = 0;
        program = Start("timeout 3600\nserve-dumps " + asked.string() + "\n", ImageDrive(disc));
    }
    // The program's windows as they stand now.
    Tree Now() {
        ++asks;
        std::ofstream(asked / (std::to_string(asks) + ".ask")) << "";
        fs::path answer = asked / (std::to_string(asks) + ".txt");
        if (!WaitForFile(answer)) return Tree();
        return Tree(rwtest::ReadWholeFile(answer));
    }
    // Waits until the program's windows are as `holds` says.
    bool Until(const std::function<bool(const Tree&)>& holds, Tree* last = nullptr) {
        Tree t;
        bool held = WaitFor([&] {
            t = Now();
            return !t.Empty() && holds(t);
        });
        if (last) *last = t;
        return held;
    }
    // Waits until the program's frame of this title and the window the
    // desktop shows for it lie in the same place: the frame has what the
    // desktop did to it, and the desktop what the frame did.
    bool Settled(const std::string& title, const std::string& window, Tree* last = nullptr) {
        return Until(
            [&](const Tree& t) {
                const Win* f = t.Frame(title);
                return f && f->screen == Geometry(window).Framed();
            },
            last);
    }
    // The user closes the program's main window (openbox's Alt+F4, once a
    // click on its title bar has made it the active window).
    ChildEnd CloseProgram(const std::string& window) {
        std::ofstream(asked / "end") << "";
        EXPECT_TRUE(Activate(window)) << "the main window does not become the active window";
        Do("key alt+F4");
        if (!program->EndsWithin(std::chrono::seconds(60))) {
            // On a machine under heavy load the window manager now and then
            // misses the key after the click on the title bar: no close
            // request reaches the program at all (it takes every one it
            // gets), and a second Alt+F4 ends it, as a user would press
            // again. What the screen showed is kept.
            Screenshot("close-not-taken-" + std::to_string(runs));
            std::fprintf(stderr,
                         "Alt+F4 did not reach the program in a minute (active window: %s); pressed again\n",
                         X("xdotool getactivewindow getwindowname").output.c_str());
            EXPECT_TRUE(Activate(window)) << "the main window does not become the active window";
            Do("key alt+F4");
        }
        ChildEnd e = program->Wait(kGuard);
        program.reset();
        return e;
    }

    // The test's own drop target (desktop_helper target), at x, y.
    void StartDropTarget(const fs::path& into, int x, int y) {
        fs::create_directories(into);
        target = std::make_unique<Child>(
            DESKTOP_HELPER,
            std::vector<std::string>{"target", into.string(), std::to_string(x), std::to_string(y)}, dir,
            std::map<std::string, std::optional<std::string>>{
                {"DISPLAY", xDisplay}, {"QT_QPA_PLATFORM", "xcb"}, {"XDG_RUNTIME_DIR", dir.string()}},
            "target");
    }
    std::string TargetSaid() const { return rwtest::ReadWholeFile(dir / "target.out"); }

    fs::path shots;
    std::unique_ptr<Child> program;
    std::unique_ptr<Child> target;
    fs::path asked;
    int asks = 0;
    int runs = 0;

  private:
    // openbox, with the test's directory for its settings; up once it has
    // taken the screen over (it names itself on the root window). When it
    // does not come up, what openbox and the X server said tells why.
    ::testing::AssertionResult StartWindowManager() {
        windowManager = std::make_unique<Child>(
            "/usr/bin/openbox", std::vector<std::string>{}, dir,
            std::map<std::string, std::optional<std::string>>{{"DISPLAY", xDisplay},
                                                              {"HOME", dir.string()},
                                                              {"XDG_CONFIG_HOME", (dir / "config").string()},
                                                              {"XDG_CACHE_HOME", (dir / "cache").string()}},
            "openbox");
        ToolResult said;
        if (WaitFor([&] {
                said = X("xprop -root _NET_SUPPORTING_WM_CHECK");
                return said.output.find("window id") != std::string::npos;
            }))
            return ::testing::AssertionSuccess();
        ChildEnd e = windowManager->Wait(std::chrono::seconds(0));
        windowManager.reset();
        return ::testing::AssertionFailure()
               << "openbox did not take the screen " << *xDisplay << " over; xprop said: " << said.output
               << "\nopenbox " << Describe(e) << "\n--- the X server's stderr:\n"
               << rwtest::ReadWholeFile(dir / "xvfb.err");
    }
    std::unique_ptr<Child> windowManager;
};

}  // namespace e2e
