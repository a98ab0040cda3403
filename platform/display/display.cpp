// The display thread's side of the observer: changes come in from the
// platform's delivery thread, are kept under a mutex of our own, and wake
// the display thread through an eventfd; the display thread then reads the
// window list once and brings every mirror in step with it.
#include "display/display.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QSocketNotifier>
#include <QWindow>
#include <algorithm>
#include <set>

#include "display/mirror.h"
#include "display/mirrors.h"
#include "pm/pminput.h"

namespace os2::display {

void LinkSanitizerSettings();  // sanitizers.cpp

namespace {

// Keeps the window manager's pointer where the user's is, for the program's
// WinQueryPointerPos (pop-up menus open there).
class PointerFollower final : public QObject {
  public:
    // A child of the display: it goes with it, and Qt stops asking it.
    explicit PointerFollower(Display& d) : QObject(&d), display_(d) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::KeyPress) display_.UserActed();
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease) {
            auto* m = static_cast<QMouseEvent*>(e);
            QPoint g = m->globalPosition().toPoint();
            os2::pm::input::SetPointerPos(g.x(), display_.DesktopCy() - 1 - g.y());
        }
        return QObject::eventFilter(o, e);
    }

  private:
    Display& display_;
};

// Whether a window's own fields differ (what the observer may have told
// in another batch, or not at all: a parent's size moves its children).
bool Differs(const os2::pm::WindowInfo& a, const os2::pm::WindowInfo& b) {
    return a.text != b.text || a.style != b.style || a.x != b.x || a.y != b.y || a.cx != b.cx ||
           a.cy != b.cy || a.visible != b.visible || a.reachable != b.reachable || a.state != b.state ||
           a.icon != b.icon || a.owner != b.owner || a.tracked != b.tracked ||
           a.control.index() != b.control.index();
}

}  // namespace

Display::Display() {
    LinkSanitizerSettings();
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    notifier_ = new QSocketNotifier(wakeFd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Woken(); });
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        QRect g = s->geometry();
        desktopCy_ = g.height();
        os2::pm::SetDesktopSize(g.width(), g.height());
    }
    qApp->installEventFilter(new PointerFollower(*this));
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow*) { KeepActivation(); });
    os2::pm::SetWindowObserver(this);
    Sync();
}

Display::~Display() {
    os2::pm::SetWindowObserver(nullptr);
    // Children before their parents: a parent's widget takes its children's
    // with it.
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) mirrors_.erase(*it);
    mirrors_.clear();
    delete notifier_;
    notifier_ = nullptr;
    std::lock_guard lk(mu_);
    if (wakeFd_ >= 0) close(wakeFd_);
    wakeFd_ = -1;
}

void Display::OnWindowChanges(std::span<const os2::pm::WindowChange> changes) {
    std::lock_guard lk(mu_);
    for (const auto& c : changes) pending_.push_back(c.hwnd);
    if (woken_ || wakeFd_ < 0) return;
    woken_ = true;
    // The counter only wakes (it never blocks: the fd does not wait).
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
}

void Display::Quit() {
    // Under the lock: the display may go as soon as it sees quit_, and its
    // eventfd with it.
    std::lock_guard lk(mu_);
    quit_ = true;
    woken_ = true;
    uint64_t one = 1;
    if (wakeFd_ >= 0) [[maybe_unused]]
        ssize_t n = write(wakeFd_, &one, sizeof one);
}

void Display::Woken() {
    uint64_t count;
    [[maybe_unused]] ssize_t n = read(wakeFd_, &count, sizeof count);
    Sync();
    bool quit;
    {
        std::lock_guard lk(mu_);
        quit = quit_;
    }
    // exit, not quit: quit would first ask every window to close, and a
    // frame only closes when its program says so.
    if (quit) QCoreApplication::exit(0);
}

void Display::Sync() {
    std::vector<HWND> dirty;
    bool all;
    {
        std::lock_guard lk(mu_);
        dirty.swap(pending_);
        all = everything_;
        everything_ = false;
        woken_ = false;
    }
    Reconcile(dirty, all);
}

void Display::MarkDirty(HWND hwnd) {
    extraDirty_.push_back(hwnd);
}

QWidget* Display::WidgetOf(HWND hwnd) const {
    Mirror* m = MirrorOf(hwnd);
    return m ? m->widget() : nullptr;
}

HWND Display::WindowOf(const QWidget* widget) const {
    for (const auto& [h, m] : mirrors_)
        if (m->widget() == widget) return h;
    return 0;
}

