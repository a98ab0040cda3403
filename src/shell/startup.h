// What start-up keeps beside main: the year list of the year spin button
// and the dialog procedure of 207, the splash and the About box.
#pragma once

#include "os2/pmwin.h"
#include "os2/types.h"

// Texts of the year list: "None", then "1901" to the current year. The
// array ends with a null entry, so that it is freed whole whatever the
// calendar says by then.
using YearList = char**;

inline constexpr char YEAR_NONE_TEXT[] = "None";
inline constexpr LONG YEAR_LIST_FIRST = 1901;

// Builds the list for the current year and sets it into the spin button;
// none when memory runs out (the spin button then keeps its own value).
YearList UiCreateYearList(HWND spinButton);
void UiFreeYearList(YearList list);

MRESULT UiAboutDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
