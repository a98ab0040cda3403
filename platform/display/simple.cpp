// The simple standard controls: statics (texts, group boxes, pictures,
// rectangles), buttons and entry fields. Each widget shows the control's
// state copy; what the user does goes to the control through the input
// interface, and the widget shows what the control made of it when its
// state comes back (a check box the program does not check stays clear).
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <functional>

#include "display/look.h"
#include "display/mirror.h"
#include "display/mirrors.h"
#include "os2/pmstdctl.h"
#include "pm/pmcontrols.h"
#include "pm/pminput.h"

namespace os2::display {
namespace {

using os2::pm::ButtonSnapshot;
using os2::pm::EntryFieldSnapshot;
using os2::pm::StaticSnapshot;
using os2::pm::WindowInfo;

// A static's text as it reads, without the "~" of a mnemonic.
QString StaticText(const std::string& text) {
    // Each tilde is dropped, so "~Name" shows as "Name"; there is no way to show a literal one.
    std::string t;
    for (char c : text)
        if (c != '~') t += c;
    return FromPm(t);
}

bool HasMnemonic(const QString& text) {
    return !QKeySequence::mnemonic(text).isEmpty();
}

// A static with a mnemonic (a field's label, a group box's title): as PM
// has it, the mnemonic gives the focus to the next control in the
// dialog's order, the one the static labels.
template <class W>
class MnemonicStatic final : public Pm<W> {
  public:
    MnemonicStatic(HWND hwnd, QWidget* parent, std::function<QWidget*()> labelled)
        : Pm<W>(hwnd, parent), labelled_(std::move(labelled)) {}

  protected:
    bool event(QEvent* e) override {
        if (e->type() != QEvent::Shortcut) return Pm<W>::event(e);
        if (QWidget* next = labelled_()) {
            next->setFocus(Qt::ShortcutFocusReason);
            // The focus moved by the keyboard shows its cue.
            next->window()->setAttribute(Qt::WA_KeyboardFocusChange);
        }
        return true;
    }

