// The container, drawn from its state copy where the control lays its
// records out: the title, the column titles and the records of the detail
// view in their columns, the icon, name and text views with their icons
// (mini icons in a mini view), the selection, the cursored record and the
// source emphasis. What the user does goes to the container: a click (with
// Ctrl or Shift for the extended selection), a double click, button 2 for
// the context menu, a drag with button 2 (PM's) or button 1 (the
// desktop's), an edit in place (whose edit window is the container's child
// and shows as one) by Alt and a click (PM's), F2 or a slow second click on
// a selected record's text (the desktop's), Ctrl+/ and Ctrl+\ for all or
// none, the wheel and the scroll bars.
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>

#include "display/look.h"
#include "display/mirror.h"
#include "display/mirrors.h"
#include "os2/pmcnr.h"
#include "pm/pmcontrols.h"
#include "pm/pminput.h"

namespace os2::display {
namespace {

using os2::pm::ContainerRecordSnapshot;
using os2::pm::ContainerSnapshot;
using os2::pm::WindowInfo;

class ContainerWidget final : public Pm<QWidget> {
  public:
    ContainerWidget(HWND hwnd, QWidget* parent) : Pm<QWidget>(hwnd, parent) {
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_OpaquePaintEvent);
        vertical_ = new QScrollBar(Qt::Vertical, this);
        horizontal_ = new QScrollBar(Qt::Horizontal, this);
        connect(vertical_, &QScrollBar::valueChanged, this, [this](int v) {
            if (!applying_ && v != state_.scrollY)
                os2::pm::input::ScrollContainer(hwnd_, 0, v - state_.scrollY);
        });
        connect(horizontal_, &QScrollBar::valueChanged, this, [this](int v) {
            if (!applying_ && v != state_.scrollX)
                os2::pm::input::ScrollContainer(hwnd_, v - state_.scrollX, 0);
        });
        // A slow second click edits the record clicked, if it is still selected.
        slowEdit_.setSingleShot(true);
        connect(&slowEdit_, &QTimer::timeout, this, [this] {
            for (const auto& r : state_.records)
                if (r.record == pressed_ && (r.attributes & CRA_SELECTED))
                    os2::pm::input::BeginRecordEdit(hwnd_, pressed_, pressedColumn_);
        });
    }

    // Replaces the records, so a pointer from RecordAt is valid only until the next call.
    void SetState(const ContainerSnapshot& s) {
        state_ = s;
        // setRange and setValue emit valueChanged. Without this flag the container's own position
        // would go back to it as a scroll by the user.
        applying_ = true;
        // The scroll bars show what the workspace holds beyond the window.
        int viewCy = height() - int(s.titleCy + s.columnTitleCy);
        bool needV = s.workspace.cy > viewCy, needH = s.workspace.cx > width();
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        vertical_->setVisible(needV);
        horizontal_->setVisible(needH);
        // The bar starts below the titles, which do not scroll up and down, and ends above the
        // horizontal bar when both show.
        vertical_->setGeometry(width() - bar, int(s.titleCy + s.columnTitleCy), bar,
                               std::max(0, viewCy - (needH ? bar : 0)));
        horizontal_->setGeometry(0, height() - bar, width() - (needV ? bar : 0), bar);
        // The range is what does not fit: a height of 300 with 40 for the titles leaves 260, so a
        // workspace of 400 gives 0 to 140. A workspace that fits gives 0 to 0.
        vertical_->setRange(0, std::max(0, int(s.workspace.cy) - viewCy));
        vertical_->setPageStep(std::max(1, viewCy));
        vertical_->setSingleStep(20);
        // Set after the range, because Qt cuts a value to the range in force at that moment.
        vertical_->setValue(int(s.scrollY));
        horizontal_->setRange(0, std::max(0, int(s.workspace.cx) - width()));
        horizontal_->setPageStep(std::max(1, width()));
        horizontal_->setSingleStep(20);
        horizontal_->setValue(int(s.scrollX));
        applying_ = false;
        update();
    }
    const ContainerSnapshot& State() const { return state_; }

