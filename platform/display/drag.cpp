#include "display/drag.h"

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdlib>

#include "display/display.h"
#include "display/look.h"
#include "display/mirror.h"
#include "pm/pmcontrols.h"
#include "pm/pminput.h"
#include "pm/pmstate.h"

namespace os2::display {
namespace {

using os2::pm::DragSnapshot;

const QString kUriList = QStringLiteral("text/uri-list");

std::optional<DragSnapshot> DragOf(HWND drag) {
    os2::pm::ControlSnapshot s = os2::pm::ControlStateOf(drag);
    if (const auto* d = std::get_if<DragSnapshot>(&s)) return *d;
    return std::nullopt;
}

// The drag's window, for the display: once its files are in, the drag is
// offered to the desktop (not on the offscreen platform, which has no
// desktop to drop on: there the test driver's drop is the only one).
class DragMirror final : public Mirror {
  public:
    using Mirror::Mirror;
    QWidget* ChildParent() const override { return nullptr; }

  protected:
    QWidget* Make(QWidget*) override { return nullptr; }
    void Noticed(const os2::pm::WindowInfo& now) override {
        const auto* s = std::get_if<DragSnapshot>(&now.control);
        if (offered_ || !s || s->files.empty() || !s->droppedOn.empty() || s->cancelled) return;
        offered_ = true;
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
        Display* d = &display_;
        HWND h = now.hwnd;
        QTimer::singleShot(0, qApp, [d, h] { OfferDragToDesktop(*d, h); });
    }

  private:
    bool offered_ = false;
};

}  // namespace

DragOffer::DragOffer(HWND drag) : drag_(drag) {}

DragOffer::~DragOffer() {
    // What the file manager moved out leaves the staging directory empty.
    if (!staging_.isEmpty()) QDir().rmdir(staging_);
}

QStringList DragOffer::formats() const {
    return {kUriList};
}

bool DragOffer::hasFormat(const QString& mimeType) const {
    return mimeType == kUriList;
}

QVariant DragOffer::retrieveData(const QString& mimeType, QMetaType) const {
    if (mimeType != kUriList) return {};
    if (asked_) return urls_;
    asked_ = true;
    std::optional<DragSnapshot> before = DragOf(drag_);
    if (!before) return {};
    QString base = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    QByteArray templ = QFile::encodeName(base + "/ripwell-drag-XXXXXX");
    if (!mkdtemp(templ.data())) return {};
    staging_ = QFile::decodeName(templ);
    if (!os2::pm::input::DropOnLinuxDirectory(drag_, QFile::encodeName(staging_).toStdString())) {
        os2::pm::input::CancelDrag(drag_);
        return {};
    }
    // The program writes each file on its own thread (its writing dialog
    // shows meanwhile): the display goes on until the drag is through.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        std::optional<DragSnapshot> d = DragOf(drag_);
        if (!d || d->cancelled || d->rendered >= d->files.size()) loop.quit();
    });
    poll.start(20);
    loop.exec();
    for (const auto& f : before->files) {
        // Target names are the program's, ISO-8859-1; the file system's
        // names are UTF-8.
        QString path = staging_ + "/" + FromPm(f.target);
        if (QFileInfo::exists(path)) urls_.push_back(QUrl::fromLocalFile(path));
    }
    rendered_ = !urls_.isEmpty();
    return urls_;
}

void OfferDragToDesktop(Display& display, HWND drag) {
    std::optional<DragSnapshot> d = DragOf(drag);
    if (!d || !d->droppedOn.empty() || d->cancelled) return;
    // The drag's source is the rendering window's widget, or any window of
    // the program's.
    QWidget* source = display.WidgetOf(d->renderWindow);
    if (!source) source = QApplication::activeWindow();
    if (!source) {
        os2::pm::input::CancelDrag(drag);
        return;
    }
    auto* offer = new DragOffer(drag);
    auto* qdrag = new QDrag(source);
    qdrag->setMimeData(offer);
    QImage pointer = PointerImage(d->pointer);
    if (!pointer.isNull()) qdrag->setPixmap(QPixmap::fromImage(pointer));
    QPointer<QDrag> guard(qdrag);
    qdrag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    bool rendered = guard && offer->Rendered();
    if (!rendered && DragOf(drag)) os2::pm::input::CancelDrag(drag);
    if (guard) guard->deleteLater();
}

std::unique_ptr<Mirror> MakeDragMirror(Display& display, const os2::pm::WindowInfo& info) {
    if (std::holds_alternative<DragSnapshot>(info.control))
        return std::make_unique<DragMirror>(display, info);
    return nullptr;
}

}  // namespace os2::display
