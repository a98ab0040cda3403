// Frames and dialogs. A frame of the desktop with a title bar becomes a
// window of the desktop's own window manager, which draws the title bar,
// the border and the buttons in place of the frame's: the widget covers
// the rest of the frame, and what the user does to the window (move, size,
// close, minimise, maximise) reaches the frame as PM would tell it. A frame
// without a title bar (a splash) is a bare window of the frame's size; a
// frame inside another window (a notebook page) is a plain child.
#include "pm/frame.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWindow>
#include <algorithm>
#include <deque>
#include <optional>
#include <vector>

#include "display/look.h"
#include "display/mirror.h"
#include "display/mirrors.h"
#include "os2/pmstdctl.h"
#include "pm/pminput.h"

namespace os2::display {
namespace {

using os2::pm::WindowInfo;

LONG BorderOf(ULONG style) {
    if (style & FS_SIZEBORDER) return os2::pm::SIZEBORDER_CX;
    if (style & FS_DLGBORDER) return os2::pm::DLGBORDER_CX;
    if (style & FS_BORDER) return 1;
    return 0;
}

// The desktop's window for a frame shows the buttons the frame has: a
// close button with its system menu, minimise and maximise with its
// FID_MINMAX (FCF_MINMAX); a dialog or message box without them has none.
Qt::WindowFlags DesktopFlags(const MirrorHost& host, HWND frame, bool decorated) {
    if (!decorated) return Qt::Window | Qt::FramelessWindowHint;
    Qt::WindowFlags f = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (host.ChildById(frame, FID_SYSMENU)) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (host.ChildById(frame, FID_MINMAX)) f |= Qt::WindowMinMaxButtonsHint;
    return f;
}

class FrameMirror;

class FrameWidget final : public Pm<QWidget> {
  public:
    FrameWidget(HWND hwnd, QWidget* parent, FrameMirror& mirror);

  protected:
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

  private:
    FrameMirror& mirror_;
};

// What the desktop says of the window of a frame: each geometry it reports
// (the window's own move and resize events, one per report that differs
// from the one before, the desktop's answers to the display's requests
// among them) and its exposure. The widget's move and resize events would
// not do: they leave out a report that matches what the display asked for
// last, and they come for the display's own requests too.
class DesktopReports final : public QObject {
  public:
    DesktopReports(QObject* parent, FrameMirror& mirror) : QObject(parent), mirror_(mirror) {}
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    FrameMirror& mirror_;
};

class FrameMirror final : public Mirror {
  public:
    using Mirror::Mirror;

    Insets ContentInsets() const override {
        if (!decorated_) return {};
        LONG b = BorderOf(info_.style);
        return Insets{b, b, b, b + os2::pm::TITLEBAR_CY};
    }