    // The record at a point of the widget (nullptr: empty space).
    const ContainerRecordSnapshot* RecordAt(QPoint p) const {
        // Left and bottom edges belong to a record, right and top ones do not, so two records that
        // share an edge never both match. Where records overlap, the first in the list wins.
        POINTL pm = ToPm(p);
        for (const auto& r : state_.records)
            if (pm.x >= r.rect.xLeft && pm.x < r.rect.xRight && pm.y >= r.rect.yBottom && pm.y < r.rect.yTop)
                return &r;
        return nullptr;
    }
    // For single pixels: at height 200, Qt's row 0 is PM's 199 and row 199 is 0.
    POINTL ToPm(QPoint p) const { return POINTL{p.x(), height() - 1 - p.y()}; }
    // For areas, whose top edge lies just outside, so there is no -1: at height 200, y 180 to 200
    // becomes top 0, height 20.
    QRect ToQt(const RECTL& r) const {
        return QRect(int(r.xLeft), height() - int(r.yTop), int(r.xRight - r.xLeft), int(r.yTop - r.yBottom));
    }

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override {
        slowEdit_.stop();
        int dy = -e->angleDelta().y() / 120 * 60;
        if (dy) os2::pm::input::ScrollContainer(hwnd_, 0, dy);
        e->accept();
    }
    void keyPressEvent(QKeyEvent* e) override {
        slowEdit_.stop();
        if (e->key() == Qt::Key_F2 && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // The desktop's key for an edit in place: of the record the
            // cursor is on when the container takes it.
            os2::pm::input::BeginRecordEdit(hwnd_, nullptr);
        } else if ((e->modifiers() & Qt::ControlModifier) && e->key() == Qt::Key_Slash) {
            os2::pm::input::SelectAllRecords(hwnd_);
        } else if ((e->modifiers() & Qt::ControlModifier) && e->key() == Qt::Key_Backslash) {
            os2::pm::input::DeselectAllRecords(hwnd_);
        } else if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab || !ReportKey(hwnd_, e)) {
            e->ignore();
            return;
        }
        e->accept();
    }

  private:
    // The column of the detail view at x (-1: none, or not the detail view).
    LONG ColumnAt(LONG x) const {
        if (state_.view != CV_DETAIL) return -1;
        for (size_t i = 0; i < state_.columns.size(); ++i)
            if (x >= state_.columns[i].x && x < state_.columns[i].x + state_.columns[i].cx) return LONG(i);
        return -1;
    }
    static bool TextColumn(const os2::pm::ContainerColumnSnapshot& c) {
        return (c.flData & CFA_STRING) && !(c.flData & (CFA_BITMAPORICON | CFA_FIREADONLY | CFA_INVISIBLE));
    }
    // Whether a point of the container lies on a record's text: its name,
    // or in the detail view a column of text that can be edited.
    bool OnText(const ContainerRecordSnapshot& r, POINTL pm) const {
        if (state_.view == CV_DETAIL) {
            LONG c = ColumnAt(pm.x);
            return c >= 0 && TextColumn(state_.columns[size_t(c)]);
        }
        return pm.x >= r.textRect.xLeft && pm.x < r.textRect.xRight && pm.y >= r.textRect.yBottom &&
               pm.y < r.textRect.yTop;
    }
    bool OnlySelected(const ContainerRecordSnapshot& r) const {
        for (const auto& o : state_.records)
            if (o.record != r.record && (o.attributes & CRA_SELECTED)) return false;
        return (r.attributes & CRA_SELECTED) != 0;
    }
    USHORT Keys(Qt::KeyboardModifiers m) const {
        return USHORT(((m & Qt::ControlModifier) ? KC_CTRL : 0) | ((m & Qt::ShiftModifier) ? KC_SHIFT : 0));
    }

    ContainerSnapshot state_;
    QScrollBar* vertical_;
    QScrollBar* horizontal_;
    bool applying_ = false;
    // Button 2: a click is the context menu, a drag the drag. Button 1 on a
    // record: a drag drags what is selected; on a record selected already,
    // the click waits for the release (a drag takes the whole selection
    // along), and a second click on the text of the only one selected, no
    // double click, edits it once the desktop's double-click time is over.
    bool button1_ = false;
    bool button2_ = false;
    bool dragged_ = false;
    bool clickOnRelease_ = false;
    bool editOnRelease_ = false;
    QPoint pressAt_;
    const RECORDCORE* pressed_ = nullptr;
    LONG pressedColumn_ = -1;
    QTimer slowEdit_;
};

void ContainerWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Base));
    int top = 0;
    if (state_.titleCy > 0) {
        QRect t(0, 0, width(), int(state_.titleCy));
        p.fillRect(t, pal.color(QPalette::Window));
        p.setPen(pal.color(QPalette::WindowText));
        p.drawText(t.adjusted(4, 0, -4, 0), Qt::AlignCenter, FromPm(state_.title));
        p.setPen(pal.color(QPalette::Mid));
        p.drawLine(0, t.bottom(), width(), t.bottom());
        top += int(state_.titleCy);
    }
    // The records, below the titles.
    bool cursored = false;
    p.save();
    p.setClipRect(QRect(0, top + int(state_.columnTitleCy), width(), height()));
    for (const auto& r : state_.records) {
        QRect box = ToQt(r.rect);
        bool selected = (r.attributes & CRA_SELECTED) != 0;
        QColor text = pal.color(selected ? QPalette::HighlightedText : QPalette::Text);
        if (state_.view == CV_DETAIL) {
            if (selected) p.fillRect(box, pal.color(QPalette::Highlight));
            for (size_t i = 0; i < state_.columns.size() && i < r.columns.size(); ++i) {
                const auto& c = state_.columns[i];
                QRect cell(int(c.x) + 2, box.y(), int(c.cx) - 4, box.height());
                if (c.flData & CFA_BITMAPORICON) {
                    QImage img = PointerImage(HPOINTER(std::strtoul(r.columns[i].c_str(), nullptr, 10)));
                    if (!img.isNull()) {
                        QRect at(QPoint(0, 0), img.size().boundedTo(cell.size()));
                        at.moveCenter(cell.center());
                        p.drawImage(at, img);
                    }
                    continue;
                }
                int align = ((c.flData & CFA_RIGHT)    ? Qt::AlignRight
                             : (c.flData & CFA_CENTER) ? Qt::AlignHCenter
                                                       : Qt::AlignLeft) |
                            Qt::AlignVCenter;
                p.setPen(text);
                p.drawText(cell, align, FromPm(r.columns[i]));
            }
        } else {
            QRect textBox = ToQt(r.textRect);
            QImage img = PointerImage(r.icon);
            if (!img.isNull()) {
                QRect iconArea = box;
                if (state_.view == CV_ICON)
                    iconArea.setBottom(textBox.top() - 1);
                else
                    iconArea.setRight(textBox.left() - 1);
                QRect at(QPoint(0, 0), img.size().boundedTo(iconArea.size()));
                at.moveCenter(iconArea.center());
                p.drawImage(at, img);
            }
            // A name longer than its place in the icon view goes on below
            // it, and its selection with it.
            int align = state_.view == CV_ICON
                            ? Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap | Qt::TextDontClip
                            : Qt::AlignLeft | Qt::AlignVCenter;
            QRect textArea = textBox.adjusted(2, 0, -2, 0);
            QString name = FromPm(r.text);
            if (selected) {
                QRect shown =
                    state_.view == CV_ICON
                        ? p.boundingRect(textArea, align, name).adjusted(-2, 0, 2, 0).united(textBox)
                        : textBox;
                p.fillRect(shown, pal.color(QPalette::Highlight));
            }
            p.setPen(text);
            p.drawText(textArea, align, name);
        }
        if (r.attributes & CRA_SOURCE) {
            p.setPen(QPen(pal.color(QPalette::Text), 1, Qt::DashLine));
            p.drawRect(box.adjusted(0, 0, -1, -1));
        }
        if ((r.attributes & CRA_CURSORED) && hasFocus()) {
            cursored = true;
            p.setPen(QPen(pal.color(QPalette::Text), 1, Qt::DotLine));
            p.drawRect(box.adjusted(1, 1, -2, -2));
        }
    }
    p.restore();
    // With the focus and no cursored record yet (a list just filled), the
    // cue goes round the records' area.
    if (hasFocus() && !cursored) {
        p.setPen(QPen(pal.color(QPalette::Text), 1, Qt::DotLine));
        p.drawRect(QRect(1, top + int(state_.columnTitleCy) + 1, width() - 3,
                         height() - top - int(state_.columnTitleCy) - 3));
    }
    if (state_.columnTitleCy > 0) {
        QRect band(0, top, width(), int(state_.columnTitleCy));
        p.fillRect(band, pal.color(QPalette::Button));
        p.setPen(pal.color(QPalette::ButtonText));
        for (const auto& c : state_.columns) {
            QRect cell(int(c.x) + 2, band.y(), int(c.cx) - 4, band.height());
            p.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, FromPm(c.title));
            p.setPen(pal.color(QPalette::Mid));
            p.drawLine(int(c.x + c.cx) - 1, band.y() + 2, int(c.x + c.cx) - 1, band.bottom() - 2);
            p.setPen(pal.color(QPalette::ButtonText));
        }
        p.setPen(pal.color(QPalette::Mid));
        p.drawLine(0, band.bottom(), width(), band.bottom());
    }
    if (state_.sourceEmphasis) {
        p.setPen(QPen(pal.color(QPalette::Text), 1, Qt::DashLine));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void ContainerWidget::mousePressEvent(QMouseEvent* e) {
    setFocus();
    slowEdit_.stop();
    QPoint at = e->position().toPoint();
    const ContainerRecordSnapshot* r = RecordAt(at);
    POINTL pm = ToPm(at);
    if (e->button() == Qt::LeftButton) {
        if ((e->modifiers() & Qt::AltModifier) && r) {
            // Alt and a click on a text: an edit in place, as PM has it.
            os2::pm::input::BeginRecordEdit(hwnd_, r->record, ColumnAt(pm.x));
        } else if (r) {
            bool plain = !(e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier));
            button1_ = true;
            dragged_ = false;
            pressAt_ = at;
            pressed_ = r->record;
            pressedColumn_ = ColumnAt(pm.x);
            clickOnRelease_ = plain && (r->attributes & CRA_SELECTED);
            editOnRelease_ = clickOnRelease_ && OnlySelected(*r) && OnText(*r, pm);
            if (!clickOnRelease_) os2::pm::input::ClickRecord(hwnd_, r->record, Keys(e->modifiers()));
        } else {
            os2::pm::input::ClickAt(hwnd_, pm.x, pm.y);
        }
    } else if (e->button() == Qt::RightButton) {
        button2_ = true;
        dragged_ = false;
        pressAt_ = at;
    }
    e->accept();
}

