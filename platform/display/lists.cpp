// List boxes, combo boxes, spin buttons and multi-line entry fields. The
// lists are the control's: a click, a double click, a scroll or a key goes
// to the control, and the widget shows the selection the control then has,
// never one of Qt's own.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyleFactory>
#include <QTextBlock>

#include "display/look.h"
#include "display/mirror.h"
#include "display/mirrors.h"
#include "os2/pmcnr.h"
#include "os2/pmstdctl.h"
#include "pm/pmcontrols.h"
#include "pm/pminput.h"

namespace os2::display {
namespace {

using os2::pm::ComboBoxSnapshot;
using os2::pm::ListBoxSnapshot;
using os2::pm::MleSnapshot;
using os2::pm::SpinButtonSnapshot;
using os2::pm::WindowInfo;

QStringList Texts(const std::vector<std::string>& items) {
    QStringList l;
    for (const std::string& s : items) l << FromPm(s);
    return l;
}

// A list whose clicks, double clicks and keys go to the list box.
class ListWidget final : public Pm<QListWidget> {
  public:
    ListWidget(HWND hwnd, QWidget* parent) : Pm<QListWidget>(hwnd, parent) {
        // Selections come from the control only (clicks and keys go to it),
        // but the widget must be able to show several.
        setSelectionMode(QAbstractItemView::MultiSelection);
        setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
            if (!applying) os2::pm::input::ScrollItems(hwnd_, v);
        });
    }
    bool applying = false;

  protected:
    void mousePressEvent(QMouseEvent* e) override {
        QListWidgetItem* item = itemAt(e->position().toPoint());
        if (item && e->button() == Qt::LeftButton) os2::pm::input::SelectItem(hwnd_, row(item));
        e->accept();
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        QListWidgetItem* item = itemAt(e->position().toPoint());
        if (item && e->button() == Qt::LeftButton) os2::pm::input::DoubleClickItem(hwnd_, row(item));
        e->accept();
    }
    void mouseMoveEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
    void keyPressEvent(QKeyEvent* e) override {
        // Tab moves the focus as everywhere; every other key is the list's.
        if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab || !ReportKey(hwnd_, e))
            e->ignore();
        else
            e->accept();
    }
};

class ListBoxMirror final : public Mirror {
  public:
    using Mirror::Mirror;

  protected:
    QWidget* Make(QWidget* parent) override { return new ListWidget(info_.hwnd, parent); }
    void ApplyState(const WindowInfo& now, bool) override {
        const auto* s = std::get_if<ListBoxSnapshot>(&now.control);
        if (!s) return;
        auto* l = static_cast<ListWidget*>(widget_.data());
        l->applying = true;
        QStringList items = Texts(s->items);
        if (items != shown_) {
            shown_ = items;
            l->clear();
            l->addItems(items);
        }
        for (int i = 0; i < l->count(); ++i) {
            bool sel = std::find(s->selection.begin(), s->selection.end(), LONG(i)) != s->selection.end();
            if (l->item(i)->isSelected() != sel) l->item(i)->setSelected(sel);
        }
        if (s->cursor >= 0 && s->cursor < l->count() && l->currentRow() != s->cursor)
            l->setCurrentRow(int(s->cursor), QItemSelectionModel::NoUpdate);
        if (l->verticalScrollBar()->value() != s->top) l->verticalScrollBar()->setValue(int(s->top));
        l->applying = false;
    }

  private:
    QStringList shown_;
};

// The desktop's style, but for the list of a combo box: it drops down
// below the line, as many rows high as the control shows, and scrolls
// (some styles pop a list without an entry line up over the line as tall
// as all its items, up to the whole screen).
class DropDownStyle final : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_ComboBox_Popup) return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

// One for all combo boxes, for as long as the application lives.
QStyle* DropDown() {
    static QPointer<QStyle> style;
    if (!style) {
        style = new DropDownStyle(QStyleFactory::create(QApplication::style()->name()));
        style->setParent(qApp);
    }
    return style.data();
}

// A combo box: its list drops down when the user opens it, and what the
// user picks or types goes to the control.
class ComboWidget final : public Pm<QComboBox> {
  public:
    ComboWidget(HWND hwnd, QWidget* parent) : Pm<QComboBox>(hwnd, parent) { setStyle(DropDown()); }
    void showPopup() override {
        if (!applying) os2::pm::input::ShowComboList(hwnd_, true);
        Pm<QComboBox>::showPopup();
    }
    void hidePopup() override {
        Pm<QComboBox>::hidePopup();
        if (!applying) os2::pm::input::ShowComboList(hwnd_, false);
    }
    bool applying = false;
};

