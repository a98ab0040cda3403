/*
 * Keeps the process's current drives behind one mutex and hands out shared pointers, so a caller
 * can go on using a drive that the table has let go.
 */
#include "cdrom/drive_table.h"

#include <cctype>
#include <mutex>

namespace os2::cdrom {
namespace {

struct Table {
    std::mutex mu;
    std::vector<std::shared_ptr<Drive>> drives;
};

// Function-local, so a program's static initialisers may configure drives
// in any order.
Table& TheTable() {
    static Table t;
    return t;
}

}  // namespace

std::shared_ptr<Drive> FindDrive(char letter) {
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    Table& t = TheTable();
    std::lock_guard lk(t.mu);
    for (auto& d : t.drives)
        if (d->Letter() == letter) return d;
    return nullptr;
}

std::vector<std::shared_ptr<Drive>> AllDrives() {
    Table& t = TheTable();
    std::lock_guard lk(t.mu);
    return t.drives;
}

void ReplaceDrives(std::vector<std::shared_ptr<Drive>> drives) {
    Table& t = TheTable();
    std::lock_guard lk(t.mu);
    // Retire takes each drive's mutex while the table's is held, so code holding a drive's mutex
    // must not call into the table.
    for (auto& d : t.drives) d->Retire();
    t.drives = std::move(drives);
}

}  // namespace os2::cdrom