void ContainerWidget::mouseMoveEvent(QMouseEvent* e) {
    QPoint at = e->position().toPoint();
    bool far = (at - pressAt_).manhattanLength() >= QApplication::startDragDistance();
    if (button1_ && !dragged_ && far) {
        dragged_ = true;
        os2::pm::input::DragRecord(hwnd_, pressed_);
    } else if (button2_ && !dragged_ && far) {
        dragged_ = true;
        if (const ContainerRecordSnapshot* r = RecordAt(pressAt_)) {
            os2::pm::input::DragRecord(hwnd_, r->record);
        } else {
            POINTL pm = ToPm(pressAt_);
            os2::pm::input::DragAt(hwnd_, pm.x, pm.y);
        }
    }
    e->accept();
}

void ContainerWidget::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && button1_) {
        button1_ = false;
        if (!dragged_ && clickOnRelease_) {
            os2::pm::input::ClickRecord(hwnd_, pressed_, 0);
            if (editOnRelease_) slowEdit_.start(QApplication::doubleClickInterval());
        }
    }
    if (e->button() == Qt::RightButton && button2_) {
        button2_ = false;
        if (!dragged_) {
            if (const ContainerRecordSnapshot* r = RecordAt(pressAt_)) {
                os2::pm::input::ContextMenuOnRecord(hwnd_, r->record);
            } else {
                POINTL pm = ToPm(pressAt_);
                os2::pm::input::ContextMenuAt(hwnd_, pm.x, pm.y);
            }
        }
    }
    e->accept();
}

void ContainerWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    slowEdit_.stop();
    if (e->button() == Qt::LeftButton) {
        // The second click of a double click is no click of its own.
        button1_ = false;
        QPoint at = e->position().toPoint();
        if (const ContainerRecordSnapshot* r = RecordAt(at)) {
            os2::pm::input::DoubleClickRecord(hwnd_, r->record);
        } else {
            POINTL pm = ToPm(at);
            os2::pm::input::DoubleClickAt(hwnd_, pm.x, pm.y);
        }
    }
    e->accept();
}

class ContainerMirror final : public Mirror {
  public:
    using Mirror::Mirror;

  protected:
    QWidget* Make(QWidget* parent) override { return new ContainerWidget(info_.hwnd, parent); }
    // A state copy of another kind leaves the widget as it was.
    void ApplyState(const WindowInfo& now, bool) override {
        if (const auto* s = std::get_if<ContainerSnapshot>(&now.control))
            static_cast<ContainerWidget*>(widget_.data())->SetState(*s);
    }
};

}  // namespace

MirrorFamily ContainerMirrors() {
    static constexpr ByState states[] = {{StateKind<ContainerSnapshot>, New<ContainerMirror>}};
    return {.states = states};
}

}  // namespace os2::display
