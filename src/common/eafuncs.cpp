/*
 * Reads and writes a single text attribute of a file, laying out the platform's packed attribute
 * records by hand in byte buffers. A read asks for the size of the file's attributes, requests one
 * by name and has EaFindText check the returned bytes before the text is copied out. A write
 * builds a list of one entry and hands it to an open file. Nothing is kept between calls, and each
 * call frees the buffers it allocates.
 */
#include "common/eafuncs.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "os2/dosfile.h"

namespace {

// Byte sizes of the fixed parts of the attribute records.
constexpr ULONG EA_LIST_HEADER = offsetof(FEA2LIST, list);
constexpr ULONG EA_FEA2_HEADER = offsetof(FEA2, szName);
constexpr ULONG EA_GEA2_HEADER = offsetof(GEA2, szName);
// The buffers are filled by these offsets, so padding added to the records must stop the build
// rather than shift the fields.
static_assert(EA_LIST_HEADER == 4 && EA_FEA2_HEADER == 8 && EA_GEA2_HEADER == 5);
static_assert(offsetof(GEA2LIST, list) == EA_LIST_HEADER);
// A FEA2LIST holding nothing is just its size field.
constexpr ULONG EA_EMPTY_LIST_SIZE = EA_LIST_HEADER;

// Copies bytes because a word may lie at an odd address: after a name of 4 characters the value
// starts at offset 4 + 8 + 4 + 1 = 17.
USHORT EaGetWord(const BYTE* p) {
    USHORT w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

void EaPutWord(BYTE* p, USHORT w) {
    std::memcpy(p, &w, sizeof w);
}

// Finds the text of the first attribute in the list the platform
// returned. The type and length words come from the file, so every piece
// is checked against the attribute's own size before it is read.
APIRET EaFindText(const BYTE* list, ULONG listSize, const BYTE** text, USHORT* textLen) {
    ULONG cbList;
    std::memcpy(&cbList, list, sizeof cbList);
    // The later bounds rest on cbList, so it must not exceed the buffer whatever the list claims.
    if (cbList > listSize) cbList = listSize;
    if (cbList < EA_LIST_HEADER + EA_FEA2_HEADER) return ERROR_INVALID_EA_NAME;
    const BYTE* fea = list + EA_LIST_HEADER;
    BYTE cbName = fea[offsetof(FEA2, cbName)];
    USHORT cbValue = EaGetWord(fea + offsetof(FEA2, cbValue));
    ULONG valueOffset = EA_LIST_HEADER + EA_FEA2_HEADER + cbName + 1;
    // An attribute with no value counts as not there.
    if (cbValue == 0) return ERROR_INVALID_EA_NAME;
    if (valueOffset + cbValue > cbList) return ERROR_INVALID_DATA;

    const BYTE* value = list + valueOffset;
    ULONG avail = cbValue;
    if (avail < 2) return ERROR_INVALID_DATA;
    if (EaGetWord(value) == EAT_MVMT) {
        // type, code page, entry count, then the entries
        if (avail < 6) return ERROR_INVALID_DATA;
        // Of a multi-value attribute only the first entry is used; with the 6 header bytes
        // skipped, it reads like a plain value.
        if (EaGetWord(value + 4) == 0) return ERROR_INVALID_EA_NAME;
        value += 6;
        avail -= 6;
    }
    if (avail < 4) return ERROR_INVALID_DATA;
    USHORT type = EaGetWord(value);
    USHORT len = EaGetWord(value + 2);
    if (len == 0) return ERROR_INVALID_EA_NAME;
    if (type != EAT_ASCII) return ERROR_INVALID_DATA;
    // avail is at least 4 here, so the unsigned subtraction cannot wrap.
    if (len > avail - 4) return ERROR_INVALID_DATA;
    *text = value + 4;
    *textLen = len;
    return NO_ERROR;
}

}  // namespace

// length brings in the buffer's size and returns the text length plus terminator, also with
// ERROR_BUFFER_OVERFLOW, so a null buffer with length 0 asks for the size. A file without
// attributes gives success and length 0; a missing name among others gives ERROR_INVALID_EA_NAME
// and leaves length alone.
APIRET EaReadAscii(const char* path, const char* name, char* buffer, ULONG* length) {
    if (path == nullptr || name == nullptr || length == nullptr || *name == '\0')
        return ERROR_INVALID_PARAMETER;
    size_t nameLen = std::strlen(name);
    if (nameLen > 255) return ERROR_INVALID_PARAMETER;
    // This also supplies the terminator, since only the text's own bytes are copied later.
    if (buffer != nullptr) std::memset(buffer, 0, *length);

    FILESTATUS4 status{};
    APIRET rc = DosQueryPathInfo(path, FIL_QUERYEASIZE, &status, sizeof status);
    if (rc != NO_ERROR) return rc;
    if (status.cbList <= EA_EMPTY_LIST_SIZE) {
        *length = 0;
        return NO_ERROR;
    }

    ULONG geaSize = static_cast<ULONG>(nameLen) + EA_LIST_HEADER + EA_GEA2_HEADER + 1;
    // Even when the file's attributes are small, twice geaSize leaves room for an entry with the
    // name and no value.
    ULONG feaSize = 2 * (geaSize > status.cbList ? geaSize : status.cbList);
    BYTE* gea = static_cast<BYTE*>(std::calloc(1, geaSize));
    BYTE* fea = static_cast<BYTE*>(std::calloc(1, feaSize));
    if (gea == nullptr || fea == nullptr) {
        std::free(gea);
        std::free(fea);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    std::memcpy(gea, &geaSize, sizeof geaSize);
    gea[EA_LIST_HEADER + offsetof(GEA2, cbName)] = static_cast<BYTE>(nameLen);
    std::memcpy(gea + EA_LIST_HEADER + EA_GEA2_HEADER, name, nameLen + 1);
    std::memcpy(fea, &feaSize, sizeof feaSize);

    EAOP2 op{};
    op.fpGEA2List = reinterpret_cast<GEA2LIST*>(gea);
    op.fpFEA2List = reinterpret_cast<FEA2LIST*>(fea);
    rc = DosQueryPathInfo(path, FIL_QUERYEASFROMLIST, &op, sizeof op);
    if (rc == NO_ERROR) {
        const BYTE* text = nullptr;
        USHORT textLen = 0;
        rc = EaFindText(fea, feaSize, &text, &textLen);
        if (rc == NO_ERROR) {
            ULONG needed = textLen + 1u;
            if (*length < needed) {
                rc = ERROR_BUFFER_OVERFLOW;
            } else if (buffer != nullptr) {
                std::memcpy(buffer, text, textLen);
            }
            *length = needed;
        }
    }
    // Freed only now, because text points into fea.
    std::free(gea);
    std::free(fea);
    return rc;
}

// An empty text writes a value of size 0, which removes the attribute.
APIRET EaWriteAscii(HFILE file, const char* name, const char* text) {
    if (file == 0 || name == nullptr || *name == '\0' || text == nullptr) return ERROR_INVALID_PARAMETER;
    size_t nameLen = std::strlen(name);
    size_t textLen = std::strlen(text);
    // The name length is a byte and the value size a 16-bit word.
    if (nameLen > 255 || textLen > 0xFFFF - 4) return ERROR_INVALID_PARAMETER;

    // Type and length words come before the text: 5 characters make a value of 9 bytes. The
    // longest text, 65531, just fits the 16-bit size.
    ULONG valueSize = textLen ? static_cast<ULONG>(textLen) + 4 : 0;
    ULONG listSize = EA_LIST_HEADER + EA_FEA2_HEADER + static_cast<ULONG>(nameLen) + 1 + valueSize;
    BYTE* list = static_cast<BYTE*>(std::calloc(1, listSize));
    if (list == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
    std::memcpy(list, &listSize, sizeof listSize);
    BYTE* fea = list + EA_LIST_HEADER;
    fea[offsetof(FEA2, fEA)] = 0;
    fea[offsetof(FEA2, cbName)] = static_cast<BYTE>(nameLen);
    EaPutWord(fea + offsetof(FEA2, cbValue), static_cast<USHORT>(valueSize));
    std::memcpy(fea + EA_FEA2_HEADER, name, nameLen + 1);
    if (valueSize) {
        BYTE* value = fea + EA_FEA2_HEADER + nameLen + 1;
        EaPutWord(value, EAT_ASCII);
        EaPutWord(value + 2, static_cast<USHORT>(textLen));
        std::memcpy(value + 4, text, textLen);
    }

    EAOP2 op{};
    op.fpFEA2List = reinterpret_cast<FEA2LIST*>(list);
    op.fpGEA2List = nullptr;
    // For setting, this level takes an EAOP2 and writes its FEA2 list, despite the query in its
    // name.
    APIRET rc = DosSetFileInfo(file, FIL_QUERYEASIZE, &op, sizeof op);
    std::free(list);
    return rc;
}