const os2::pm::WindowInfo* Display::InfoOf(HWND hwnd) const {
    Mirror* m = MirrorOf(hwnd);
    return m ? &m->info() : nullptr;
}

const os2::pm::WindowInfo* Display::Listed(HWND hwnd) const {
    auto it = listed_.find(hwnd);
    return it == listed_.end() ? nullptr : &now_[it->second];
}

const os2::pm::WindowInfo* Display::ChildById(HWND parent, ULONG id) const {
    for (const auto& i : now_)
        if (i.parent == parent && i.id == id) return &i;
    return nullptr;
}

Mirror* Display::MirrorOf(HWND hwnd) const {
    auto it = mirrors_.find(hwnd);
    return it == mirrors_.end() ? nullptr : it->second.get();
}

void Display::Reconcile(const std::vector<HWND>& dirtyList, bool all) {
    // The window the user works in, should it close now.
    QPointer<QWidget> wasActive = QApplication::activeWindow();
    bool hadActive = wasActive != nullptr;
    TypedText::BeforeReading();
    now_ = os2::pm::SnapshotWindows();
    listed_.clear();
    for (size_t i = 0; i < now_.size(); ++i) listed_[now_[i].hwnd] = i;
    const std::vector<os2::pm::WindowInfo>& now = now_;
    std::set<HWND> dirty(dirtyList.begin(), dirtyList.end());
    std::map<HWND, const os2::pm::WindowInfo*> byHandle;
    for (const auto& i : now) {
        byHandle[i.hwnd] = &i;
        // A window's look may depend on which children it has (a frame
        // with a title bar is one of the desktop's windows).
        if (!mirrors_.count(i.hwnd)) dirty.insert(i.parent);
    }

    // Windows gone, or now of another parent or class: their mirrors go,
    // children first.
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
        auto m = mirrors_.find(*it);
        if (m == mirrors_.end()) continue;
        auto found = byHandle.find(*it);
        const os2::pm::WindowInfo& old = m->second->info();
        if (found == byHandle.end() || found->second->parent != old.parent || found->second->cls != old.cls ||
            found->second->control.index() != old.control.index()) {
            mirrors_.erase(m);
            tabOrderDirty_ = true;
        }
    }

    std::set<HWND> resized;  // windows whose children must be placed again
    std::set<HWND> restack;
    std::vector<HWND> order;
    order.reserve(now.size());
    for (const auto& info : now) {
        order.push_back(info.hwnd);
        auto it = mirrors_.find(info.hwnd);
        if (it != mirrors_.end() && it->second->Lost()) {
            mirrors_.erase(it);
            it = mirrors_.end();
        }
        if (it == mirrors_.end()) {
            auto m = MakeMirror(*this, info);
            Mirror* raw = m.get();
            mirrors_[info.hwnd] = std::move(m);
            raw->Create();
            raw->Apply(info);
            restack.insert(info.parent);
            tabOrderDirty_ = true;
            continue;
        }
        Mirror& m = *it->second;
        if (all || dirty.count(info.hwnd) || Differs(m.info(), info) || resized.count(info.parent)) {
            if (m.Apply(info)) resized.insert(info.hwnd);
            if (dirty.count(info.hwnd)) restack.insert(info.parent);
        }
    }
    order_ = std::move(order);

    // Windows drawn from others' state (a menu bar from its submenus).
    for (int round = 0; round < 4 && !extraDirty_.empty(); ++round) {
        std::vector<HWND> extra;
        extra.swap(extraDirty_);
        std::sort(extra.begin(), extra.end());
        extra.erase(std::unique(extra.begin(), extra.end()), extra.end());
        for (HWND h : extra) {
            auto f = byHandle.find(h);
            Mirror* m = MirrorOf(h);
            if (f != byHandle.end() && m) m->Apply(*f->second);
        }
    }
    extraDirty_.clear();

    for (HWND p : restack) Restack(p);
    // Windows made or gone change the keyboard's order; a restack may.
    if (tabOrderDirty_ || !restack.empty()) ArrangeTabOrder();

    // The desktop's activation follows PM's active window when the program
    // changes it (a dialog that runs, the main window shown), whatever
    // order the widgets were shown in. When the window the user worked in
    // goes (a modal dialog ends), the activation goes where PM gives it
    // back, the focus with it; that may take a while: PM gives them back
    // once the dialog has ended, and the desktop may activate a window of
    // its own choice meanwhile.
    if (hadActive && (!wasActive || !wasActive->isVisible())) handBack_ = true;
    if (handBack_ && QApplication::activeWindow() && QApplication::activeWindow()->isVisible())
        handBack_ = false;
    HWND active = WinQueryActiveWindow(HWND_DESKTOP);
    if (active != active_) {
        active_ = active;
        activate_ = true;
    }
    HWND focus = WinQueryFocus(HWND_DESKTOP);
    QWidget* w = WidgetOf(focus);
    if (w && !w->isVisible()) w = nullptr;
    if (activate_ || handBack_) {
        QWidget* a = WidgetOf(active);
        QWidget* window = a && a->isVisible() ? a->window() : w ? w->window() : nullptr;
        if (window && window->isEnabled()) {
            // The focus handed back shows its cue, as the keyboard's does.
            if (handBack_) window->setAttribute(Qt::WA_KeyboardFocusChange);
            activate_ = handBack_ = false;
            given_ = window;
            kept_ = false;
            // Asked even of the active window: a request still on its way
            // for another (a dialog shown and gone since) must not be the last.
            window->activateWindow();
            if (w && w->focusPolicy() != Qt::NoFocus) w->setFocus(Qt::OtherFocusReason);
        }
    }
    // The keyboard goes where the program put the focus (a dialog's first
    // field, the container after a rescan); what the user focuses in Qt
    // stays until the program moves the focus again.
    if (focus != focus_) {
        focus_ = focus;
        if (w && w->focusPolicy() != Qt::NoFocus) w->setFocus(Qt::OtherFocusReason);
    }
}

