// How the window manager's texts, fonts, colours, pictures and keys look
// on the Qt side (defined in look.cpp).
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <optional>
#include <string>
#include <string_view>

#include "os2/pmwin.h"

class QKeyEvent;

namespace os2::display {

// Window texts are in the process code page, ISO-8859-1; a character with
// no ISO-8859-1 form becomes "?" on the way in.
QString FromPm(std::string_view text);
std::string ToPm(const QString& text);
// A PM text with "~" before its mnemonic as Qt writes it ("&", and "&&" for
// a plain "&").
QString WithMnemonic(std::string_view text);

// The font a window draws with: its PP_FONTNAMESIZE or its parents' ("9.WarpSans"),
// mapped to the desktop's sans-serif at the named size ("Bold" in the name
// makes it bold, "Courier" monospace); nullopt when none is set.
std::optional<QFont> FontOf(HWND hwnd);
// A face name with its size ("10.Tms Rmn Bold") as a Qt font.
QFont FontFromName(std::string_view nameSize);

// A window's own or inherited presentation colours (its own only when
// inherited is false); nullopt when none is set.
std::optional<QColor> ForegroundOf(HWND hwnd, bool inherited = true);
std::optional<QColor> BackgroundOf(HWND hwnd, bool inherited = true);
// 0xRRGGBB as a colour.
QColor FromRgb(LONG rgb);

// The picture behind a pointer, icon or bitmap handle (a null image when
// the handle names none).
QImage PointerImage(HPOINTER hptr);
QImage BitmapImage(ULONG hbm);

// A key of Qt as PM's virtual key or character; false for a key PM has no
// form for (a lone modifier).
bool KeyFromQt(const QKeyEvent* event, USHORT* vk, char* ch);

}  // namespace os2::display
