// What the desktop tests need of the desktop besides the program: a
// screenshot of the whole screen, and a drop target of their own.
//
//   desktop_helper shot FILE.png
//       saves what the screen shows.
//   desktop_helper selected X Y
//       whether the screen shows the desktop's selection colour at X, Y
//       (exit code 0: it does, 1: it does not), as Qt's widgets draw a
//       selection.
//   desktop_helper target DIR X Y
//       shows a window "Drop target" at X, Y (the screen's pixels, its
//       upper left) that takes a drop of a URI list ("text/uri-list", as a
//       file manager does) and copies each local file it names into DIR,
//       under a temporary name first, so that a file of DIR's is whole as
//       soon as it is there. It says on standard output what it hears:
//       "enter" when a drag that offers a URI list comes over it, "drop N"
//       with the files the drop named, "copied NAME from PATH" for each
//       file copied.
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPixmap>
#include <QScreen>
#include <QUrl>
#include <cstdio>
#include <cstring>

namespace {

const QString kUriList = QStringLiteral("text/uri-list");

void Say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

class DropTarget final : public QLabel {
  public:
    explicit DropTarget(const QString& dir) : dir_(dir) {
        setAcceptDrops(true);
        setAlignment(Qt::AlignCenter);
        setText(QStringLiteral("Drop files here"));
        setWindowTitle(QStringLiteral("Drop target"));
    }

  protected:
    void dragEnterEvent(QDragEnterEvent* e) override {
        if (!e->mimeData()->hasFormat(kUriList)) return;
        e->setDropAction(Qt::CopyAction);
        e->accept();
        Say(QStringLiteral("enter"));
    }
    void dragMoveEvent(QDragMoveEvent* e) override {
        if (!e->mimeData()->hasFormat(kUriList)) return;
        e->setDropAction(Qt::CopyAction);
        e->accept();
    }
    void dropEvent(QDropEvent* e) override {
        // The source may take longer to make the files than Qt waits for
        // one answer: a patient target asks again (within a guard far
        // above what a loaded machine takes).
        QList<QUrl> urls;
        QElapsedTimer guard;
        guard.start();
        while ((urls = e->mimeData()->urls()).isEmpty() && guard.elapsed() < 240'000) {
        }
        Say(QStringLiteral("drop %1").arg(urls.size()));
        for (const QUrl& u : urls) {
            if (!u.isLocalFile()) continue;
            QFileInfo from(u.toLocalFile());
            QString to = QDir(dir_).filePath(from.fileName());
            QString part = QDir(dir_).filePath(QStringLiteral(".part-") + from.fileName());
            QFile::remove(part);
            if (QFile::copy(from.filePath(), part) && QFile::rename(part, to))
                Say(QStringLiteral("copied %1 from %2").arg(from.fileName(), from.filePath()));
        }
        e->setDropAction(Qt::CopyAction);
        e->accept();
    }

  private:
    QString dir_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "shot") == 0) {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) return 2;
        return screen->grabWindow(0).save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
    }
    if (argc == 4 && std::strcmp(argv[1], "selected") == 0) {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) return 2;
        QImage shot = screen->grabWindow(0, std::atoi(argv[2]), std::atoi(argv[3]), 1, 1).toImage();
        return !shot.isNull() && shot.pixelColor(0, 0) == QApplication::palette().color(QPalette::Highlight)
                   ? 0
                   : 1;
    }
    if (argc == 5 && std::strcmp(argv[1], "target") == 0) {
        DropTarget target(QString::fromLocal8Bit(argv[2]));
        target.setGeometry(std::atoi(argv[3]), std::atoi(argv[4]), 300, 200);
        target.show();
        return app.exec();
    }
    std::fprintf(stderr, "usage: desktop_helper shot FILE.png | selected X Y | target DIR X Y\n");
    return 2;
}
