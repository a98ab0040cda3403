// Notebooks and the file dialog's list. A notebook is drawn where the
// control lays it out: its tabs (major pages, and minor ones that have a
// tab), the status line of the page turned to and the page arrows, at the
// rectangles of its state copy; its page windows are its children and
// show where it puts them.
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolButton>

#include "display/look.h"
#include "display/mirror.h"
#include "display/mirrors.h"
#include "pm/pmcontrols.h"
#include "pm/pminput.h"

namespace os2::display {
namespace {

using os2::pm::FileDialogSnapshot;
using os2::pm::NotebookSnapshot;
using os2::pm::WindowInfo;

// PM rectangles count y upwards, so a top at or below the bottom has no area, just as a right edge
// at or left of the left one. A page without a tab and a missing button or status line come
// through here and are not shown.
bool Empty(const RECTL& r) {
    return r.xRight <= r.xLeft || r.yTop <= r.yBottom;
}

// A tab of the notebook. The tabs are one stop of the keyboard's Tab, the
// tab of the page turned to (or of the major page a minor one belongs
// to); Left and Right there turn the pages as the page arrows do.
class NotebookTab final : public QToolButton {
  public:
    NotebookTab(HWND book, QWidget* parent) : QToolButton(parent), book_(book) {}

  protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->modifiers() == Qt::NoModifier && e->key() == Qt::Key_Left) {
            os2::pm::input::NotebookPreviousPage(book_);
            e->accept();
        } else if (e->modifiers() == Qt::NoModifier && e->key() == Qt::Key_Right) {
            os2::pm::input::NotebookNextPage(book_);
            e->accept();
        } else {
            QToolButton::keyPressEvent(e);
        }
    }

  private:
    HWND book_;
};

class NotebookMirror final : public Mirror {
  public:
    using Mirror::Mirror;

    // For tests: the tab of a page, the arrows, the status line.
    QToolButton* TabOf(ULONG page) const {
        auto it = tabs_.find(page);
        return it == tabs_.end() ? nullptr : it->second.data();
    }
    // The notebook's one stop: the tab of the page turned to.
    std::vector<QWidget*> FocusStops() const override {
        if (QToolButton* t = TabOf(stop_)) return {t};
        return {};
    }

  protected:
    QWidget* Make(QWidget* parent) override {
        auto* w = new Pm<QFrame>(info_.hwnd, parent);
        w->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
        HWND h = info_.hwnd;
        status_ = new QLabel(w);
        status_->setObjectName(QStringLiteral("os2-notebook-status"));
        status_->setTextFormat(Qt::PlainText);
        previous_ = new QToolButton(w);
        previous_->setObjectName(QStringLiteral("os2-notebook-previous"));
        previous_->setArrowType(Qt::LeftArrow);
        next_ = new QToolButton(w);
        next_->setObjectName(QStringLiteral("os2-notebook-next"));
        next_->setArrowType(Qt::RightArrow);
        // The keyboard turns the pages at the tabs, as PM's notebook has
        // them: the arrows are the mouse's.
        previous_->setFocusPolicy(Qt::NoFocus);
        next_->setFocusPolicy(Qt::NoFocus);
        QObject::connect(previous_, &QToolButton::clicked, w,
                         [h] { os2::pm::input::NotebookPreviousPage(h); });
        QObject::connect(next_, &QToolButton::clicked, w, [h] { os2::pm::input::NotebookNextPage(h); });
        return w;
    }