class ComboBoxMirror final : public Mirror {
  public:
    using Mirror::Mirror;

  protected:
    QWidget* Make(QWidget* parent) override {
        auto* c = new ComboWidget(info_.hwnd, parent);
        ULONG kind = info_.style & (CBS_SIMPLE | CBS_DROPDOWN | CBS_DROPDOWNLIST);
        c->setEditable(kind != CBS_DROPDOWNLIST);
        c->setInsertPolicy(QComboBox::NoInsert);
        HWND h = info_.hwnd;
        QObject::connect(c, &QComboBox::activated, c, [c, h](int index) {
            if (!c->applying) os2::pm::input::SelectItem(h, index);
        });
        if (QLineEdit* e = c->lineEdit()) {
            QObject::connect(e, &QLineEdit::textEdited, c, [this, h](const QString& text) {
                typing_.Typed(os2::pm::input::Type(h, ToPm(text)));
            });
        }
        return c;
    }
    // The window holds the list below the entry line: the widget is the
    // line, the list drops down from it.
    void ApplyGeometry(const WindowInfo& now) override {
        const auto* s = std::get_if<ComboBoxSnapshot>(&now.control);
        Mirror* p = host_.MirrorOf(now.parent);
        if (!p) return;
        QRect r = p->ChildRect(now);
        if (s && s->entryCy > 0 && s->entryCy < r.height()) r.setHeight(int(s->entryCy));
        widget_->setGeometry(r);
    }
    void ApplyState(const WindowInfo& now, bool) override {
        const auto* s = std::get_if<ComboBoxSnapshot>(&now.control);
        if (!s) return;
        auto* c = static_cast<ComboWidget*>(widget_.data());
        c->applying = true;
        QStringList items = Texts(s->items);
        if (items != shown_) {
            shown_ = items;
            QSignalBlocker block(c);
            c->clear();
            c->addItems(items);
        }
        if (c->currentIndex() != s->selected) {
            QSignalBlocker block(c);
            c->setCurrentIndex(int(s->selected));
        }
        if (QLineEdit* e = c->lineEdit()) {
            e->setMaxLength(int(std::clamp<ULONG>(s->limit, 1, 32767)));
            QString text = FromPm(now.text);
            if (typing_.Settled() && e->text() != text) {
                QSignalBlocker block(e);
                e->setText(text);
            }
        }
        c->setMaxVisibleItems(int(std::max<LONG>(s->rows, 1)));
        if (s->listShown != listShown_) {
            listShown_ = s->listShown;
            if ((info_.style & CBS_SIMPLE) == 0) {
                if (s->listShown && !c->view()->isVisible()) c->showPopup();
                if (!s->listShown && c->view()->isVisible()) c->hidePopup();
            }
        }
        c->applying = false;
    }

  private:
    QStringList shown_;
    bool listShown_ = false;
    TypedText typing_;
};

// A spin button: its arrows step the control's value, its field takes what
// the user types; a servant has no arrows of its own.
class SpinWidget final : public Pm<QAbstractSpinBox> {
  public:
    SpinWidget(HWND hwnd, QWidget* parent) : Pm<QAbstractSpinBox>(hwnd, parent) {
        connect(lineEdit(), &QLineEdit::textEdited, this,
                [this](const QString& text) { typing_.Typed(os2::pm::input::Type(hwnd_, ToPm(text))); });
    }
    void stepBy(int steps) override {
        for (int i = 0; i < std::abs(steps); ++i)
            steps > 0 ? os2::pm::input::SpinUp(hwnd_) : os2::pm::input::SpinDown(hwnd_);
    }
    void Show(const QString& text) {
        if (typing_.Settled() && lineEdit()->text() != text) lineEdit()->setText(text);
    }
    void SetAlign(Qt::Alignment a) { lineEdit()->setAlignment(a); }

  protected:
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
    void fixup(QString&) const override {}
    QValidator::State validate(QString&, int&) const override { return QValidator::Acceptable; }

  private:
    TypedText typing_;
};

class SpinButtonMirror final : public Mirror {
  public:
    using Mirror::Mirror;

