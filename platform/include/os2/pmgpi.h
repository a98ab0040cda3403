// Graphics: presentation spaces, colours, lines, boxes, text and fonts.
// Without a display every drawing call is recorded in the paint log of the
// window that the presentation space belongs to (see pm/testing).
#pragma once

#include "os2/types.h"

struct POINTL;
struct RECTL;

// Colour indexes of the default palette.
inline constexpr LONG CLR_ERROR = -255;
inline constexpr LONG CLR_FALSE = -5;
inline constexpr LONG CLR_TRUE = -4;
inline constexpr LONG CLR_DEFAULT = -3;
inline constexpr LONG CLR_WHITE = -2;
inline constexpr LONG CLR_BLACK = -1;
inline constexpr LONG CLR_BACKGROUND = 0;
inline constexpr LONG CLR_BLUE = 1;
inline constexpr LONG CLR_RED = 2;
inline constexpr LONG CLR_PINK = 3;
inline constexpr LONG CLR_GREEN = 4;
inline constexpr LONG CLR_CYAN = 5;
inline constexpr LONG CLR_YELLOW = 6;
inline constexpr LONG CLR_NEUTRAL = 7;
inline constexpr LONG CLR_DARKGRAY = 8;
inline constexpr LONG CLR_DARKBLUE = 9;
inline constexpr LONG CLR_DARKRED = 10;
inline constexpr LONG CLR_DARKPINK = 11;
inline constexpr LONG CLR_DARKGREEN = 12;
inline constexpr LONG CLR_DARKCYAN = 13;
inline constexpr LONG CLR_BROWN = 14;
inline constexpr LONG CLR_PALEGRAY = 15;

// GpiCreateLogColorTable.
inline constexpr ULONG LCOL_RESET = 0x0001;
inline constexpr ULONG LCOL_REALIZABLE = 0x0002;
inline constexpr ULONG LCOL_PURECOLOR = 0x0004;
inline constexpr LONG LCOLF_DEFAULT = 0;
inline constexpr LONG LCOLF_INDRGB = 1;
inline constexpr LONG LCOLF_CONSECRGB = 2;
inline constexpr LONG LCOLF_RGB = 3;

// GpiBox.
inline constexpr LONG DRO_FILL = 1;
inline constexpr LONG DRO_OUTLINE = 2;
inline constexpr LONG DRO_OUTLINEFILL = 3;

// Results of drawing calls.
inline constexpr LONG GPI_ERROR = 0;
inline constexpr LONG GPI_OK = 1;
inline constexpr LONG GPI_ALTERROR = -1;

// GpiQueryTextBox corners.
inline constexpr LONG TXTBOX_TOPLEFT = 0;
inline constexpr LONG TXTBOX_BOTTOMLEFT = 1;
inline constexpr LONG TXTBOX_TOPRIGHT = 2;
inline constexpr LONG TXTBOX_BOTTOMRIGHT = 3;
inline constexpr LONG TXTBOX_CONCAT = 4;
inline constexpr LONG TXTBOX_COUNT = 5;

// GpiQueryFonts options.
inline constexpr ULONG QF_PUBLIC = 0x0001;
inline constexpr ULONG QF_PRIVATE = 0x0002;
inline constexpr ULONG QF_NO_GENERIC = 0x0004;
inline constexpr ULONG QF_NO_DEVICE = 0x0008;

#define FACESIZE 32

struct FONTMETRICS {
    char szFamilyname[FACESIZE];
    char szFacename[FACESIZE];
    USHORT idRegistry;
    USHORT usCodePage;
    LONG lEmHeight;
    LONG lXHeight;
    LONG lMaxAscender;
    LONG lMaxDescender;
    LONG lLowerCaseAscent;
    LONG lLowerCaseDescent;
    LONG lInternalLeading;
    LONG lExternalLeading;
    LONG lAveCharWidth;
    LONG lMaxCharInc;
    LONG lEmInc;
    LONG lMaxBaselineExt;
    SHORT sNominalPointSize;
    USHORT fsType;
    USHORT fsDefn;
    USHORT fsSelection;
    LONG lMatch;
};
using PFONTMETRICS = FONTMETRICS*;

// Fixed metrics of every face without a display (one cell per character),
// which also give the dialog units: a dialog unit is a quarter of the
// average character width across and an eighth of the character height up.
inline constexpr LONG FONT_CELL_CX = 8;
inline constexpr LONG FONT_CELL_CY = 16;

BOOL GpiSetColor(HPS hps, LONG lColor);
LONG GpiQueryColor(HPS hps);
BOOL GpiSetBackColor(HPS hps, LONG lColor);
BOOL GpiMove(HPS hps, POINTL* pptl);
LONG GpiLine(HPS hps, POINTL* pptlEndPoint);
LONG GpiPolyLine(HPS hps, LONG lCount, POINTL* aptlPoints);
LONG GpiBox(HPS hps, LONG lControl, POINTL* pptlPoint, LONG lHRound, LONG lVRound);
LONG GpiCharStringAt(HPS hps, POINTL* pptlPoint, LONG lCount, PCSZ pchString);
// The corners of the text's box relative to the current position
// (TXTBOX_COUNT points for lCount1 = TXTBOX_COUNT).
BOOL GpiQueryTextBox(HPS hps, LONG lCount1, PCSZ pchString, LONG lCount2, POINTL* aptlPoints);
BOOL GpiCreateLogColorTable(HPS hps, ULONG flOptions, LONG lFormat, LONG lStart, LONG lCount, PLONG alTable);
// Counts the installed faces named pszFacename (all with NULL). With
// *plReqFonts > 0 fills that many FONTMETRICS (cbMetrics bytes each) and
// sets *plReqFonts to the number filled. Returns the number of matching
// fonts not returned.
LONG GpiQueryFonts(HPS hps, ULONG flOptions, PCSZ pszFacename, PLONG plReqFonts, LONG lMetricsLength,
                   PFONTMETRICS afmMetrics);
