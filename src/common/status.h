// Reporting: the status line of the main window and message boxes.
//
// Worker threads never touch the status line directly: they post
// WM_SETWINDOWPARAMS and the PM thread hands the text over when it
// dispatches the message. Formats always come from the program's own
// code; a text from outside (a server, a file, the language library) is
// passed as a "%s" argument, never as the format.
#pragma once

#include <type_traits>

#include "os2/types.h"

// Colours in the platform's 0x00RRGGBB form.
inline constexpr ULONG STATUS_COLOR_RED = 0xFF0000;
inline constexpr ULONG STATUS_COLOR_BLACK = 0x000000;
// The main window's clearing timer (id 0 on the status line's parent).
inline constexpr USHORT STATUS_CLEAR_TIMER_ID = 0;
inline constexpr ULONG STATUS_CLEAR_TIMER_MS = 30000;
// Limits of the reported texts, without their NUL.
inline constexpr ULONG STATUS_TEXT_MAX = 511;
inline constexpr ULONG STATUS_BOX_TEXT_MAX = 255;
inline constexpr ULONG STATUS_MSGBOX_TEXT_MAX = 49;

// The status line, 0 until StatusSetWindow.
extern HWND StatusLineWindow;

// Called once on the PM thread with the status line (a "WC_STATUS" window).
void StatusSetWindow(HWND hwnd);
// Shows the message of a result code (0 shows nothing): in red when called
// on the PM thread (fromWorker clear), posted when fromWorker is set.
void StatusShowMessage(ULONG id, BOOL fromWorker);
// The same with a reason from outside the program (a driver's words)
// after the message: "<message> (<reason>)", at most 511 characters. Without
// a reason (none, or empty) it is StatusShowMessage. From a worker the text
// is posted in a block of its own, as StatusReportError posts, without
// restarting the clearing timer.
void StatusShowMessageWithReason(ULONG id, const char* reason, BOOL fromWorker);
// Formats a text (at most 511 characters), restarts the main window's
// 30-second clearing timer and posts the text to the status line. Safe on
// any thread. Returns the success flag of the post.
BOOL StatusReportError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Sets the status line's colour and then its text (at most 511 characters).
// PM thread only. Returns the platform's result of setting the text.
BOOL StatusSetColoredText(ULONG color, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Loads message id of the program's own table (at most 49 characters) and
// shows it in a box with the given style; the error alarm sounds first when
// alarm is set. Returns the button pressed, or -1 (after the alarm) when
// the message cannot be loaded.
LONG StatusMessageBox(HWND owner, USHORT id, USHORT style, BOOL alarm);

// The worker of StatusErrorBox.
ULONG StatusErrorBoxTexts(HWND owner, ULONG captionId, ULONG textId, const char* const* args, ULONG argCount);

// Shows an error box whose caption and text come by id from the language
// texts (message table); always 1. The text of an id is a format for the
// given arguments only when its conversions are exactly one "%s" per
// argument (and "%%"); otherwise, and always without arguments, it is
// shown as it stands, since it may come from the language library.
template <class... Texts>
ULONG StatusErrorBox(HWND owner, ULONG captionId, ULONG textId, const Texts&... args) {
    static_assert((std::is_convertible_v<const Texts&, const char*> && ...),
                  "StatusErrorBox takes texts only");
    const char* list[] = {static_cast<const char*>(args)..., nullptr};
    return StatusErrorBoxTexts(owner, captionId, textId, list, sizeof...(Texts));
}
