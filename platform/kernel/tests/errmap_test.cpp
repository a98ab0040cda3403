// The errno translation is what the kernel's README says it is: the table
// there is read and every row checked against ErrnoToOs2, and every errno
// the table does not name must give the general failure.
#include "kernel/errmap.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "os2/errors.h"

namespace {

// The errno values by name; the names C spells two ways for one value are
// added, as the table may use either.
std::map<std::string, int> ErrnoNames() {
    std::map<std::string, int> names;
    for (int err = 1; err < 256; ++err) {
        if (const char* name = strerrorname_np(err)) names[name] = err;
    }
    names["ENOTSUP"] = ENOTSUP;
    names["EWOULDBLOCK"] = EWOULDBLOCK;
    names["EDEADLOCK"] = EDEADLOCK;
    return names;
}

std::string Trim(const std::string& s) {
    std::size_t b = s.find_first_not_of(' ');
    std::size_t e = s.find_last_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

struct Row {
    std::string names;  // "ENOSPC, EDQUOT, EFBIG"
    APIRET rc;          // the number the second column starts with
};

// The rows of the table under "## Errors from errno".
std::vector<Row> ReadmeRows() {
    std::ifstream in(KERNEL_README);
    EXPECT_TRUE(in) << KERNEL_README;
    std::vector<Row> rows;
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) {
            inSection = line.find("Errors from errno") != std::string::npos;
            continue;
        }
        if (!inSection || line.rfind("| ", 0) != 0) continue;
        std::vector<std::string> cells;
        std::stringstream cellsIn(line.substr(1));
        for (std::string cell; std::getline(cellsIn, cell, '|');) cells.push_back(Trim(cell));
        if (cells.size() < 2 || cells[0] == "errno") continue;
        rows.push_back({cells[0], APIRET(std::strtoul(cells[1].c_str(), nullptr, 10))});
    }
    return rows;
}

TEST(ErrmapTest, TheReadmeTableIsTheTranslation) {
    const std::map<std::string, int> names = ErrnoNames();
    const std::vector<Row> rows = ReadmeRows();
    ASSERT_GE(rows.size(), 10u) << "the table was not found in " << KERNEL_README;
    std::map<int, APIRET> listed;
    for (const Row& row : rows) {
        EXPECT_NE(row.rc, 0u) << row.names << ": no code";
        std::stringstream namesIn(row.names);
        for (std::string name; std::getline(namesIn, name, ',');) {
            name = Trim(name);
            auto it = names.find(name);
            ASSERT_NE(it, names.end()) << "no errno is called " << name;
            listed[it->second] = row.rc;
            EXPECT_EQ(os2::kernel::ErrnoToOs2(it->second), row.rc) << name;
        }
    }
    // What the table leaves out is the general failure.
    for (int err = 1; err < 256; ++err) {
        if (listed.count(err) != 0) continue;
        const char* name = strerrorname_np(err);
        EXPECT_EQ(os2::kernel::ErrnoToOs2(err), APIRET(ERROR_GEN_FAILURE))
            << (name ? name : std::to_string(err)) << " is translated but not in the table";
    }
}

}  // namespace