    // The desktop's report of the window's size or position.
    void Resized(QSize size) {
        last_.setSize(size);
        Later();
    }
    void Moved(QPoint at) {
        last_.moveTopLeft(at);
        Later();
    }
    // The desktop reports a geometry of the window (its move and its resize
    // of one change come as one). Each answer to a request of the display's
    // is recognised as such, in turn; what the desktop does to a window it
    // is opening (its placement, and what it says of the window before it
    // shows) is no user's either. Anything else is the user's move or size,
    // measured against what the display last put the window in or
    // reported: the frame may not have taken an earlier report yet, and
    // what the display last read of it may be older.
    void Reported(QRect g) {
        for (auto it = requested_.begin(); it != requested_.end(); ++it) {
            if (*it == g) {
                requested_.erase(requested_.begin(), it + 1);
                return;
            }
        }
        if (!opened_ || !widget_ || !widget_->isWindow() || !widget_->isVisible()) return;
        if (widget_->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
            return;
        if (knownState_ != Qt::WindowNoState || (userState_ && *userState_ != Qt::WindowNoState)) return;
        Insets in = ContentInsets();
        LONG cx = g.width() + in.left + in.right, cy = g.height() + in.top + in.bottom;
        LONG x = g.x() - in.left, y = host_.DesktopCy() - (g.y() - in.top) - cy;
        QRect pm(x, y, cx, cy);
        if (pm == known_) return;
        os2::pm::input::Event e = pm.size() == known_.size()
                                      ? os2::pm::input::TrackMove(info_.hwnd, x, y)
                                      : os2::pm::input::TrackRect(info_.hwnd, x, y, cx, cy);
        if (e) {
            ++reports_;
            unsettled_.push_back(std::move(e));
        }
        known_ = pm;
    }
    // The desktop shows the window (or hides it). Once it shows, the window
    // stands where the frame says: a placement of the desktop's own is put
    // right, and from then on what the desktop reports is the user's.
    void Exposed(bool exposed) {
        if (!exposed || opened_ || !widget_ || !widget_->isVisible()) return;
        // What the desktop reported before is still of the opening.
        TakeReport();
        opened_ = true;
        requested_.clear();
        if (knownState_ != Qt::WindowNoState || (widget_->windowState() & ~Qt::WindowActive)) return;
        QRect r = Place(known_);
        if (widget_->geometry() != r) Request(r);
    }

    // The state of the desktop's window changed: the user's doing, unless
    // the display is applying the frame's, or it is the one last reported.
    void WindowState() {
        if (applying_ || !widget_ || !widget_->isWindow()) return;
        Qt::WindowStates now = widget_->windowState();
        Qt::WindowStates s = (now & Qt::WindowMinimized)                            ? Qt::WindowMinimized
                             : (now & (Qt::WindowMaximized | Qt::WindowFullScreen)) ? Qt::WindowMaximized
                                                                                    : Qt::WindowNoState;
        Qt::WindowStates last = userState_ ? *userState_ : knownState_;
        if (s == last) return;
        passing_.push_back(last);
        userState_ = s;
        if (s == Qt::WindowMinimized)
            os2::pm::input::Minimize(info_.hwnd);
        else if (s == Qt::WindowMaximized)
            os2::pm::input::Maximize(info_.hwnd);
        else
            os2::pm::input::Restore(info_.hwnd);
    }
    // Window coordinates of the frame for a point of the widget.
    POINTL ToPm(QPoint p) const {
        Insets in = ContentInsets();
        return POINTL{p.x() + in.left, (info_.cy - in.top) - 1 - p.y()};
    }
    bool Bare() const { return topLevel_ && !decorated_; }

  protected:
    QWidget* Make(QWidget* parent) override {
        auto* w = new FrameWidget(info_.hwnd, parent, *this);
        if (!parent) {
            w->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
            w->setAttribute(Qt::WA_DeleteOnClose, false);
        }
        return w;
    }

    void ApplyGeometry(const WindowInfo& now) override {
        applying_ = true;
        bool decorated = topLevel_ && host_.ChildById(now.hwnd, FID_TITLEBAR) != nullptr;
        Qt::WindowFlags flags = DesktopFlags(host_, now.hwnd, decorated);
        if (decorated != decorated_ || (topLevel_ && flags != flags_)) {
            decorated_ = decorated;
            flags_ = flags;
            bool shown = widget_->isVisible();
            widget_->setWindowFlags(flags);
            if (shown) widget_->show();
        }
        // A report the desktop made is taken before the frame's state is put
        // on the window: the widget has it already.
        TakeReport();
        if (!topLevel_) {
            Mirror::ApplyGeometry(now);
        } else if (!(now.style & (WS_MINIMIZED | WS_MAXIMIZED)) && Answers(now)) {
            known_ = QRect(now.x, now.y, now.cx, now.cy);
            QRect r = Place(known_);
            if (!FrameStateApplies(Qt::WindowNoState)) {
                applying_ = false;
                return;
            }
            if (widget_->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
                widget_->setWindowState(Qt::WindowNoState);
            if (widget_->geometry() != r) Request(r);
        }
        applying_ = false;
    }

    void ApplyState(const WindowInfo& now, bool) override {
        if (!topLevel_) return;
        applying_ = true;
        QString title = FromPm(now.text);
        if (widget_->windowTitle() != title) widget_->setWindowTitle(title);
        if (now.icon != icon_) {
            icon_ = now.icon;
            QImage img = PointerImage(now.icon);
            if (!img.isNull()) widget_->setWindowIcon(QIcon(QPixmap::fromImage(img)));
        }
        applying_ = false;
    }

    void ApplyVisibility(const WindowInfo& now) override {
        if (!topLevel_) {
            Mirror::ApplyVisibility(now);
            return;
        }
        applying_ = true;
        bool visible = (now.style & WS_VISIBLE) != 0;
        if (!visible) {
            if (!widget_->isHidden()) widget_->hide();
            opened_ = false;
        } else {
            bool showing = widget_->isHidden();
            if (showing) Own(now);
            Qt::WindowStates want = (now.style & WS_MINIMIZED)   ? Qt::WindowMinimized
                                    : (now.style & WS_MAXIMIZED) ? Qt::WindowMaximized
                                                                 : Qt::WindowNoState;
            if (FrameStateApplies(want) && widget_->windowState() != want) widget_->setWindowState(want);
            if (showing) {
                widget_->show();
                // Offscreen there is no stacking to speak of.
                if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
                    widget_->raise();
                    widget_->activateWindow();
                }
            }
            Watch();
        }
        applying_ = false;
    }

  private:
    // The widget's rectangle on the screen for a frame's (PM's) rectangle.
    QRect Place(const QRect& pm) const {
        Insets in = ContentInsets();
        return QRect(pm.x() + in.left, host_.DesktopCy() - (pm.y() + pm.height()) + in.top,
                     std::max<LONG>(pm.width() - in.left - in.right, 1),
                     std::max<LONG>(pm.height() - in.top - in.bottom, 1));
    }
    // Asks the desktop for a geometry, whose answer comes later.
    void Request(const QRect& r) {
        requested_.push_back(r);
        if (requested_.size() > 32) requested_.pop_front();
        widget_->setGeometry(r);
    }
    // Whether a state of the frame has taken in every move and size the
    // display reported that its window manager took: an older one would put
    // the window back where the user had it before. A report that went
    // nowhere (the frame could not be reached when it was taken) is never
    // counted by the frame.
    bool Answers(const WindowInfo& now) {
        std::erase_if(unsettled_, [this](const os2::pm::input::Event& e) {
            std::optional<bool> took = e.Outcome();
            if (took && !*took) ++lost_;
            return took.has_value();
        });
        return now.tracked >= reports_ - lost_;
    }
    // Hears the desktop's reports of the window (made when it is first
    // shown; Qt makes it anew when its flags change).
    void Watch() {
        QWindow* w = widget_->windowHandle();
        if (!w || w == watched_) return;
        // A window made anew is opened anew.
        watched_ = w;
        opened_ = false;
        w->installEventFilter(new DesktopReports(w, *this));
        last_ = w->geometry();
    }

    // A report's move and resize come one after the other: they are taken
    // together once both are in.
    void Later() {
        if (pendingReport_) return;
        pendingReport_ = true;
        QMetaObject::invokeMethod(
            widget_.data(), [this] { TakeReport(); }, Qt::QueuedConnection);
    }
    void TakeReport() {
        if (!pendingReport_) return;
        pendingReport_ = false;
        Reported(last_);
    }

    // Whether the display puts the frame's state (as PM has it now) on the
    // desktop's window. A state the user chose stands until the frame takes
    // it: putting back the frame's older one would undo the user's, and the
    // desktop's late word of that would read as the user's next. Should the
    // frame go to a state the user did not pass through, the frame's holds.
    bool FrameStateApplies(Qt::WindowStates pm) {
        if (userState_ && *userState_ != pm &&
            std::find(passing_.begin(), passing_.end(), pm) != passing_.end())
            return false;
        userState_.reset();
        passing_.clear();
        knownState_ = pm;
        return true;
    }

    // A window owned by another stays above it on the desktop.
    void Own(const WindowInfo& now) {
        Mirror* o = host_.MirrorOf(now.owner);
        while (o && !o->TopLevel()) o = host_.MirrorOf(o->info().parent);
        if (!o || !o->widget()) return;
        widget_->winId();
        o->widget()->winId();
        if (widget_->windowHandle() && o->widget()->windowHandle())
            widget_->windowHandle()->setTransientParent(o->widget()->windowHandle());
    }

    bool decorated_ = false;
    Qt::WindowFlags flags_ = Qt::Window | Qt::FramelessWindowHint;  // the desktop window's, as last set
    bool applying_ = false;
    std::deque<QRect> requested_;  // geometries set and not yet seen back
    QRect known_;                  // the frame's rectangle (PM's) as last applied or reported
    bool opened_ = false;          // the desktop shows the window since it was last shown
    QPointer<QWindow> watched_;    // the desktop's window whose reports are heard
    QRect last_;                   // what the desktop last reported of it
    bool pendingReport_ = false;
    uint32_t reports_ = 0;                             // moves and sizes reported to the frame
    uint32_t lost_ = 0;                                // of them, those that went nowhere
    std::vector<os2::pm::input::Event> unsettled_;     // of them, those not yet taken
    Qt::WindowStates knownState_ = Qt::WindowNoState;  // likewise its state
    std::optional<Qt::WindowStates> userState_;        // the user's, not yet taken by the frame
    std::vector<Qt::WindowStates> passing_;            // the frame's and the user's before it
    HPOINTER icon_ = 0;
};

FrameWidget::FrameWidget(HWND hwnd, QWidget* parent, FrameMirror& mirror)
    : Pm<QWidget>(hwnd, parent), mirror_(mirror) {
    setFocusPolicy(Qt::ClickFocus);
}

// The display never closes or changes the state of a window of the desktop
// but while it applies the frame's own state: anything else is the user's
// (the desktop's close button, a maximise).
void FrameWidget::closeEvent(QCloseEvent* e) {
    // Only the frame ends itself; the user's close is a request to it.
    e->ignore();
    if (isWindow()) os2::pm::input::Close(hwnd_);
}

// The widget hears of a change of its state as it happens, whoever made it
// (the desktop's minimise and maximise buttons among them).
void FrameWidget::changeEvent(QEvent* e) {
    Pm<QWidget>::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange) mirror_.WindowState();
}

bool DesktopReports::eventFilter(QObject* o, QEvent* e) {
    switch (e->type()) {
        case QEvent::Resize:
            mirror_.Resized(static_cast<QResizeEvent*>(e)->size());
            break;
        case QEvent::Move:
            mirror_.Moved(static_cast<QMoveEvent*>(e)->pos());
            break;
        case QEvent::Expose:
            mirror_.Exposed(static_cast<QWindow*>(o)->isExposed());
            break;
        default:
            break;
    }
    return QObject::eventFilter(o, e);
}

void FrameWidget::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
        POINTL p = mirror_.ToPm(e->position().toPoint());
        os2::pm::input::ClickAt(hwnd_, p.x, p.y);
        e->accept();
        return;
    }
    Pm<QWidget>::mouseReleaseEvent(e);
}