void Display::Restack(HWND parent) {
    if (parent == HWND_DESKTOP || parent == HWND_OBJECT) return;
    // The window list holds the children in z-order, the top one first:
    // raising them bottom first leaves the top one on top.
    std::vector<QWidget*> kids;
    for (HWND h : order_) {
        Mirror* m = MirrorOf(h);
        if (m && m->info().parent == parent && m->widget() && !m->TopLevel()) kids.push_back(m->widget());
    }
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) (*it)->raise();
}

void Display::UserActed() {
    given_.clear();
}

// Qt may still activate another window of ours after the display gave PM's
// active window the activation (a request for a window that has gone since
// comes late): until the user acts, the window given it takes it back, once.
// Another program's activation is the desktop's.
void Display::KeepActivation() {
    QWidget* now = QApplication::activeWindow();
    if (!given_ || kept_ || !now || now == given_ || !given_->isVisible() || !given_->isEnabled()) return;
    kept_ = true;
    given_->activateWindow();
}

QWidget* Display::NextFocusAfter(HWND hwnd) const {
    Mirror* self = MirrorOf(hwnd);
    if (!self) return nullptr;
    auto at = std::find(order_.begin(), order_.end(), hwnd);
    if (at == order_.end()) return nullptr;
    for (auto it = at + 1; it != order_.end(); ++it) {
        Mirror* m = MirrorOf(*it);
        if (!m || m->info().parent != self->info().parent) continue;
        if (std::holds_alternative<os2::pm::StaticSnapshot>(m->info().control)) continue;
        for (QWidget* w : m->FocusStops())
            if (w->isVisible() && w->isEnabled()) return w;
    }
    return nullptr;
}

// The keyboard's Tab goes through each window of the desktop in PM's order:
// a window's stops, then its children's in z-order (a dialog's controls
// as its template has them, a notebook's tabs before its pages), whenever
// the widgets were made.
void Display::ArrangeTabOrder() {
    std::map<HWND, std::vector<Mirror*>> children;
    std::vector<Mirror*> tops;
    for (HWND h : order_) {
        Mirror* m = MirrorOf(h);
        if (!m || !m->widget()) continue;
        if (m->TopLevel())
            tops.push_back(m);
        else
            children[m->info().parent].push_back(m);
    }
    std::vector<std::vector<QWidget*>> chains;
    for (Mirror* top : tops) {
        QWidget* window = top->widget();
        std::vector<QWidget*> chain;
        std::vector<Mirror*> stack{top};
        while (!stack.empty()) {
            Mirror* m = stack.back();
            stack.pop_back();
            for (QWidget* w : m->FocusStops())
                if (w->window() == window) chain.push_back(w);
            auto kids = children.find(m->hwnd());
            if (kids != children.end()) stack.insert(stack.end(), kids->second.rbegin(), kids->second.rend());
        }
        chains.push_back(std::move(chain));
    }
    // Widgets made since (Qt puts them last) need their places whatever
    // the order looks like; otherwise an unchanged order stands.
    if (!tabOrderDirty_ && chains == tabChains_) return;
    tabOrderDirty_ = false;
    for (const auto& chain : chains)
        for (size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
    tabChains_ = std::move(chains);
}

}  // namespace os2::display
