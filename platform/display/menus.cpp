// Menus: a frame's menu bar becomes a QMenuBar with its submenus, a pop-up
// menu a QMenu shown while the program's WinPopupMenu runs; the system
// menu and the buttons of a frame of the desktop are the desktop's. A
// choice goes to the menu through the input interface; a pop-up closed
// without one is dismissed.
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

#include "display/look.h"
#include "display/mirror.h"
#include "display/mirrors.h"
#include "os2/pmmenu.h"
#include "os2/pmstdctl.h"
#include "pm/pmcontrols.h"
#include "pm/pminput.h"

namespace os2::display {
namespace {

using os2::pm::MenuItemSnapshot;
using os2::pm::MenuSnapshot;
using os2::pm::WindowInfo;

// Keeps the actions of one menu window in a widget (a QMenuBar or a QMenu)
// in step with the menu's items, with a builder per submenu. Items that
// keep their order and kinds are updated in place, so that a menu the user
// has open stays open when the program changes an item's state.
class MenuBuilder {
  public:
    MenuBuilder(MirrorHost& host, QWidget* target, HWND top) : host_(host), target_(target), top_(top) {}

    // Follows menu window `menu`; chosen() is told of a choice.
    void Sync(HWND menu, int depth, const std::function<void()>& chosen) {
        const WindowInfo* info = host_.Listed(menu);
        const auto* s = info ? std::get_if<MenuSnapshot>(&info->control) : nullptr;
        std::vector<MenuItemSnapshot> items = s ? s->items : std::vector<MenuItemSnapshot>{};
        std::vector<ULONG> shape;
        for (const MenuItemSnapshot& i : items)
            shape.push_back(ULONG(i.id) << 16 | (i.style & (MIS_SEPARATOR | MIS_SUBMENU)) |
                            (i.submenu ? 1u : 0));
        if (shape != shape_) {
            subs_.clear();
            for (QAction* a : actions_) {
                target_->removeAction(a);
                if (QMenu* m = a->menu<QMenu*>())
                    delete m;
                else
                    delete a;
            }
            actions_.clear();
            for (const MenuItemSnapshot& i : items) {
                if (i.style & MIS_SEPARATOR) {
                    auto* a = new QAction(target_);
                    a->setSeparator(true);
                    actions_.push_back(a);
                    subs_.push_back(nullptr);
                } else if (i.submenu && depth < 8) {
                    auto* m = new QMenu(target_);
                    actions_.push_back(m->menuAction());
                    subs_.push_back(std::make_unique<MenuBuilder>(host_, m, top_));
                } else {
                    auto* a = new QAction(target_);
                    HWND top = top_;
                    USHORT id = i.id;
                    QObject::connect(a, &QAction::triggered, a, [a, top, id, chosen] {
                        // The menu says whether the item is checked, not Qt.
                        a->setChecked(a->property("os2checked").toBool());
                        chosen();
                        os2::pm::input::ChooseMenuItem(top, id);
                    });
                    actions_.push_back(a);
                    subs_.push_back(nullptr);
                }
                target_->addAction(actions_.back());
            }
            shape_ = shape;
        }
        for (size_t k = 0; k < items.size() && k < actions_.size(); ++k) {
            const MenuItemSnapshot& i = items[k];
            QAction* a = actions_[k];
            if (a->isSeparator()) continue;
            QString text = WithMnemonic(i.text);
            if (a->text() != text) a->setText(text);
            a->setEnabled(!(i.attribute & MIA_DISABLED) && !(i.style & MIS_STATIC));
            bool checked = (i.attribute & MIA_CHECKED) != 0;
            a->setProperty("os2checked", checked);
            if (!a->menu<QMenu*>()) {
                a->setCheckable(checked);
                a->setChecked(checked);
            }
            if (subs_[k]) {
                static_cast<QMenu*>(subs_[k]->target_)->setTitle(text);
                subs_[k]->Sync(i.submenu, depth + 1, chosen);
            }
        }
    }

