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
#include <functional>

#include "display/look.h"
#include "display/mirror.h"
#include "display/mirrors.h"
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
        MirrorHost* host = &host_;
        HWND h = now.hwnd;
        QTimer::singleShot(0, qApp, [host, h] { OfferDragToDesktop(*host, h); });
    }

  private:
    bool offered_ = false;
};

}  // namespace

struct DragOffer::Files {
    enum class Stage { Offered, Rendering, Answered };
    HWND drag = 0;
    Stage stage = Stage::Offered;
    QString staging;
    QStringList targets;  // the files' names in the staging directory
    QList<QVariant> urls;
    ~Files() {
        // What the file manager moved out leaves the staging directory empty.
        if (!staging.isEmpty()) QDir().rmdir(staging);
    }
};

namespace {

// Runs the display's events (the program's windows among them) until done
// holds.
void RunUntil(const std::function<bool()>& done) {
    if (done()) return;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    poll.start(20);
    loop.exec();
}

// The first ask has the program render the files into a staging directory
// of the display's and answers with those written. Every ask waits until
// the program is through, also one that comes while it renders (a target
// that asks again), and all get the same files.
void Answer(const std::shared_ptr<DragOffer::Files>& f) {
    using Stage = DragOffer::Files::Stage;
    if (f->stage == Stage::Offered) {
        f->stage = Stage::Answered;
        std::optional<DragSnapshot> d = DragOf(f->drag);
        QString base = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
        QByteArray templ = QFile::encodeName(base + "/ripwell-drag-XXXXXX");
        if (!d || !mkdtemp(templ.data())) {
            os2::pm::input::CancelDrag(f->drag);
            return;
        }
        f->staging = QFile::decodeName(templ);
        // Target names are the program's, ISO-8859-1; the file system's
        // names are UTF-8.
        for (const auto& file : d->files) f->targets << FromPm(file.target);
        if (!os2::pm::input::DropOnLinuxDirectory(f->drag, QFile::encodeName(f->staging).toStdString())) {
            os2::pm::input::CancelDrag(f->drag);
            return;
        }
        f->stage = Stage::Rendering;
    }
    if (f->stage != Stage::Rendering) return;
    // The program writes each file on its own thread (its writing dialog
    // shows meanwhile): the display goes on until the drag is through.
    RunUntil([&] {
        if (f->stage != Stage::Rendering) return true;
        std::optional<DragSnapshot> d = DragOf(f->drag);
        return !d || d->cancelled || d->rendered >= d->files.size();
    });
    if (f->stage != Stage::Rendering) return;
    for (const QString& name : f->targets) {
        QString path = f->staging + "/" + name;
        if (QFileInfo::exists(path)) f->urls.push_back(QUrl::fromLocalFile(path));
    }
    f->stage = Stage::Answered;
}

}  // namespace

DragOffer::DragOffer(HWND drag) : files_(std::make_shared<Files>()) {
    files_->drag = drag;
}

DragOffer::~DragOffer() {
    // The desktop ended the drag (Escape, a release over nothing that takes
    // files, a target that never asked): the program's drag ends too.
    if (files_->stage == Files::Stage::Offered) os2::pm::input::CancelDrag(files_->drag);
}

bool DragOffer::Rendered() const {
    return files_->stage == Files::Stage::Answered && !files_->urls.isEmpty();
}

QString DragOffer::Staging() const {
    return files_->staging;
}

QStringList DragOffer::formats() const {
    return {kUriList};
}

bool DragOffer::hasFormat(const QString& mimeType) const {
    return mimeType == kUriList;
}

QVariant DragOffer::retrieveData(const QString& mimeType, QMetaType) const {
    if (mimeType != kUriList) return {};
    // The offer may go while the program renders: the answer holds on to
    // its files, and touches nothing of the offer's afterwards.
    std::shared_ptr<Files> f = files_;
    Answer(f);
    return f->urls;
}

void OfferDragToDesktop(MirrorHost& host, HWND drag) {
    std::optional<DragSnapshot> d = DragOf(drag);
    if (!d || !d->droppedOn.empty() || d->cancelled) return;
    // The drag's source is the rendering window's widget, or any window of
    // the program's.
    QWidget* source = host.WidgetOf(d->renderWindow);
    if (!source) source = QApplication::activeWindow();
    if (!source) {
        os2::pm::input::CancelDrag(drag);
        return;
    }
    auto* qdrag = new QDrag(source);
    qdrag->setMimeData(new DragOffer(drag));
    QImage pointer = PointerImage(d->pointer);
    if (!pointer.isNull()) qdrag->setPixmap(QPixmap::fromImage(pointer));
    // On X this returns once the drop is sent, before the target asks for
    // the data; the drag and its offer live on until the target is through
    // or the desktop ends the drag (Qt deletes them then).
    qdrag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

MirrorFamily DragMirrors() {
    static constexpr ByState states[] = {{StateKind<DragSnapshot>, New<DragMirror>}};
    return {.states = states};
}

}  // namespace os2::display