    void ApplyState(const WindowInfo& now, bool) override {
        const auto* s = std::get_if<NotebookSnapshot>(&now.control);
        if (!s) return;
        QWidget* w = widget_.data();
        auto place = [&](QWidget* c, const RECTL& r) {
            if (Empty(r)) {
                c->hide();
                return;
            }
            c->setGeometry(QRect(r.xLeft, now.cy - r.yTop, r.xRight - r.xLeft, r.yTop - r.yBottom));
            c->show();
            c->raise();
        };
        // The tab that stands for the page turned to: its own, or that of
        // the last page before it that shows one.
        ULONG stop = 0;
        for (const auto& page : s->pages) {
            if (!Empty(page.tabRect)) stop = page.id;
            if (page.id == s->current) break;
        }
        bool hadFocus = false;
        for (auto& [id, tab] : tabs_) hadFocus |= tab && tab->hasFocus();
        std::map<ULONG, QPointer<QToolButton>> kept;
        bool made = false;
        for (const auto& page : s->pages) {
            if (Empty(page.tabRect)) continue;
            QPointer<QToolButton> tab = tabs_.count(page.id) ? tabs_[page.id] : nullptr;
            if (!tab) {
                made = true;
                tab = new NotebookTab(now.hwnd, w);
                tab->setCheckable(true);
                tab->setToolButtonStyle(Qt::ToolButtonTextOnly);
                HWND h = now.hwnd;
                ULONG id = page.id;
                QObject::connect(tab, &QToolButton::clicked, w, [h, id, tab] {
                    // The notebook says which page is turned to, not Qt.
                    tab->setChecked(tab->property("os2current").toBool());
                    os2::pm::input::ClickNotebookTab(h, id);
                });
            }
            tab->setText(WithMnemonic(page.tab));
            tab->setProperty("os2current", page.id == s->current);
            tab->setChecked(page.id == s->current);
            tab->setFocusPolicy(page.id == stop ? Qt::TabFocus : Qt::NoFocus);
            place(tab, page.tabRect);
            kept[page.id] = tab;
        }
        for (auto& [id, tab] : tabs_)
            if (!kept.count(id) && tab) delete tab.data();
        tabs_ = std::move(kept);
        if (made || stop != stop_) {
            stop_ = stop;
            host_.TabOrderChanged();
            // The keyboard's focus stays on the tabs as the pages turn.
            if (hadFocus)
                if (QToolButton* t = TabOf(stop_)) t->setFocus(Qt::TabFocusReason);
        }
        std::string statusText;
        for (const auto& page : s->pages)
            if (page.id == s->current && (page.style & BKA_STATUSTEXTON)) statusText = page.status;
        status_->setText(FromPm(statusText));
        place(status_, s->statusArea);
        place(previous_, s->previousButton);
        place(next_, s->nextButton);
        previous_->setEnabled(s->canPrevious);
        next_->setEnabled(s->canNext);
    }

  private:
    std::map<ULONG, QPointer<QToolButton>> tabs_;
    ULONG stop_ = 0;
    QPointer<QLabel> status_;
    QPointer<QToolButton> previous_, next_;
};

// The file dialog's list: directories first, marked, then the files.
class FileListWidget final : public Pm<QListWidget> {
  public:
    using Pm<QListWidget>::Pm;
    // Row i of the list shows names[i]. The mouse handlers send this string rather than the shown
    // text, so both must be refilled together.
    std::vector<std::string> names;

  protected:
    // The base class is not called, so Qt does not select anything itself; the selection shows
    // once the dialog reports it. A press below the last row finds no item and sends nothing.
    void mousePressEvent(QMouseEvent* e) override {
        if (QListWidgetItem* item = itemAt(e->position().toPoint()); item && e->button() == Qt::LeftButton)
            os2::pm::input::SelectFileEntry(hwnd_, names.at(size_t(row(item))));
        e->accept();
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (QListWidgetItem* item = itemAt(e->position().toPoint()); item && e->button() == Qt::LeftButton)
            os2::pm::input::OpenFileEntry(hwnd_, names.at(size_t(row(item))));
        e->accept();
    }
    // Swallowed, so that dragging or letting go cannot change the selection on Qt's side.
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
    void mouseMoveEvent(QMouseEvent* e) override { e->accept(); }
};

class FileListMirror final : public Mirror {
  public:
    using Mirror::Mirror;

  protected:
    QWidget* Make(QWidget* parent) override {
        auto* l = new FileListWidget(info_.hwnd, parent);
        l->setSelectionMode(QAbstractItemView::SingleSelection);
        return l;
    }
    void ApplyState(const WindowInfo& now, bool) override {
        const auto* s = std::get_if<FileDialogSnapshot>(&now.control);
        if (!s) return;
        auto* l = static_cast<FileListWidget*>(widget_.data());
        std::vector<std::string> names;
        for (const auto& e : s->entries) names.push_back(e.name);
        // The list is refilled only when the names or their order changed; a mere change of
        // selection keeps the items and the scroll position.
        if (names != l->names) {
            l->names = names;
            l->clear();
            QIcon folder = l->style()->standardIcon(QStyle::SP_DirIcon);
            QIcon file = l->style()->standardIcon(QStyle::SP_FileIcon);
            for (const auto& e : s->entries)
                l->addItem(new QListWidgetItem(e.directory ? folder : file, FromPm(e.name)));
        }
        // An index that matches no row leaves every item unselected.
        for (int i = 0; i < l->count(); ++i) l->item(i)->setSelected(i == s->selected);
    }
};

}  // namespace

MirrorFamily BookMirrors() {
    static constexpr ByState states[] = {
        {StateKind<NotebookSnapshot>, New<NotebookMirror>},
        {StateKind<FileDialogSnapshot>, New<FileListMirror>},
    };
    return {.states = states};
}

}  // namespace os2::display
