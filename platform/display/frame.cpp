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
#include <QWindow>
#include <algorithm>
#include <deque>
#include <optional>
#include <vector>

#include "display/look.h"
#include "display/mirror.h"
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
Qt::WindowFlags DesktopFlags(const Display& display, HWND frame, bool decorated) {
    if (!decorated) return Qt::Window | Qt::FramelessWindowHint;
    Qt::WindowFlags f = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (display.ChildById(frame, FID_SYSMENU)) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (display.ChildById(frame, FID_MINMAX)) f |= Qt::WindowMinMaxButtonsHint;
    return f;
}

class FrameMirror;

class FrameWidget final : public Pm<QWidget> {
  public:
    FrameWidget(HWND hwnd, QWidget* parent, FrameMirror& mirror);

  protected:
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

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

    // The user moved or sized the desktop's window, or changed its state.
    // What the user did is measured against what the display last put the
    // window in or last reported: the frame may not have taken an earlier
    // report yet, and what the display last read of it may be older.
    void UserGeometry() {
        if (applying_ || !widget_ || !widget_->isWindow() || !widget_->isVisible()) return;
        if (widget_->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
            return;
        if (knownState_ != Qt::WindowNoState || (userState_ && *userState_ != Qt::WindowNoState)) return;
        QRect g = widget_->geometry();
        // The desktop confirms what the display asked for later, one by
        // one: those are no user's.
        for (auto it = requested_.begin(); it != requested_.end(); ++it) {
            if (*it == g) {
                requested_.erase(requested_.begin(), it + 1);
                return;
            }
        }
        Insets in = ContentInsets();
        LONG cx = g.width() + in.left + in.right, cy = g.height() + in.top + in.bottom;
        LONG x = g.x() - in.left, y = display_.DesktopCy() - (g.y() - in.top) - cy;
        QRect pm(x, y, cx, cy);
        if (pm == known_) return;
        if (pm.size() == known_.size())
            os2::pm::input::TrackMove(info_.hwnd, x, y);
        else
            os2::pm::input::TrackRect(info_.hwnd, x, y, cx, cy);
        known_ = pm;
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
        bool decorated = topLevel_ && display_.ChildById(now.hwnd, FID_TITLEBAR) != nullptr;
        Qt::WindowFlags flags = DesktopFlags(display_, now.hwnd, decorated);
        if (decorated != decorated_ || (topLevel_ && flags != flags_)) {
            decorated_ = decorated;
            flags_ = flags;
            bool shown = widget_->isVisible();
            widget_->setWindowFlags(flags);
            if (shown) widget_->show();
        }
        if (!topLevel_) {
            Mirror::ApplyGeometry(now);
        } else if (!(now.style & (WS_MINIMIZED | WS_MAXIMIZED))) {
            known_ = QRect(now.x, now.y, now.cx, now.cy);
            Insets in = ContentInsets();
            QRect r(now.x + in.left, display_.DesktopCy() - (now.y + now.cy) + in.top,
                    std::max<LONG>(now.cx - in.left - in.right, 1),
                    std::max<LONG>(now.cy - in.top - in.bottom, 1));
            if (!FrameStateApplies(Qt::WindowNoState)) {
                applying_ = false;
                return;
            }
            if (widget_->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
                widget_->setWindowState(Qt::WindowNoState);
            if (widget_->geometry() != r) {
                requested_.push_back(r);
                if (requested_.size() > 32) requested_.pop_front();
                widget_->setGeometry(r);
            }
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
        }
        applying_ = false;
    }

  private:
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
        Mirror* o = display_.MirrorOf(now.owner);
        while (o && !o->TopLevel()) o = display_.MirrorOf(o->info().parent);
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
    Qt::WindowStates knownState_ = Qt::WindowNoState;  // likewise its state
    std::optional<Qt::WindowStates> userState_;        // the user's, not yet taken by the frame
    std::vector<Qt::WindowStates> passing_;            // the frame's and the user's before it
    HPOINTER icon_ = 0;
};

FrameWidget::FrameWidget(HWND hwnd, QWidget* parent, FrameMirror& mirror)
    : Pm<QWidget>(hwnd, parent), mirror_(mirror) {
    setFocusPolicy(Qt::ClickFocus);
}

// The display never closes, moves or sizes a window of the desktop but
// while it applies the frame's own state: anything else is the user's (the
// desktop's window manager reports a drag of the title bar or the border,
// the close button, a maximise).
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

void FrameWidget::moveEvent(QMoveEvent* e) {
    Pm<QWidget>::moveEvent(e);
    mirror_.UserGeometry();
}

void FrameWidget::resizeEvent(QResizeEvent* e) {
    Pm<QWidget>::resizeEvent(e);
    mirror_.UserGeometry();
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

}  // namespace

std::unique_ptr<Mirror> MakeFrameMirror(Display& display, const WindowInfo& info) {
    if (info.cls == WC_TITLEBAR) {
        Mirror* frame = display.MirrorOf(info.parent);
        if (frame && frame->TopLevel()) return MakeHiddenMirror(display, info);
        return std::make_unique<TitleBarMirror>(display, info);
    }
    return std::make_unique<FrameMirror>(display, info);
}

}  // namespace os2::display
