// The Qt 6 desktop display of the window manager, and the process entry
// that gives it the process's main thread.
//
// The display mirrors the window tree into widgets. It learns of changes
// through the window observer (pmobserver.h), reads the window list and
// the typed state copies (pmstate.h, pmcontrols.h), and reports what the
// user does only through the input interface (pminput.h). It runs on one
// thread, the one that made the QApplication; no PM thread ever waits for
// it: the core queues its changes and returns, the display thread takes
// them when it gets to them.
#pragma once

#include <QObject>
#include <QPointer>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "display/host.h"
#include "os2/pmwin.h"
#include "pm/pmobserver.h"
#include "pm/pmstate.h"

class QSocketNotifier;
class QWidget;

namespace os2::display {

// Which display the environment asks for: OS2_DISPLAY=headless or qt; when
// it is unset, the Qt display on a desktop (DISPLAY or WAYLAND_DISPLAY
// set), headless otherwise.
enum class Mode { Headless, Qt };
Mode ChosenMode();

// Runs the program's main as OS/2 thread 1 on a thread of its own and, with
// the Qt display, the display on the calling thread (the process's main
// thread) until main returns. main's result is the result.
int RunProgram(int (*programMain)(int, char**, char**), int argc, char** argv, char** envp);
// A thread of the program calls exit(): the display comes down first (the
// entry's exit wraps the C runtime's), so that no exit handler or static
// object of the process goes while the display thread still uses it.
void BeforeExit();

class Display final : public QObject, public os2::pm::WindowObserver, public MirrorHost {
  public:
    // On the thread that made the QApplication; attaches itself as the
    // window observer and mirrors what exists already.
    Display();
    ~Display() override;
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // The delivery thread's call: keeps the changes and wakes the display
    // thread, never waiting for it.
    void OnWindowChanges(std::span<const os2::pm::WindowChange> changes) override;

    // Applies what changed since the last time (the display thread's own
    // loop does it when woken; tests may call it too).
    void Sync();
    // Ends QApplication::exec from any thread.
    void Quit();

    // For tests and the mirrors (host.h): the widget that shows a window
    // (nullptr when it shows none), the window a widget shows (0: none).
    QWidget* WidgetOf(HWND hwnd) const override;
    HWND WindowOf(const QWidget* widget) const;
    // The last state read of a window (nullptr when it is not mirrored).
    const os2::pm::WindowInfo* InfoOf(HWND hwnd) const;
    Mirror* MirrorOf(HWND hwnd) const override;
    LONG DesktopCy() const override { return desktopCy_; }
    void MarkDirty(HWND hwnd) override;
    const os2::pm::WindowInfo* Listed(HWND hwnd) const override;
    const os2::pm::WindowInfo* ChildById(HWND parent, ULONG id) const override;
    QWidget* NextFocusAfter(HWND hwnd) const override;
    void TabOrderChanged() override { tabOrderDirty_ = true; }
    // The user pressed a key or a mouse button: the activation is the
    // user's from now on.
    void UserActed();

  private:
    void Woken();
    void Reconcile(const std::vector<HWND>& dirty, bool all);
    void Restack(HWND parent);
    void ArrangeTabOrder();
    void KeepActivation();

    // Shared with the delivery thread.
    std::mutex mu_;
    std::vector<HWND> pending_;
    bool everything_ = true;  // apply every window (at the start)
    bool woken_ = false;      // the display thread was told and has not looked yet
    int wakeFd_ = -1;         // eventfd the display thread listens on
    bool quit_ = false;

    // The display thread's own.
    QSocketNotifier* notifier_ = nullptr;
    std::map<HWND, std::unique_ptr<Mirror>> mirrors_;
    std::vector<HWND> order_;               // mirrored windows, parents before children
    std::vector<os2::pm::WindowInfo> now_;  // the window list last read
    std::map<HWND, size_t> listed_;         // its index by window
    std::vector<HWND> extraDirty_;
    LONG desktopCy_ = 768;
    HWND focus_ = 0;  // the focus window last shown
    bool tabOrderDirty_ = true;
    std::vector<std::vector<QWidget*>> tabChains_;  // the keyboard's order as last laid, by window
    HWND active_ = 0;                               // PM's active window last seen
    bool activate_ = false;                         // its widget is to be activated once it can be
    bool handBack_ = false;    // the active window went: activation goes where PM gives it
    QPointer<QWidget> given_;  // the window last given the activation for PM's
    bool kept_ = false;        // it took it back once since
};

}  // namespace os2::display
