// The controls library's classes: the toolbar (its items are windows of
// their own; the toolbar gives them their tool tips), the bitmap button,
// the status line with its colours, the progress bar and the directory
// chooser's list.
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QScrollBar>
#include <QSizeGrip>
#include <QToolButton>

#include "display/look.h"
#include "display/mirror.h"
#include "display/mirrors.h"
#include "panelkit/panelkit.h"
#include "pm/pmcontrols.h"
#include "pm/pminput.h"

namespace os2::display {
namespace {

using os2::pm::DirChooserSnapshot;
using os2::pm::ProgressBarSnapshot;
using os2::pm::StatusSnapshot;
using os2::pm::ToolbarSnapshot;
using os2::pm::WinButtonSnapshot;
using os2::pm::WindowInfo;

// Tool tips live in the toolbar's state, but Qt shows them on the item widgets, so applying the
// toolbar writes to widgets other than its own. ToolbarAreaMirror makes this happen again when the
// area is noticed.
class ToolbarMirror final : public Mirror {
  public:
    using Mirror::Mirror;

  protected:
    QWidget* Make(QWidget* parent) override {
        auto* w = new Pm<QFrame>(info_.hwnd, parent);
        w->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
        w->setAutoFillBackground(true);
        return w;
    }
    void ApplyState(const WindowInfo& now, bool) override {
        const auto* s = std::get_if<ToolbarSnapshot>(&now.control);
        if (!s) return;
        for (const auto& item : s->items) {
            // An item without a widget yet is passed over. Its tip is set the next time the
            // toolbar is applied.
            if (QWidget* w = host_.WidgetOf(item.window)) {
                QString tip = FromPm(item.tooltip);
                if (w->toolTip() != tip) w->setToolTip(tip);
            }
        }
    }
};

// The toolbar's item area: its items are made after the toolbar, which
// then gives them their tool tips.
class ToolbarAreaMirror final : public Mirror {
  public:
    using Mirror::Mirror;

  protected:
    QWidget* Make(QWidget* parent) override { return new Pm<QWidget>(info_.hwnd, parent); }
    // now.parent is the toolbar. The mark has its state applied again, and by then WidgetOf can
    // find items it missed the first time.
    void Noticed(const WindowInfo& now) override { host_.MarkDirty(now.parent); }
};

class WinButtonMirror final : public Mirror {
  public:
    using Mirror::Mirror;

  protected:
    bool KeepsButtonColours() const override { return true; }
    QWidget* Make(QWidget* parent) override {
        auto* b = new Pm<QToolButton>(info_.hwnd, parent);
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setAutoRaise(false);
        HWND h = info_.hwnd;
        // The slot captures only the handle, and b as context ends the connection with the button.
        // A click is just reported to the control; how the button then looks comes back through
        // ApplyState.
        QObject::connect(b, &QToolButton::clicked, b, [h] { os2::pm::input::Click(h); });
        return b;
    }
    void ApplyState(const WindowInfo& now, bool) override {
        const auto* s = std::get_if<WinButtonSnapshot>(&now.control);
        auto* b = static_cast<QToolButton*>(widget_.data());
        if (!s) return;
        // The icon is rebuilt only when the handles differ from those last applied. handles_
        // starts empty, so a button without bitmaps never enters this block and keeps its null
        // icon.
        if (s->handles != handles_) {
            handles_ = s->handles;
            QIcon icon;
            // Entry 0 is the normal picture, entry 1 the one for the active, switched-on state.
            // Either may be missing or 0, and is then left out of the icon.
            if (!handles_.empty() && handles_[0])
                icon.addPixmap(QPixmap::fromImage(BitmapImage(handles_[0])));
            if (handles_.size() > 1 && handles_[1])
                icon.addPixmap(QPixmap::fromImage(BitmapImage(handles_[1])), QIcon::Active, QIcon::On);
            b->setIcon(icon);
            // The icon is drawn at its bitmap's own size: a 32x32 bitmap gives 32x32, not the
            // style's default. 16x16 stands in if the icon names no size.
            if (!icon.isNull()) b->setIconSize(icon.availableSizes().value(0, QSize(16, 16)));
        }
        QString label = WithMnemonic(s->label);
        b->setText(label);
        // The first picture decides: without it the button shows text only, even if a second
        // handle is there. With it, an empty label gives the icon alone, and a label such as
        // "Open" stands beside it.
        b->setToolButtonStyle(handles_.empty() || !handles_[0] ? Qt::ToolButtonTextOnly
                              : label.isEmpty()                ? Qt::ToolButtonIconOnly
                                                               : Qt::ToolButtonTextBesideIcon);
        // setDown changes only the look and emits no clicked signal, so showing the control's
        // hilite doesn't send a click back to it.
        if (b->isDown() != s->hilite) b->setDown(s->hilite);
    }

  private:
    std::vector<ULONG> handles_;
};

// One class with two kinds of widget, chosen once in Make from the window's style: a plain widget
// holding a size grip, or a label. grip_ records which one was made.
class StatusMirror final : public Mirror {
  public:
    using Mirror::Mirror;