  protected:
    QWidget* Make(QWidget* parent) override { return new SpinWidget(info_.hwnd, parent); }
    // A spin button is one line high, at the bottom of its window (PM's
    // origin); a window made taller shows no more of it.
    void ApplyGeometry(const WindowInfo& now) override {
        Mirror* p = host_.MirrorOf(now.parent);
        if (!p) return;
        QRect r = p->ChildRect(now);
        int line = std::min(widget_->sizeHint().height(), widget_->fontMetrics().height() + 8);
        if (r.height() > line) r.setTop(r.bottom() - line + 1);
        auto* w = static_cast<SpinWidget*>(widget_.data());
        w->setFrame(r.height() >= w->sizeHint().height());
        widget_->setGeometry(r);
    }
    void ApplyState(const WindowInfo& now, bool) override {
        const auto* s = std::get_if<SpinButtonSnapshot>(&now.control);
        if (!s) return;
        auto* w = static_cast<SpinWidget*>(widget_.data());
        w->setButtonSymbols(s->master ? QAbstractSpinBox::UpDownArrows : QAbstractSpinBox::NoButtons);
        w->setReadOnly(s->readOnly);
        w->SetAlign((s->justify & SPBS_JUSTCENTER) == SPBS_JUSTCENTER ? Qt::AlignHCenter
                    : (s->justify & SPBS_JUSTRIGHT)                   ? Qt::AlignRight
                                                                      : Qt::AlignLeft);
        w->Show(FromPm(s->shown));
    }
};

class MleWidget final : public Pm<QPlainTextEdit> {
  public:
    MleWidget(HWND hwnd, QWidget* parent, bool editWindow)
        : Pm<QPlainTextEdit>(hwnd, parent), editWindow_(editWindow) {
        setTabChangesFocus(true);
        if (editWindow_) {
            // A container's edit window holds a name in the record's own
            // place, often one line high: no scroll bars, no margins the
            // line would not fit in.
            setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            document()->setDocumentMargin(1);
        }
        connect(this, &QPlainTextEdit::textChanged, this, [this] {
            if (applying) return;
            typed = true;
            typing.Typed(os2::pm::input::Type(hwnd_, ToPm(toPlainText())));
        });
    }
    bool applying = false;
    bool typed = false;
    TypedText typing;

    ~MleWidget() override {
        // The edit over, the keyboard goes back to the container.
        if (editWindow_ && hasFocus() && parentWidget()) parentWidget()->setFocus(Qt::OtherFocusReason);
    }
    bool EditWindow() const { return editWindow_; }

  protected:
    // A container's edit window ends the edit on Enter and drops it on
    // Escape: both are keys of the window, not text.
    void keyPressEvent(QKeyEvent* e) override {
        bool ends = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape;
        if (editWindow_ && ends && ReportKey(hwnd_, e)) {
            e->accept();
            return;
        }
        Pm<QPlainTextEdit>::keyPressEvent(e);
    }

  private:
    bool editWindow_;
};

class MleMirror final : public Mirror {
  public:
    using Mirror::Mirror;

  protected:
    QWidget* Make(QWidget* parent) override {
        const WindowInfo* p = host_.Listed(info_.parent);
        bool editWindow =
            info_.id == CID_MLE && p && std::holds_alternative<os2::pm::ContainerSnapshot>(p->control);
        return new MleWidget(info_.hwnd, parent, editWindow);
    }
    void ApplyState(const WindowInfo& now, bool first) override {
        const auto* s = std::get_if<MleSnapshot>(&now.control);
        if (!s) return;
        auto* w = static_cast<MleWidget*>(widget_.data());
        w->applying = true;
        w->setReadOnly(s->readOnly);
        w->setLineWrapMode(s->wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        QString text = FromPm(now.text);
        bool programText = w->typing.Settled() && w->toPlainText() != text;
        if (programText) w->setPlainText(text);
        // The selection the program set; what the user typed keeps the
        // cursor where the user has it.
        if (programText || (!w->typed && (s->anchor != anchor_ || s->cursor != cursor_))) {
            QTextCursor c = w->textCursor();
            int end = int(text.size());
            c.setPosition(std::clamp(int(s->anchor), 0, end));
            c.setPosition(std::clamp(int(s->cursor), 0, end), QTextCursor::KeepAnchor);
            w->setTextCursor(c);
        }
        anchor_ = s->anchor;
        cursor_ = s->cursor;
        w->typed = false;
        w->applying = false;
        // What the user types goes into an edit in place as it opens.
        if (first && w->EditWindow()) w->setFocus(Qt::OtherFocusReason);
    }

  private:
    LONG anchor_ = 0, cursor_ = 0;
};

}  // namespace

MirrorFamily ListMirrors() {
    static constexpr ByState states[] = {
        {StateKind<ListBoxSnapshot>, New<ListBoxMirror>},
        {StateKind<ComboBoxSnapshot>, New<ComboBoxMirror>},
        {StateKind<SpinButtonSnapshot>, New<SpinButtonMirror>},
        {StateKind<MleSnapshot>, New<MleMirror>},
    };
    return {.states = states};
}

}  // namespace os2::display