  private:
    MirrorHost& host_;
    QWidget* target_;
    HWND top_;
    std::vector<ULONG> shape_;
    std::vector<QAction*> actions_;
    std::vector<std::unique_ptr<MenuBuilder>> subs_;
};

// The menu bar of a frame.
class MenuBarMirror final : public Mirror {
  public:
    using Mirror::Mirror;
    QWidget* ChildParent() const override { return nullptr; }

  protected:
    QWidget* Make(QWidget* parent) override {
        auto* bar = new Pm<QMenuBar>(info_.hwnd, parent);
        builder_ = std::make_unique<MenuBuilder>(host_, bar, info_.hwnd);
        return bar;
    }
    void ApplyState(const WindowInfo& now, bool) override {
        builder_->Sync(now.hwnd, 1, [] {});
    }

  private:
    std::unique_ptr<MenuBuilder> builder_;
};

// A menu that runs as a pop-up while WinPopupMenu runs.
class PopupMirror final : public Mirror {
  public:
    using Mirror::Mirror;
    QWidget* ChildParent() const override { return nullptr; }

  protected:
    QWidget* Make(QWidget* parent) override {
        auto* menu = new QMenu(parent);
        builder_ = std::make_unique<MenuBuilder>(host_, menu, info_.hwnd);
        HWND h = info_.hwnd;
        QObject::connect(menu, &QMenu::aboutToHide, menu, [this, h] {
            // A choice is made after the menu hides: only a menu closed
            // without one is dismissed.
            QTimer::singleShot(0, widget_.data(), [this, h] {
                if (!chosen_ && open_) os2::pm::input::DismissMenu(h);
                open_ = false;
            });
        });
        return menu;
    }
    void ApplyGeometry(const WindowInfo&) override {}
    void ApplyState(const WindowInfo& now, bool) override {
        builder_->Sync(now.hwnd, 1, [this] { chosen_ = true; });
    }
    void ApplyVisibility(const WindowInfo& now) override {
        const auto* s = std::get_if<MenuSnapshot>(&now.control);
        bool running = s && s->popupActive && (now.style & WS_VISIBLE);
        auto* menu = static_cast<QMenu*>(widget_.data());
        if (running && !open_) {
            open_ = true;
            chosen_ = false;
            menu->popup(QPoint(now.x, host_.DesktopCy() - 1 - now.y));
        } else if (!running && open_) {
            open_ = false;
            menu->hide();
        }
    }

  private:
    std::unique_ptr<MenuBuilder> builder_;
    bool open_ = false;
    bool chosen_ = false;
};

// A submenu shows inside the menu that holds it: a change to it is a
// change of that menu.
class SubmenuMirror final : public Mirror {
  public:
    using Mirror::Mirror;
    QWidget* ChildParent() const override { return nullptr; }

  protected:
    QWidget* Make(QWidget*) override { return nullptr; }
    void Noticed(const WindowInfo& now) override {
        HWND top = now.parent;
        for (const WindowInfo* p = host_.Listed(top); p && p->cls == WC_MENU; p = host_.Listed(p->parent))
            top = p->hwnd;
        host_.MarkDirty(top);
    }
};

// A menu's mirror by where it stands: a submenu, a frame's menu bar (the
// frame's other menus, the system menu and the buttons, are the desktop's),
// or a pop-up menu.
std::unique_ptr<Mirror> MakeMenuMirror(MirrorHost& host, const WindowInfo& info) {
    const WindowInfo* parent = host.Listed(info.parent);
    if (parent && parent->cls == WC_MENU) return std::make_unique<SubmenuMirror>(host, info);
    if (parent && parent->cls == WC_FRAME) {
        if (info.id == FID_MENU) return std::make_unique<MenuBarMirror>(host, info);
        return MakeHiddenMirror(host, info);  // the system menu and the buttons
    }
    return std::make_unique<PopupMirror>(host, info);
}

}  // namespace

MirrorFamily MenuMirrors() {
    static constexpr ByClass classes[] = {{WC_MENU, MakeMenuMirror}};
    return {.classes = classes};
}

}  // namespace os2::display
