// The controls of the main window's client: the toolbar and its output
// type and bitrate buttons, the genre list, the layout of the children and
// the client's painting. PM thread only.
#pragma once

#include "os2/pmwin.h"
#include "os2/types.h"

// The ID3v1 genres, in number order (an item's index is its number).
inline constexpr ULONG GENRE_COUNT = 147;
extern const char* const GenreNames[GENRE_COUNT];

// The toolbar's items with their tool tips, and the output type and
// bitrate the profile holds (MP3 only when it is offered).
void UiBuildToolbar(HWND toolbar);
// Commands 706 (RAW), 707 (MP3), 708 (WAV): the user's choice of the
// output type.
void UiSetOutputType(HWND client, ULONG command);
// The user's choice of a bitrate ("32" to "320", "VBR").
void UiSetBitrate(HWND client, const char* text);
// Stores the two button texts in "General"/"Format" and "Bitrate" (before
// a write); tells once when the profile cannot be read.
void UiSaveFormatAndBitrate(HWND client);
// At close: stores only what the user chose since the window was made
// (the last choice, whatever the window shows now), so that what the
// window showed on its own replaces nothing stored.
void UiSaveChosenFormatAndBitrate(HWND client);
void UiFillGenreList(HWND combo);
// Selects the genre whose name is text, case ignored; no match changes
// nothing.
void UiSelectGenreByName(HWND combo, const char* text);
// Places every child for the client's size and the toolbar's place.
void MainLayout(HWND client, SWP toolbar, BOOL vertical);
void MainPaint(HWND client);

// The toolbar's buttons 510 and 512.
HWND UiToolbarButton(HWND toolbar, ULONG id);
// 1 when the output-type menu offers MP3.
ULONG UiMp3Offered();
// Shows "WAV" when the output type is MP3 but MP3 is not offered.
void UiDropUnofferedMp3(HWND client);
