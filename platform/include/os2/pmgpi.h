// Graphics: presentation spaces, colours, lines, boxes, text and fonts.
// Without a display every drawing call is recorded in the paint log of the
// window that the presentation space belongs to (see pm/testing).
#pragma once

#include "os2/types.h"

struct POINTL;
struct RECTL;

// Colour indexes of the default palette.
enum : LONG {
    CLR_ERROR = -255,
    CLR_FALSE = -5,
    CLR_TRUE = -4,
    CLR_DEFAULT = -3,
    CLR_WHITE = -2,
    CLR_BLACK = -1,
    CLR_BACKGROUND = 0,
    CLR_BLUE = 1,
    CLR_RED = 2,
    CLR_PINK = 3,
    CLR_GREEN = 4,
    CLR_CYAN = 5,
    CLR_YELLOW = 6,
    CLR_NEUTRAL = 7,
    CLR_DARKGRAY = 8,
    CLR_DARKBLUE = 9,
    CLR_DARKRED = 10,
    CLR_DARKPINK = 11,
    CLR_DARKGREEN = 12,
    CLR_DARKCYAN = 13,
    CLR_BROWN = 14,
    CLR_PALEGRAY = 15,
};

// GpiCreateLogColorTable.
enum : ULONG { LCOL_RESET = 0x0001, LCOL_REALIZABLE = 0x0002, LCOL_PURECOLOR = 0x0004 };
enum : LONG { LCOLF_DEFAULT = 0, LCOLF_INDRGB = 1, LCOLF_CONSECRGB = 2, LCOLF_RGB = 3 };

// GpiBox.
enum : LONG { DRO_FILL = 1, DRO_OUTLINE = 2, DRO_OUTLINEFILL = 3 };

// Results of drawing calls.
enum : LONG { GPI_ERROR = 0, GPI_OK = 1, GPI_ALTERROR = -1 };

// GpiQueryTextBox corners.
enum : LONG {
    TXTBOX_TOPLEFT = 0,
    TXTBOX_BOTTOMLEFT = 1,
    TXTBOX_TOPRIGHT = 2,
    TXTBOX_BOTTOMRIGHT = 3,
    TXTBOX_CONCAT = 4,
    TXTBOX_COUNT = 5,
};

// GpiQueryFonts options.
enum : ULONG { QF_PUBLIC = 0x0001, QF_PRIVATE = 0x0002, QF_NO_GENERIC = 0x0004, QF_NO_DEVICE = 0x0008 };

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
