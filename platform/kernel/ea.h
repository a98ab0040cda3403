// Extended attributes over Linux xattrs. The EA ".CDDBCATEGORY" is the
// xattr "user..CDDBCATEGORY"; its value is the EA value bytes as the
// program wrote them (type word, length word, text). EA names are
// compared without regard to case, as the system does, and stored in
// upper case.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "os2/dosfile.h"

namespace os2::kernel {

// The file whose EAs are meant: an open descriptor, or else a path.
struct EaTarget {
    int fd = -1;
    const char* path = nullptr;  // Linux path, used when fd < 0
};

// FILESTATUS4.cbList: the FEA2LIST size that holds every EA of the file;
// 4 (the empty list) when it has none or its file system keeps none.
APIRET EaListSize(const EaTarget& t, ULONG* cbList);
// Level 3: fills op->fpFEA2List with the EAs that op->fpGEA2List names.
APIRET EaQuery(const EaTarget& t, EAOP2* op);
// What a set changed: each xattr it touched with its value before (nullopt:
// absent then), in the order of the changes.
struct EaUndo {
    std::vector<std::pair<std::string, std::optional<std::vector<BYTE>>>> before;
};

// Level 2 set: sets each EA of the list, or removes it when cbValue is 0.
// All or nothing: a set that fails part way puts back what it changed.
// With undo, what it changed is kept there for EaRestore, so that a
// caller whose next step fails can take the whole set back.
APIRET EaSet(const EaTarget& t, EAOP2* op, EaUndo* undo = nullptr);
// Puts back what a set changed, latest change first.
void EaRestore(const EaTarget& t, const EaUndo& undo);
// Replaces the EAs of dst by those of src. ERROR_EAS_NOT_SUPPORTED only
// when src has EAs that dst's file system cannot keep.
APIRET EaCopyAll(int srcFd, int dstFd);

}  // namespace os2::kernel
