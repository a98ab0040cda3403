// The display's tests: the test's thread is the display thread (offscreen
// Qt), and each test's stand-in program runs on a PM thread of its own,
// as the program's main does under the platform's entry. The tests act on
// the display's widgets with Qt's own mouse and key events, and read what
// the program's windows made of it from the window manager.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "display/display.h"
#include "display/testing/displaytest.h"
#include "os2/pmwin.h"

namespace displaytest {

// Resources of the stand-ins: a menu bar, a pop-up menu, dialogs shaped as
// the program's (a question with an entry field, a page of settings).
inline constexpr ULONG kMenuBar = 101;      // "~File" (505 "~Settings...", 703 "E~xit"), "~Help" (700)
inline constexpr ULONG kMenuPopup = 6660;   // 720 "Detail View" checked, 730 "Icon View", 707 disabled
inline constexpr ULONG kDlgQuestion = 905;  // "Disc title": a text, an entry field 910, OK (default), Cancel
inline constexpr ULONG kIdField = 910;
inline constexpr ULONG kIdQuestionText = 911;
inline constexpr ULONG kBitmapDisc = 5003;  // a toolbar picture, 14 x 9
inline constexpr ULONG kBitmapDiscPressed = 5103;
inline constexpr ULONG kDlgBook = 906;  // "Settings": a notebook kIdNotebook, OK
inline constexpr ULONG kIdNotebook = 1000;
inline constexpr ULONG kDlgBookPage = 907;  // a page: a text kIdPageText, a check box
inline constexpr ULONG kIdPageText = 1201;
// "Network": texts as the settings pages and the writing dialog have them.
// A group box "~Network:" (DT_MNEMONIC), the labels "~Username:" and
// "Sector ~burst:" (DT_MNEMONIC) each with a static "Sample value:" and then
// a field (kIdUser, kIdBurst) after it, the group box "Other Filenames &
// Directories Options", the label "Can read raw & cooked sectors:", the low
// static "Song name:" (kIdSong, 6 units high, no DT_MNEMONIC), OK and Cancel.
inline constexpr ULONG kDlgLabels = 908;
inline constexpr ULONG kIdNetwork = 1301, kIdUserLabel = 1302, kIdUser = 1303, kIdBurstLabel = 1304,
                       kIdBurst = 1305, kIdOther = 1306, kIdRaw = 1307, kIdSong = 1308;
inline constexpr ULONG kIcon = 101;  // the frame's icon, 4 x 4
inline constexpr char kStandInClass[] = "StandIn_Main";

void UseResources();

// What the stand-in's windows were told, in order.
struct Heard {
    HWND hwnd;
    ULONG msg;
    ULONG mp1;
    ULONG mp2;
};
std::vector<Heard> HeardBy(HWND hwnd);
// The messages of one kind a window heard.
std::vector<Heard> HeardOf(HWND hwnd, ULONG msg);
void ForgetHeard();

// A program on a thread of its own: `start` runs there after WinInitialize
// and WinCreateMsgQueue and gives the windows to destroy at the end; then
// the thread runs its message loop until WM_QUIT or until the Program goes.
class Program {
  public:
    explicit Program(std::function<std::vector<HWND>(HAB)> start);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    // Runs f on the program's thread (posted to its queue) and waits for
    // it, pumping the display meanwhile.
    void Call(const std::function<void()>& f);
    // Runs f on the program's thread without waiting (a modal loop the
    // test then answers); done() tells when it has returned.
    void Start(const std::function<void()>& f);
    bool Done() const { return started_done_.load(); }
    bool Ready() const { return ready_.load(); }
    HMQ Queue() const { return hmq_.load(); }

  private:
    void Run(std::function<std::vector<HWND>(HAB)> start);
    std::thread thread_;
    std::atomic<HMQ> hmq_{0};
    std::atomic<bool> ready_{false};
    std::atomic<bool> started_done_{false};
    std::atomic<bool> quitting_{false};
};

// The stand-in's client class: records what it hears; WM_USER + 10 with a
// function pointer runs it (Program::Call).
void RegisterStandIn(HAB hab);

class DisplayTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Pumps the display until pred holds (false when the hang guard runs out).
    bool WaitFor(const std::function<bool()>& pred,
                 std::chrono::milliseconds guard = std::chrono::seconds(30));
    // The widget that shows hwnd, once the display has one.
    QWidget* WidgetFor(HWND hwnd);
    template <class W>
    W* WidgetAs(HWND hwnd) {
        return qobject_cast<W*>(WidgetFor(hwnd));
    }
    // Saves what the widget shows under the build directory
    // (screenshots/display/<name>.png) and gives the picture's size.
    QSize Screenshot(QWidget* w, const std::string& name);

    std::unique_ptr<os2::display::Display> display;
};

using displaytesting::DoubleClick;

// A standard frame with a client of the stand-in class (hidden until shown).
HWND MakeFrame(const char* title, ULONG flags, HWND* client);

}  // namespace displaytest
