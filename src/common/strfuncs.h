// Small text functions shared by the CDDB client, its cache and the HTTP
// client. Texts are 8-bit in the process code page; nothing here writes
// past the size it is given.
#pragma once

#include "os2/types.h"

// URL-encodes text into dest (size bytes): a blank becomes "+", the
// reserved characters and every byte below 0x21, 0x7F and from 0x80 up
// become %XX. Returns the characters written, or 0 when no destination is
// given, the text is empty, or dest is too small (dest then holds a
// terminated, shortened output).
ULONG StrUrlEncode(const char* text, char* dest, ULONG size);
// Decodes in place ("+" to blank, %XX of either case to the byte) and
// returns the decoded length; 0 for no text or a percent sign without two
// hexadecimal digits (the text is then left partly decoded).
ULONG StrUrlDecode(char* text);
// Copies text into dest with ">", "<" and '"' written as HTML entities.
// Returns 0 when everything fit and 1 when it stopped at a whole piece.
ULONG StrHtmlEscape(const char* text, char* dest, ULONG size);
// Ends the text at the first "#" outside double quotes.
char* StrStripHashComment(char* text);
// Trims blanks, tabs and line feeds at both ends (not carriage returns)
// and drops one pair of enclosing double quotes.
char* StrTrimUnquote(char* text);
