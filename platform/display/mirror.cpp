#include "display/mirror.h"

#include <QApplication>
#include <QPalette>
#include <algorithm>
#include <vector>

#include "display/look.h"
#include "os2/pmstdctl.h"
#include "pm/pminput.h"

namespace os2::display {

bool ReportKey(HWND hwnd, QKeyEvent* event) {
    USHORT vk;
    char ch;
    // With no PM form the event stays unaccepted, and Qt offers it to the parent widget.
    if (!KeyFromQt(event, &vk, &ch)) return false;
    os2::pm::input::Key(hwnd, vk, ch);
    return true;
}

namespace {

// Every text widget's typing, on the display thread.
std::vector<TypedText*>& AllTyping() {
    static std::vector<TypedText*> all;
    return all;
}

}  // namespace

TypedText::TypedText() {
    AllTyping().push_back(this);
}

TypedText::~TypedText() {
    auto& all = AllTyping();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void TypedText::BeforeReading() {
    for (TypedText* t : AllTyping()) t->settled_ = t->last_.Outcome().has_value();
}

Mirror::~Mirror() {
    // A top-level widget has no parent to take it; a child's goes with
    // its parent unless it goes first.
    delete widget_.data();
}

void Mirror::Create() {
    QWidget* parent = nullptr;
    if (info_.parent == HWND_DESKTOP) {
        topLevel_ = true;
    } else {
        Mirror* p = host_.MirrorOf(info_.parent);
        parent = p ? p->ChildParent() : nullptr;
        if (!parent) return;
    }
    widget_ = Make(parent);
    made_ = widget_ != nullptr;
    if (widget_) widget_->setProperty("os2hwnd", QVariant::fromValue(qulonglong(info_.hwnd)));
}

bool Mirror::Apply(const os2::pm::WindowInfo& now) {
    bool first = !applied_;
    bool sized = first || now.cx != info_.cx || now.cy != info_.cy;
    Insets before = ContentInsets();
    info_ = now;
    applied_ = true;
    Noticed(now);
    if (!widget_) return sized;
    ApplyGeometry(now);
    Insets after = ContentInsets();
    sized = sized || before.left != after.left || before.top != after.top || before.right != after.right ||
            before.bottom != after.bottom;
    if (std::optional<QFont> f = FontOf(now.hwnd)) widget_->setFont(*f);
    const QPalette& desktop = QApplication::palette();
    QPalette pal = widget_->parentWidget() ? widget_->parentWidget()->palette() : desktop;
    // A text colour set through presentation parameters is the text's while
    // the window takes input; a disabled window shows the desktop's
    // disabled (halftone) text whatever its colour.
    auto text = [&](QPalette::ColorRole role, const QColor& c) {
        pal.setColor(QPalette::Active, role, c);
        pal.setColor(QPalette::Inactive, role, c);
        pal.setColor(QPalette::Disabled, role, desktop.color(QPalette::Disabled, role));
    };
    auto desktops = [&](QPalette::ColorRole role) {
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            pal.setColor(group, role, desktop.color(group, role));
    };
    if (std::optional<QColor> fg = ForegroundOf(now.hwnd)) {
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) text(role, *fg);
    }
    if (std::optional<QColor> bg = BackgroundOf(now.hwnd)) {
        for (auto role : {QPalette::Window, QPalette::Button}) pal.setColor(QPalette::All, role, *bg);
    }
    // What a field or list holds stands on the desktop's field colour
    // unless the window itself says otherwise (a parent's background is
    // the dialog's, not its fields').
    if (std::optional<QColor> own = BackgroundOf(now.hwnd, false))
        pal.setColor(QPalette::All, QPalette::Base, *own);
    else
        desktops(QPalette::Base);
    // A push button likewise keeps the desktop's button colours unless
    // they are set on the button itself: a dialog's text colour is not its
    // buttons'.
    if (KeepsButtonColours()) {
        if (std::optional<QColor> own = ForegroundOf(now.hwnd, false))
            text(QPalette::ButtonText, *own);
        else
            desktops(QPalette::ButtonText);
        if (std::optional<QColor> own = BackgroundOf(now.hwnd, false))
            pal.setColor(QPalette::All, QPalette::Button, *own);
        else
            desktops(QPalette::Button);
    }
    if (pal != widget_->palette()) widget_->setPalette(pal);
    widget_->setEnabled(!(now.style & WS_DISABLED));
    ApplyState(now, first);
    ApplyVisibility(now);
    return sized;
}

void Mirror::ApplyVisibility(const os2::pm::WindowInfo& now) {
    bool visible = (now.style & WS_VISIBLE) != 0;
    // isHidden() is the widget's own flag; isVisible() would also be false under a hidden parent
    // and cause needless calls.
    if (widget_->isHidden() == visible) widget_->setVisible(visible);
}

void Mirror::ApplyGeometry(const os2::pm::WindowInfo& now) {
    if (topLevel_) {
        widget_->setGeometry(QRect(now.x, host_.DesktopCy() - (now.y + now.cy), now.cx, now.cy));
        return;
    }
    if (Mirror* p = host_.MirrorOf(now.parent)) widget_->setGeometry(p->ChildRect(now));
}

std::vector<QWidget*> Mirror::FocusStops() const {
    if (widget_ && (widget_->focusPolicy() & Qt::TabFocus)) return {widget_.data()};
    return {};
}

QRect Mirror::ChildRect(const os2::pm::WindowInfo& child) const {
    Insets in = ContentInsets();
    // With cy 400 and a top inset of 20, a child at y 30 with cy 50 lands at 380 - 80 = 300.
    return QRect(child.x - in.left, (info_.cy - in.top) - (child.y + child.cy), child.cx, child.cy);
}

}  // namespace os2::display