void FrameWidget::paintEvent(QPaintEvent* e) {
    Pm<QWidget>::paintEvent(e);
    if (!mirror_.Bare()) return;
    // A bare frame draws its own border.
    LONG b = BorderOf(mirror_.info().style);
    if (b <= 0) return;
    QPainter p(this);
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(0, 0, width() - 1, 0);
    p.drawLine(0, 0, 0, height() - 1);
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(width() - 1, 0, width() - 1, height() - 1);
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
}

// The title bar of a frame inside another window; a frame of the desktop
// has the desktop's.
class TitleBarMirror final : public Mirror {
  public:
    using Mirror::Mirror;

  protected:
    QWidget* Make(QWidget* parent) override {
        auto* l = new Pm<QLabel>(info_.hwnd, parent);
        l->setAutoFillBackground(true);
        QPalette pal = l->palette();
        pal.setColor(QPalette::Window, pal.color(QPalette::Highlight));
        pal.setColor(QPalette::WindowText, pal.color(QPalette::HighlightedText));
        l->setPalette(pal);
        l->setAlignment(Qt::AlignCenter);
        l->setTextFormat(Qt::PlainText);
        return l;
    }
    void ApplyState(const WindowInfo& now, bool) override {
        static_cast<QLabel*>(widget_.data())->setText(FromPm(now.text));
    }
};

// A title bar of a frame on the desktop is the desktop's to draw; that of
// a frame inside another window is drawn here.
std::unique_ptr<Mirror> MakeTitleBarMirror(MirrorHost& host, const WindowInfo& info) {
    Mirror* frame = host.MirrorOf(info.parent);
    if (frame && frame->TopLevel()) return MakeHiddenMirror(host, info);
    return std::make_unique<TitleBarMirror>(host, info);
}

}  // namespace

MirrorFamily FrameMirrors() {
    static constexpr ByClass classes[] = {{WC_FRAME, New<FrameMirror>}, {WC_TITLEBAR, MakeTitleBarMirror}};
    return {.classes = classes};
}

}  // namespace os2::display
