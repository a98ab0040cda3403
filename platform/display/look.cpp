/*
 * Translates between PM's terms and Qt's for the mirrors: text, mnemonics, fonts, colours, images
 * and keys. Text is treated as Latin-1 in both directions, one byte to a character. Fonts and
 * colours are read from a window's presentation parameters, and an empty optional means that the
 * window gives none, leaving the choice to the caller. Pointers and bitmaps share one path through
 * Os2Image, where a null QImage stands for failure. The functions keep no state between calls.
 */
#include "display/look.h"

#include <QKeyEvent>
#include <cstring>

#include "os2/pmgpi.h"
#include "os2/pmres.h"
#include "pm/pmstate.h"
#include "pm/resources/registry.h"

namespace os2::display {

QString FromPm(std::string_view text) {
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// Latin-1 text survives the trip through FromPm and back. Characters beyond it have no byte of
// their own and are lost, usually as a question mark.
std::string ToPm(const QString& text) {
    QByteArray b = text.toLatin1();
    return std::string(b.constData(), size_t(b.size()));
}

// PM marks the mnemonic with ~, Qt with &, so a literal & is doubled: "~Save & exit" becomes
// "&Save && exit". Only the first ~ is a mark; later ones are copied as text.
QString WithMnemonic(std::string_view text) {
    QString out;
    bool marked = false;
    for (char c : text) {
        if (c == '&') {
            out += QStringLiteral("&&");
        } else if (c == '~' && !marked) {
            out += QLatin1Char('&');
            marked = true;
        } else {
            out += QChar(uchar(c));
        }
    }
    return out;
}

// Takes PM's "size.face" form: "10.Courier Bold" gives 10 points, monospace, bold. Without a dot
// the whole string is the face, at 9 points; a size outside 1 to 199 also leaves 9. The face only
// picks between two generic families.
QFont FontFromName(std::string_view nameSize) {
    std::string s(nameSize);
    int points = 9;
    size_t dot = s.find('.');
    std::string face = s;
    if (dot != std::string::npos) {
        int p = std::atoi(s.substr(0, dot).c_str());
        if (p > 0 && p < 200) points = p;
        face = s.substr(dot + 1);
    }
    QFont f;
    f.setStyleHint(face.find("Courier") != std::string::npos ? QFont::Monospace : QFont::SansSerif);
    f.setFamily(face.find("Courier") != std::string::npos ? QStringLiteral("monospace")
                                                          : QStringLiteral("sans-serif"));
    f.setPointSize(points);
    f.setBold(face.find("Bold") != std::string::npos);
    f.setItalic(face.find("Italic") != std::string::npos);
    return f;
}

std::optional<QFont> FontOf(HWND hwnd) {
    char buf[FACESIZE + 8] = {};
    // One byte less than the buffer is offered, so the last stays zero. strnlen then drops a
    // terminator that n may count.
    ULONG n = WinQueryPresParam(hwnd, PP_FONTNAMESIZE, 0, nullptr, sizeof buf - 1, buf, 0);
    if (n == 0 || buf[0] == '\0') return std::nullopt;
    return FontFromName(std::string_view(buf, strnlen(buf, n)));
}

namespace {

std::optional<QColor> ColorParam(HWND hwnd, ULONG rgbId, ULONG indexId, bool inherited = true) {
    ULONG found = 0;
    LONG value = 0;
    // The colour may be stored as RGB or as an index; QPF_ID2COLORINDEX has the index turned into
    // RGB, so value is read the same way in both cases.
    ULONG n = WinQueryPresParam(hwnd, rgbId, indexId, &found, sizeof value, &value,
                                QPF_ID2COLORINDEX | (inherited ? 0 : QPF_NOINHERIT));
    if (n != sizeof value || found == 0) return std::nullopt;
    return FromRgb(value);
}

QImage FromImage(const Os2Image& img) {
    // The memcpy below relies on this check: argb must hold cx * cy pixels, stored row after row
    // without gaps.
    if (img.cx == 0 || img.cy == 0 || img.argb.size() < size_t(img.cx) * img.cy) return {};
    QImage q(int(img.cx), int(img.cy), QImage::Format_ARGB32);
    for (ULONG y = 0; y < img.cy; ++y)
        std::memcpy(q.scanLine(int(y)), img.argb.data() + size_t(y) * img.cx, size_t(img.cx) * 4);
    return q;
}

}  // namespace

std::optional<QColor> ForegroundOf(HWND hwnd, bool inherited) {
    return ColorParam(hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, inherited);
}

std::optional<QColor> BackgroundOf(HWND hwnd, bool inherited) {
    return ColorParam(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, inherited);
}

// The layout is 0x00RRGGBB: 0x00FF8000 gives red 255, green 128, blue 0. The top byte is ignored.
QColor FromRgb(LONG rgb) {
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

QImage PointerImage(HPOINTER hptr) {
    Os2Image img;
    if (!hptr || !QueryPointerImage(hptr, &img)) return {};
    return FromImage(img);
}

QImage BitmapImage(ULONG hbm) {
    Os2Image img;
    if (!hbm || !QueryBitmapImage(hbm, &img)) return {};
    return FromImage(img);
}

// Returns false with both outputs 0 when the key has no PM counterpart here. Named keys set vk,
// printable ones ch, and Space sets both.
bool KeyFromQt(const QKeyEvent* event, USHORT* vk, char* ch) {
    *vk = 0;
    *ch = 0;
    switch (event->key()) {
        case Qt::Key_Escape:
            *vk = VK_ESC;
            return true;
        case Qt::Key_Return:
            *vk = VK_NEWLINE;
            return true;
        case Qt::Key_Enter:
            *vk = VK_ENTER;
            return true;
        // Shift+Tab arrives from Qt as Backtab. Both give VK_TAB, so a caller that needs the
        // direction must look at the event's modifiers.
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            *vk = VK_TAB;
            return true;
        case Qt::Key_Backspace:
            *vk = VK_BACKSPACE;
            return true;
        case Qt::Key_PageUp:
            *vk = VK_PAGEUP;
            return true;
        case Qt::Key_PageDown:
            *vk = VK_PAGEDOWN;
            return true;
        case Qt::Key_End:
            *vk = VK_END;
            return true;
        case Qt::Key_Home:
            *vk = VK_HOME;
            return true;
        case Qt::Key_Left:
            *vk = VK_LEFT;
            return true;
        case Qt::Key_Up:
            *vk = VK_UP;
            return true;
        case Qt::Key_Right:
            *vk = VK_RIGHT;
            return true;
        case Qt::Key_Down:
            *vk = VK_DOWN;
            return true;
        case Qt::Key_Delete:
            *vk = VK_DELETE;
            return true;
        case Qt::Key_Space:
            *vk = VK_SPACE;
            *ch = ' ';
            return true;
        default:
            break;
    }
    QString text = event->text();
    // Control characters, DEL and text of more than one QChar are refused. "é" passes as its
    // single Latin-1 byte.
    if (text.size() == 1 && text[0].unicode() >= 0x20 && text[0].unicode() != 0x7F) {
        QByteArray b = text.toLatin1();
        *ch = b.isEmpty() ? '?' : b[0];
        return true;
    }
    return false;
}

}  // namespace os2::display
