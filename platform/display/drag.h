// A file drag of the program offered to the desktop (defined in drag.cpp).
//
// The desktops' file managers take a drop of files as a URI list
// ("text/uri-list"), which they ask for once the drop has landed: on X
// after the desktop's drag has ended on the source's side. The display
// offers the drag's target names so; when the drop target asks for the
// data, the program renders the files itself: the display drops the drag
// on a staging directory of its own with input::DropOnLinuxDirectory (the
// call the test driver makes for a drop on a directory), the program's
// rendering window writes each file there (DM_RENDERFILE, its writing
// dialog), and the display answers with the URIs of the files written; the
// file manager then moves (or copies) them into the folder dropped on.
#pragma once

#include <QMimeData>
#include <QStringList>
#include <memory>

#include "os2/pmwin.h"

namespace os2::display {

class MirrorHost;

// Lives as long as the desktop's drag keeps its data (Qt's drag owns it):
// until the drop target has asked and finished, or the desktop ended the
// drag without a drop. Going without having been asked, it cancels the
// program's drag.
class DragOffer final : public QMimeData {
  public:
    explicit DragOffer(HWND drag);
    ~DragOffer() override;
    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;
    // A drop target asked for the files and the program rendered them.
    bool Rendered() const;
    // Where they were rendered ("" until asked).
    QString Staging() const;

    // What the offer knows of its files; shared with an answer under way,
    // which the offer may not outlive (the target may give up and end the
    // drag meanwhile).
    struct Files;

  protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

  private:
    std::shared_ptr<Files> files_;
};

// Starts the desktop's drag of a drag window (the display thread, outside
// its own updates).
void OfferDragToDesktop(MirrorHost& host, HWND drag);

}  // namespace os2::display