  private:
    std::function<QWidget*()> labelled_;
};

Qt::Alignment AlignmentOf(ULONG style) {
    // Centre wins over right when both bits are set, and a style with none of these bits gives
    // left and top.
    Qt::Alignment a = (style & DT_CENTER)  ? Qt::AlignHCenter
                      : (style & DT_RIGHT) ? Qt::AlignRight
                                           : Qt::AlignLeft;
    a |= (style & DT_VCENTER) ? Qt::AlignVCenter : (style & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
    return a;
}

// The filled and framed rectangles of statics.
class RectWidget final : public Pm<QWidget> {
  public:
    RectWidget(HWND hwnd, QWidget* parent, ULONG kind) : Pm<QWidget>(hwnd, parent), kind_(kind) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QColor fg = palette().color(QPalette::WindowText), bg = palette().color(QPalette::Window);
        QColor half = palette().color(QPalette::Mid);
        QColor c = (kind_ == SS_FGNDRECT || kind_ == SS_FGNDFRAME)           ? fg
                   : (kind_ == SS_HALFTONERECT || kind_ == SS_HALFTONEFRAME) ? half
                                                                             : bg;
        if (kind_ == SS_FGNDRECT || kind_ == SS_HALFTONERECT || kind_ == SS_BKGNDRECT) {
            p.fillRect(rect(), c);
        } else {
            p.setPen(c);
            // A one-pixel outline reaches one pixel past the rectangle's width and height, so a
            // 100 by 50 widget draws 99 by 49 to keep its right and bottom edges inside.
            p.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }

  private:
    ULONG kind_;
};

class StaticMirror final : public Mirror {
  public:
    using Mirror::Mirror;

  protected:
    QWidget* Make(QWidget* parent) override {
        kind_ = info_.style & 0x000F;
        auto labelled = [this] { return host_.NextFocusAfter(info_.hwnd); };
        QWidget* w;
        if (kind_ == SS_GROUPBOX)
            w = new MnemonicStatic<QGroupBox>(info_.hwnd, parent, labelled);
        else if (kind_ >= SS_FGNDRECT && kind_ <= SS_BKGNDFRAME)
            w = new RectWidget(info_.hwnd, parent, kind_);
        else
            w = new MnemonicStatic<QLabel>(info_.hwnd, parent, labelled);
        // A click on a static goes through to what lies below, as PM has it.
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
        return w;
    }

    void ApplyState(const WindowInfo& now, bool) override {
        const auto* s = std::get_if<StaticSnapshot>(&now.control);
        if (!s) return;
        if (auto* g = qobject_cast<QGroupBox*>(widget_.data())) {
            // A group box's title always reads "&" as Qt's mnemonic mark.
            QString title = (now.style & DT_MNEMONIC)
                                ? WithMnemonic(now.text)
                                : StaticText(now.text).replace('&', QStringLiteral("&&"));
            if (g->title() != title) g->setTitle(title);
            return;
        }
        auto* l = qobject_cast<QLabel*>(widget_.data());
        if (!l) {
            widget_->update();
            return;
        }
        switch (kind_) {
            case SS_BITMAP:
            case SS_ICON: {
                if (s->handle == handle_) return;
                handle_ = s->handle;
                QImage img = kind_ == SS_BITMAP ? BitmapImage(s->handle) : PointerImage(s->handle);
                l->setAlignment(Qt::AlignCenter);
                l->setPixmap(QPixmap::fromImage(img));
                return;
            }
            case SS_SYSICON: {
                QStyle::StandardPixmap sp = now.text == "#question"  ? QStyle::SP_MessageBoxQuestion
                                            : now.text == "#warning" ? QStyle::SP_MessageBoxWarning
                                            : now.text == "#error"   ? QStyle::SP_MessageBoxCritical
                                                                     : QStyle::SP_MessageBoxInformation;
                l->setPixmap(l->style()->standardIcon(sp).pixmap(std::min(now.cx, now.cy)));
                l->setAlignment(Qt::AlignCenter);
                return;
            }
            default: {
                l->setTextFormat(Qt::PlainText);
                // A label reads "&" as Qt's mnemonic mark only with a
                // buddy, which shows the mnemonic and takes its key: the
                // static itself, which passes the focus on.
                QString marked = WithMnemonic(now.text);
                bool mnemonic = (now.style & DT_MNEMONIC) && HasMnemonic(marked);
                QString text = mnemonic ? marked : StaticText(now.text);
                if (mnemonic != (l->buddy() != nullptr)) l->setBuddy(mnemonic ? l : nullptr);
                if (l->text() != text) l->setText(text);
                l->setAlignment(AlignmentOf(now.style));
                l->setWordWrap((now.style & DT_WORDBREAK) != 0);
                WholeLine(l, now);
                return;
            }
        }
    }

  private:
    // A line of text shows whole, descenders included, also in a static
    // lower than the desktop's font needs (in the font it has by now): it
    // grows from the edge its text is aligned to.
    static void WholeLine(QLabel* l, const WindowInfo& now) {
        QRect r = l->geometry();
        int line = l->fontMetrics().height();
        if (r.height() >= line) return;
        int more = line - r.height();
        if (now.style & DT_VCENTER)
            r.adjust(0, -more / 2, 0, more - more / 2);
        else if (now.style & DT_BOTTOM)
            r.setTop(r.top() - more);
        else
            r.setBottom(r.bottom() + more);
        l->setGeometry(r);
    }

    ULONG kind_ = 0;
    ULONG handle_ = 0;
};

// Check boxes and radio buttons change only as their control says.
template <class B>
class StateButton final : public Pm<B> {
  public:
    using Pm<B>::Pm;

  protected:
    // Qt calls this on a click, before it emits clicked, to toggle the button. Doing nothing
    // leaves the mark as it was while the click still goes out; setChecked and setCheckState do
    // not come through here, so ApplyState can still change it.
    void nextCheckState() override {}
};

class ButtonMirror final : public Mirror {
  public:
    using Mirror::Mirror;

  protected:
    bool KeepsButtonColours() const override {
        ULONG kind = info_.style & BS_PRIMARYSTYLES;
        return kind == BS_PUSHBUTTON || kind == BS_USERBUTTON;
    }
    QWidget* Make(QWidget* parent) override {
        ULONG kind = info_.style & BS_PRIMARYSTYLES;
        QAbstractButton* b;
        if (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE) {
            auto* c = new StateButton<QCheckBox>(info_.hwnd, parent);
            c->setTristate(kind == BS_3STATE || kind == BS_AUTO3STATE);
            b = c;
        } else if (kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON) {
            auto* r = new StateButton<QRadioButton>(info_.hwnd, parent);
            r->setAutoExclusive(false);
            b = r;
        } else {
            b = new Pm<QPushButton>(info_.hwnd, parent);
        }
        HWND h = info_.hwnd;
        QObject::connect(b, &QAbstractButton::clicked, b, [h] { os2::pm::input::Click(h); });
        return b;
    }

    void ApplyState(const WindowInfo& now, bool) override {
        const auto* s = std::get_if<ButtonSnapshot>(&now.control);
        auto* b = qobject_cast<QAbstractButton*>(widget_.data());
        if (!s || !b) return;
        QString text = WithMnemonic(now.text);
        if (b->text() != text) b->setText(text);
        if (auto* c = qobject_cast<QCheckBox*>(b)) {
            // 2 is the third state, any other non-zero value is checked and 0 is clear.
            Qt::CheckState st = s->checked == 2 ? Qt::PartiallyChecked
                                : s->checked    ? Qt::Checked
                                                : Qt::Unchecked;
            if (c->checkState() != st) c->setCheckState(st);
        } else if (auto* r = qobject_cast<QRadioButton*>(b)) {
            if (r->isChecked() != (s->checked != 0)) r->setChecked(s->checked != 0);
        } else if (auto* p = qobject_cast<QPushButton*>(b)) {
            if (p->isDefault() != s->isDefault) p->setDefault(s->isDefault);
            // Compared with the last hilite from the control, not with isDown(): while the user
            // holds the button Qt has it down on its own, and an unrelated state arriving then
            // must not release it.
            if (s->hilite != hilite_) {
                hilite_ = s->hilite;
                p->setDown(s->hilite);
            }
        }
    }

  private:
    bool hilite_ = false;
};

class EntryFieldMirror final : public Mirror {
  public:
    using Mirror::Mirror;

  protected:
    QWidget* Make(QWidget* parent) override {
        auto* e = new Pm<QLineEdit>(info_.hwnd, parent);
        HWND h = info_.hwnd;
        QObject::connect(e, &QLineEdit::textEdited, e, [this, h, e](const QString& text) {
            typed_ = true;
            os2::pm::input::Event typing = os2::pm::input::Type(h, ToPm(text));
            if (!typing) {
                // Not taken (the field went, or cannot be reached): it keeps
                // what it holds.
                QSignalBlocker block(e);
                e->setText(FromPm(info_.text));
            }
            typing_.Typed(std::move(typing));
        });
        return e;
    }

    void ApplyState(const WindowInfo& now, bool first) override {
        const auto* s = std::get_if<EntryFieldSnapshot>(&now.control);
        auto* e = qobject_cast<QLineEdit*>(widget_.data());
        if (!s || !e) return;
        QSignalBlocker block(e);
        e->setMaxLength(int(std::min<ULONG>(s->limit, 32767)));
        e->setReadOnly(s->readOnly);
        e->setAlignment((s->align & ES_CENTER)  ? Qt::AlignHCenter
                        : (s->align & ES_RIGHT) ? Qt::AlignRight
                                                : Qt::AlignLeft);
        e->setEchoMode((now.style & ES_UNREADABLE) ? QLineEdit::Password : QLineEdit::Normal);
        // A field with a margin has its frame drawn in the margin (its
        // window takes the margin in); one lower than the desktop's frame
        // leaves room for shows none, so that its text shows.
        e->setFrame((now.style & ES_MARGIN) || now.cy >= e->minimumSizeHint().height());
        QString text = FromPm(now.text);
        bool programText = typing_.Settled() && e->text() != text;
        if (programText) e->setText(text);
        // The selection the program set; what the user typed keeps the
        // cursor where the user has it.
        bool selChanged = first || s->selFirst != selFirst_ || s->selLast != selLast_;
        selFirst_ = s->selFirst;
        selLast_ = s->selLast;
        if (programText || (selChanged && !typed_)) {
            if (s->selFirst == s->selLast)
                e->setCursorPosition(s->selLast);
            else
                e->setSelection(s->selFirst, s->selLast - s->selFirst);
        }
        typed_ = false;
    }

  private:
    bool typed_ = false;
    TypedText typing_;
    USHORT selFirst_ = 0, selLast_ = 0;
};

}  // namespace

MirrorFamily SimpleMirrors() {
    static constexpr ByState states[] = {
        {StateKind<StaticSnapshot>, New<StaticMirror>},
        {StateKind<ButtonSnapshot>, New<ButtonMirror>},
        {StateKind<EntryFieldSnapshot>, New<EntryFieldMirror>},
    };
    return {.states = states};
}

}  // namespace os2::display
