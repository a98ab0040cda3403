// Windows of the program's own classes (a client): the widget shows what
// the window's paint calls drew, replayed from its paint log with
// QPainter, and its mouse clicks and keys go to the window.
#include <QMouseEvent>
#include <QPainter>
#include <cstdio>
#include <cstring>

#include "display/look.h"
#include "display/mirror.h"
#include "display/mirrors.h"
#include "os2/pmgpi.h"
#include "os2/pmstdctl.h"
#include "pm/pminput.h"
#include "pm/pmstate.h"

namespace os2::display {
namespace {

using os2::pm::WindowInfo;

// The text between the first and the last double quote of a log entry.
std::string Quoted(const std::string& e) {
    // An entry with no quote, or with just one (both searches land on the same place), gives an
    // empty string. Searching from both ends keeps quotes inside the text: "a "b" c" in its outer
    // quotes comes back whole.
    size_t a = e.find('"'), b = e.rfind('"');
    return a == std::string::npos || b <= a ? std::string() : e.substr(a + 1, b - a - 1);
}

// The calls of the last whole paint, and what was drawn after it outside
// a paint; an unfinished paint is not shown yet.
std::vector<std::string> LastPaint(const std::vector<std::string>& log) {
    // begin is the start of the last paint that reached its EndPaint, pending that of one still
    // open. For BeginPaint, A, EndPaint, B, BeginPaint, C the result is entries 0 to 3: the
    // finished paint and B, but not C.
    long begin = -1, pending = -1;
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i] == "BeginPaint") pending = long(i);
        if (log[i] == "EndPaint" && pending >= 0) {
            begin = pending;
            pending = -1;
        }
    }
    // With no finished paint there is nothing to replay, and the widget shows just its background.
    if (begin < 0) return {};
    size_t end = pending >= 0 ? size_t(pending) : log.size();
    return std::vector<std::string>(log.begin() + begin, log.begin() + long(end));
}

