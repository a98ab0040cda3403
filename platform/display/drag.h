// A file drag of the program offered to the desktop (defined in drag.cpp).
//
// The desktops' file managers take a drop of files as a URI list
// ("text/uri-list"), which they ask for when the drop lands. The display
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
#include <string>
#include <vector>

#include "os2/pmwin.h"

namespace os2::display {

class Display;

class DragOffer final : public QMimeData {
  public:
    explicit DragOffer(HWND drag);
    ~DragOffer() override;
    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;
    // A drop target asked for the files and the program rendered them.
    bool Rendered() const { return rendered_; }
    // Where they were rendered ("" until asked).
    QString Staging() const { return staging_; }

  protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

  private:
    HWND drag_;
    mutable bool asked_ = false;
    mutable bool rendered_ = false;
    mutable QString staging_;
    mutable QList<QVariant> urls_;
};

// Starts the desktop's drag of a drag window (the display thread, outside
// its own updates); a drag that ends without the files asked for is
// cancelled.
void OfferDragToDesktop(Display& display, HWND drag);

}  // namespace os2::display
