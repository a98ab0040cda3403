// The list box messages the chooser sends, until the window manager's own
// header declares the list box.
#pragma once

#include "os2/types.h"

inline constexpr ULONG LM_INSERTITEM = 0x0161;
inline constexpr ULONG LM_SELECTITEM = 0x0164;
inline constexpr ULONG LM_QUERYSELECTION = 0x0165;
inline constexpr ULONG LM_QUERYITEMTEXT = 0x0168;
inline constexpr SHORT LIT_END = -1;
inline constexpr SHORT LIT_FIRST = -1;
inline constexpr SHORT LIT_NONE = -1;