  protected:
    QWidget* Make(QWidget* parent) override {
        if (info_.style & STS_SIZEGRIP) {  // the corner box
            auto* w = new Pm<QWidget>(info_.hwnd, parent);
            auto* grip = new QSizeGrip(w);
            grip->setGeometry(0, 0, 16, 16);
            grip_ = grip;
            return w;
        }
        auto* l = new Pm<QLabel>(info_.hwnd, parent);
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // Without a filled background the label would not paint the Window colour that ApplyState
        // puts in its palette.
        l->setAutoFillBackground(true);
        // Program text is shown as it stands; Qt's automatic format could take text with tags in
        // it for rich text.
        l->setTextFormat(Qt::PlainText);
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        return l;
    }
    void ApplyState(const WindowInfo& now, bool) override {
        const auto* s = std::get_if<StatusSnapshot>(&now.control);
        if (!s) return;
        // This must come before the cast below: with a grip, widget_ is no QLabel. The grip is
        // stretched over the whole widget, replacing the 16x16 it was made with.
        if (grip_) {
            grip_->setGeometry(widget_->rect());
            return;
        }
        auto* l = static_cast<QLabel*>(widget_.data());
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, FromRgb(LONG(s->foreground)));
        pal.setColor(QPalette::Window, FromRgb(LONG(s->background)));
        l->setPalette(pal);
        l->setText(FromPm(now.text));
    }

  private:
    QPointer<QSizeGrip> grip_;
};

class ProgressBarMirror final : public Mirror {
  public:
    using Mirror::Mirror;

  protected:
    QWidget* Make(QWidget* parent) override {
        auto* p = new Pm<QProgressBar>(info_.hwnd, parent);
        // With a range of 0 to 100 the value is the percentage itself, so the %p in the format
        // prints the control's number unchanged.
        p->setRange(0, 100);
        p->setFormat(QStringLiteral("%p%"));
        return p;
    }
    void ApplyState(const WindowInfo& now, bool) override {
        const auto* s = std::get_if<ProgressBarSnapshot>(&now.control);
        if (!s) return;
        auto* p = static_cast<QProgressBar*>(widget_.data());
        // The limit is applied while the value is still unsigned: 250 becomes 100, and so does a
        // huge ULONG that would turn negative as an int. QProgressBar ignores values outside its
        // range, so an unlimited one would leave the old bar standing.
        p->setValue(int(std::min<ULONG>(s->percent, 100)));
        p->setTextVisible(s->showsText);
    }
};

// The directory chooser's list: a click selects, a double click (or
// Enter, which the list passes on to the chooser) goes into the entry.
class DirListMirror final : public Mirror {
  public:
    using Mirror::Mirror;

  protected:
    QWidget* Make(QWidget* parent) override {
        auto* l = new Pm<QListWidget>(info_.hwnd, parent);
        l->setSelectionMode(QAbstractItemView::SingleSelection);
        HWND h = info_.hwnd;
        // currentRowChanged also fires when ApplyState fills the list or moves the row. applying_
        // keeps those changes from going back to the control as the user's choice, and row is -1
        // when no entry is current.
        QObject::connect(l, &QListWidget::currentRowChanged, l, [this, h](int row) {
            if (!applying_ && row >= 0) os2::pm::input::SelectDirectory(h, row);
        });
        QObject::connect(l, &QListWidget::itemDoubleClicked, l,
                         [l, h](QListWidgetItem* item) { os2::pm::input::OpenDirectory(h, l->row(item)); });
        return l;
    }
    void ApplyState(const WindowInfo& now, bool) override {
        const auto* s = std::get_if<DirChooserSnapshot>(&now.control);
        if (!s) return;
        auto* l = static_cast<QListWidget*>(widget_.data());
        // Set before the first change to the list, as clear and setCurrentRow both emit
        // currentRowChanged. The return for a foreign state comes earlier, so the flag cannot stay
        // set.
        applying_ = true;
        // Refilling drops the current row and the scroll position, so it is done only when the
        // entries really differ. The lines below then restore both.
        if (s->entries != entries_) {
            entries_ = s->entries;
            l->clear();
            for (const std::string& e : entries_) l->addItem(FromPm(e));
        }
        if (l->currentRow() != s->selected) l->setCurrentRow(int(s->selected));
        // Scrolling comes after the row is set, because setCurrentRow may itself scroll to show
        // the row. A top outside the list, such as 5 with three entries, is skipped, since item()
        // would return nullptr.
        if (s->top >= 0 && s->top < l->count())
            l->scrollToItem(l->item(int(s->top)), QAbstractItemView::PositionAtTop);
        applying_ = false;
    }

  private:
    std::vector<std::string> entries_;
    bool applying_ = false;
};

}  // namespace

// Each table pairs a kind of control state with the mirror made for it. The item area needs the
// second table because it is found through the toolbar's state, having none itself. Both arrays
// are static, so they outlast the call.
MirrorFamily LibraryMirrors() {
    static constexpr ByState states[] = {
        {StateKind<ToolbarSnapshot>, New<ToolbarMirror>},
        {StateKind<WinButtonSnapshot>, New<WinButtonMirror>},
        {StateKind<StatusSnapshot>, New<StatusMirror>},
        {StateKind<ProgressBarSnapshot>, New<ProgressBarMirror>},
        {StateKind<DirChooserSnapshot>, New<DirListMirror>},
    };
    // The toolbar's item area has no state of its own.
    static constexpr ByState inside[] = {{StateKind<ToolbarSnapshot>, New<ToolbarAreaMirror>}};
    return {.states = states, .inside = inside};
}

}  // namespace os2::display
