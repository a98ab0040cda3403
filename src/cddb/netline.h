// Whole-line reading for the CDDB client and its HTTP transport.
//
// The server decides how long a line is. A line that does not fit the
// caller's buffer must not come back in pieces, or the tail of a long title
// would be taken for a line of its own (a "TTITLE5=" or a "." the server
// placed behind byte 511). So a long line keeps its start and its line end
// and the bytes between are read and dropped; a line longer than
// NET_LINE_MAX bytes, or a stream that never ends its line, counts as a
// failed read. A line that the end of the stream cut off is no line
// either: a reply that a closed connection or a body's end cut short would
// otherwise pass for a whole one ("200 rock 05" for "200 rock 05a1b2c3 ..."),
// so it fails the read too. NUL bytes, which no text line holds, are
// dropped.
#pragma once

#include "os2/types.h"

inline constexpr ULONG NET_LINE_MAX = 65536;

// readByte(char*) reads one byte: 1, 0 at the end of the stream or body, -1
// on an error. Returns the buffer holding the line with its line end, an
// empty text when nothing came before the end, or none on an error, an
// endless line or a stream that ended inside the line. size is at least 1.
template <class ReadByte>
char* NetReadLine(ReadByte readByte, char* buffer, LONG size) {
    LONG length = 0;
    ULONG total = 0;
    char previous = 0;
    if (size <= 1) {
        buffer[0] = '\0';
        return buffer;
    }
    for (;;) {
        char c;
        LONG got = readByte(&c);
        // Nothing before the end is the end; something is a cut line.
        if (got < 0 || (got > 0 && ++total > NET_LINE_MAX) || (got == 0 && total > 0)) {
            buffer[length] = '\0';
            return nullptr;
        }
        if (got == 0) break;
        if (c == '\0') continue;
        if (c == '\n') {
            if (length < size - 1) {
                buffer[length++] = '\n';
            } else {
                // Cut: the line end takes the place of the last bytes kept.
                if (previous == '\r' && size >= 3) buffer[size - 3] = '\r';
                buffer[size - 2] = '\n';
                length = size - 1;
            }
            break;
        }
        if (length < size - 1) buffer[length++] = c;
        previous = c;
    }
    buffer[length] = '\0';
    return buffer;
}