// Keeps the calls to replay and draws them all again at each paint event, so nothing drawn has to
// be stored as pixels.
class CanvasWidget final : public Pm<QWidget> {
  public:
    CanvasWidget(HWND hwnd, QWidget* parent) : Pm<QWidget>(hwnd, parent) {
        setFocusPolicy(Qt::ClickFocus);
        // Qt does not erase behind an opaque widget, so paintEvent has to fill the whole rectangle
        // before it replays anything.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void SetLog(std::vector<std::string> log) {
        // The log is handed over at each state change; an equal one must not cause a repaint.
        if (log == calls_) return;
        calls_ = std::move(log);
        update();
    }
    const std::vector<std::string>& Calls() const { return calls_; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override {
        QPoint p = e->position().toPoint();
        if (e->button() == Qt::LeftButton && rect().contains(p)) {
            // PM counts y upwards from the bottom row: in a widget 100 high, Qt's row 99 is y 0.
            // This undoes what pt does in paintEvent.
            os2::pm::input::ClickAt(hwnd_, p.x(), height() - 1 - p.y());
            e->accept();
            return;
        }
        Pm<QWidget>::mouseReleaseEvent(e);
    }

  private:
    std::vector<std::string> calls_;
};

void CanvasWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    const int h = height();
    // pt maps a single pixel, hence the -1; box maps edges, with right and top exclusive. At
    // height 100, box(0, 0, 10, 20) covers rows 80 to 99.
    auto pt = [h](long x, long y) { return QPoint(int(x), h - 1 - int(y)); };
    auto box = [h](long l, long b, long r, long t) {
        return QRect(int(l), h - int(t), int(r - l), int(t - b));
    };
    bool rgb = false;
    LONG color = CLR_DEFAULT, back = CLR_DEFAULT;
    POINTL pos{0, 0};
    // Colours are kept as logged and converted when used, so rgb is captured by reference and a
    // later colour table applies to them.
    auto qc = [&](LONG c) { return FromRgb(os2::pm::RgbOfColor(c, rgb)); };
    // Each branch needs all its fields to parse; an entry that fits none, such as EndPaint, draws
    // nothing.
    for (const std::string& e : calls_) {
        long a = 0, b = 0, c = 0, d = 0, f = 0, g = 0;
        unsigned flags = 0;
        if (e == "BeginPaint") {
            rgb = false;
            color = back = CLR_DEFAULT;
        } else if (std::sscanf(e.c_str(), "FillRect %ld,%ld,%ld,%ld color=%ld", &a, &b, &c, &d, &f) == 5) {
            p.fillRect(box(a, b, c, d), qc(LONG(f)));
        } else if (std::sscanf(e.c_str(), "DrawText %ld,%ld,%ld,%ld fore=%ld back=%ld flags=0x%x", &a, &b, &c,
                               &d, &f, &g, &flags) == 7) {
            QRect r = box(a, b, c, d);
            if (flags & DT_ERASERECT) p.fillRect(r, qc(LONG(g)));
            p.setPen(qc(f == CLR_DEFAULT ? color : LONG(f)));
            std::string text = Quoted(e);
            // The mnemonic mark is dropped, not underlined: "~Open" is drawn as "Open".
            if (flags & DT_MNEMONIC) std::erase(text, '~');
            int align = ((flags & DT_CENTER)  ? Qt::AlignHCenter
                         : (flags & DT_RIGHT) ? Qt::AlignRight
                                              : Qt::AlignLeft) |
                        ((flags & DT_VCENTER)  ? Qt::AlignVCenter
                         : (flags & DT_BOTTOM) ? Qt::AlignBottom
                                               : Qt::AlignTop) |
                        ((flags & DT_WORDBREAK) ? Qt::TextWordWrap : 0);
            p.drawText(r, align, FromPm(text));
        } else if (std::sscanf(e.c_str(), "SetColor %ld", &a) == 1) {
            color = LONG(a);
        } else if (std::sscanf(e.c_str(), "SetBackColor %ld", &a) == 1) {
            back = LONG(a);
        } else if (std::sscanf(e.c_str(), "Move %ld,%ld", &a, &b) == 2) {
            pos = POINTL{LONG(a), LONG(b)};
        } else if (std::sscanf(e.c_str(), "Line %ld,%ld", &a, &b) == 2) {
            p.setPen(qc(color));
            p.drawLine(pt(pos.x, pos.y), pt(a, b));
            pos = POINTL{LONG(a), LONG(b)};
        } else if (e.rfind("PolyLine", 0) == 0) {
            p.setPen(qc(color));
            const char* s = e.c_str() + std::strlen("PolyLine");
            int used = 0;
            // %n gives the characters read and is not counted in the result, so 2 means a whole
            // point, and s moves on to the next.
            while (std::sscanf(s, " %ld,%ld%n", &a, &b, &used) == 2) {
                p.drawLine(pt(pos.x, pos.y), pt(a, b));
                pos = POINTL{LONG(a), LONG(b)};
                s += used;
            }
        } else if (std::sscanf(e.c_str(), "Box %ld,%ld-%ld,%ld control=%ld", &a, &b, &c, &d, &f) == 5) {
            // The corners may come in either order, and both belong to the box.
            QRect r = QRect(pt(std::min(a, c), std::max(b, d)), pt(std::max(a, c), std::min(b, d)));
            if (f & DRO_FILL) p.fillRect(r, qc(color));
            if (f & DRO_OUTLINE) {
                p.setPen(qc(color));
                // drawRect's outline reaches one pixel beyond the rectangle's width and height;
                // shrinking it keeps the line on the box's own corners.
                p.drawRect(r.adjusted(0, 0, -1, -1));
            }
            pos = POINTL{LONG(c), LONG(d)};
        } else if (std::sscanf(e.c_str(), "CharStringAt %ld,%ld", &a, &b) == 2) {
            p.setPen(qc(color));
            // Qt takes this point as the left end of the text's baseline, not as a corner.
            p.drawText(pt(a, b), FromPm(Quoted(e)));
        } else if (std::sscanf(e.c_str(), "CreateLogColorTable options=0x%x format=%ld", &flags, &a) == 2) {
            rgb = a == LCOLF_RGB;
        }
    }
    (void)back;
}

class CanvasMirror final : public Mirror {
  public:
    using Mirror::Mirror;

  protected:
    QWidget* Make(QWidget* parent) override { return new CanvasWidget(info_.hwnd, parent); }
    void ApplyState(const WindowInfo& now, bool) override {
        // The cast holds because Make creates no other kind of widget.
        static_cast<CanvasWidget*>(widget_.data())->SetLog(LastPaint(os2::pm::PaintLogOf(now.hwnd)));
    }
};

}  // namespace

std::unique_ptr<Mirror> MakeCanvasMirror(MirrorHost& host, const WindowInfo& info) {
    return std::make_unique<CanvasMirror>(host, info);
}

}  // namespace os2::display
