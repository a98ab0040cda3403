// One mirror per window of the tree: the widget that shows it, kept in
// step with the window's state (defined in mirror.cpp and one file per
// family of controls, which mirrors.h chooses among). A mirror reports
// what the user does to its widget through the input interface only, and
// asks the display only what its host interface offers (host.h).
#pragma once

#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <utility>
#include <vector>

#include "display/host.h"
#include "os2/pmwin.h"
#include "pm/pminput.h"
#include "pm/pmstate.h"

namespace os2::display {

// The part of a window that its widget leaves to the desktop, in PM pixels:
// a decorated frame's border and title bar, drawn by the window manager of
// the desktop.
struct Insets {
    LONG left = 0, bottom = 0, right = 0, top = 0;
};

// Reports a key the widget did not take to the window it shows; true when
// PM has a form for it.
bool ReportKey(HWND hwnd, QKeyEvent* event);

// What the user typed into a text widget, until the control's thread has
// taken it: the widget shows the newest text meanwhile, which the control's
// older text must not overwrite (its change notices come as it takes each
// text typed before). A refused text is told as a change of the control's
// text, which the widget then shows.
class TypedText {
  public:
    TypedText();
    ~TypedText();
    TypedText(const TypedText&) = delete;
    TypedText& operator=(const TypedText&) = delete;
    void Typed(os2::pm::input::Event e) {
        last_ = std::move(e);
        settled_ = false;
    }
    // Nothing typed waited when the window list was last read: the widget
    // may show the control's text as read then. (Typing taken after the
    // list was read is not in it yet.)
    bool Settled() const { return settled_; }
    // Each text widget's state just before the display reads the window
    // list (the display thread's).
    static void BeforeReading();

  private:
    os2::pm::input::Event last_;
    bool settled_ = true;
};

// A Qt widget class that knows its window: a key it does not take goes to
// PM as that window's key, which the window passes on as PM does (an entry
// field's Escape reaches its dialog).
template <class W>
class Pm : public W {
  public:
    template <class... A>
    explicit Pm(HWND hwnd, A&&... args) : W(std::forward<A>(args)...), hwnd_(hwnd) {}
    HWND hwnd() const { return hwnd_; }

  protected:
    void keyPressEvent(QKeyEvent* e) override {
        W::keyPressEvent(e);
        if (!e->isAccepted() && ReportKey(hwnd_, e)) e->accept();
    }
    HWND hwnd_;
};

class Mirror {
  public:
    Mirror(MirrorHost& host, const os2::pm::WindowInfo& info) : host_(host), info_(info) {}
    virtual ~Mirror();
    Mirror(const Mirror&) = delete;
    Mirror& operator=(const Mirror&) = delete;

    HWND hwnd() const { return info_.hwnd; }
    const os2::pm::WindowInfo& info() const { return info_; }
    QWidget* widget() const { return widget_.data(); }

    // Makes the widget (once, after construction).
    void Create();
    // Follows the window: place, visibility, enabled state, font and
    // colours, then what the kind of window shows. True when its children
    // must be placed again (its size or insets changed).
    bool Apply(const os2::pm::WindowInfo& now);
    // What of the window's area its widget does not cover (a decorated
    // frame's title bar and border).
    virtual Insets ContentInsets() const { return {}; }
    // Where the widgets of the window's children go (nullptr: they show
    // nowhere, as the items of a submenu).
    virtual QWidget* ChildParent() const { return widget(); }
    // The rectangle of a child window inside this one's widget.
    QRect ChildRect(const os2::pm::WindowInfo& child) const;
    // The widgets the keyboard's Tab stops at for this window, in order
    // (its own widget when it takes the focus by Tab).
    virtual std::vector<QWidget*> FocusStops() const;
    // Whether the widget is a window of the desktop of its own.
    bool TopLevel() const { return topLevel_; }
    // Its widget went with a parent's: the mirror must be made again.
    bool Lost() const { return made_ && !widget_; }

  protected:
    // The widget for this window, made with the parent given (nullptr for a
    // window of the desktop); nullptr when the window shows nowhere.
    virtual QWidget* Make(QWidget* parent) = 0;
    // What this kind of window shows, after the common fields.
    virtual void ApplyState(const os2::pm::WindowInfo& now, bool first) {
        (void)now;
        (void)first;
    }
    // A push button's text and face keep the desktop's button colours
    // unless set on the button itself.
    virtual bool KeepsButtonColours() const { return false; }
    // Told of every state of the window, with a widget or without one.
    virtual void Noticed(const os2::pm::WindowInfo& now) { (void)now; }
    // Places the widget (a decorated frame places its desktop window).
    virtual void ApplyGeometry(const os2::pm::WindowInfo& now);
    // Shows or hides it.
    virtual void ApplyVisibility(const os2::pm::WindowInfo& now);

    MirrorHost& host_;
    os2::pm::WindowInfo info_;
    QPointer<QWidget> widget_;
    bool topLevel_ = false;
    bool applied_ = false;
    bool made_ = false;
};

}  // namespace os2::display
