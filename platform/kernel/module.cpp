// Dynamic modules over dlopen, counted per file: the same file loaded
// twice is one handle that needs two frees, so a probe's free never
// unloads a library that a running grab still uses.
//
// A name with a path (a drive, "\" or "/") is loaded from that path. A
// bare name is looked for in the directories of OS2_LIBPATH (separated
// by ";" or ":"; default: the executable's directory), first as given and
// then ignoring case; ".DLL" is added to a name without an extension.
#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/diag.h"
#include "kernel/paths.h"
#include "os2/dosmodule.h"

using namespace os2::kernel;

namespace {

struct Module {
    void* dl = nullptr;
    ULONG loads = 0;
    dev_t dev = 0;
    ino_t ino = 0;
    std::string linuxPath;
};

struct ModuleTable {
    std::mutex mu;
    std::map<HMODULE, Module> modules;
    HMODULE next = 1;
};

ModuleTable& Table() {
    static ModuleTable t;
    return t;
}

void CopyFailName(PSZ dest, ULONG size, PCSZ name) {
    if (dest == nullptr || size == 0) return;
    size_t n = name ? std::strlen(name) : 0;
    if (n >= size) n = size - 1;
    if (n) std::memcpy(dest, name, n);
    dest[n] = '\0';
}

std::string ExecutableDir() {
    std::string buf(PATH_MAX, '\0');
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return ".";
    buf.resize(static_cast<size_t>(n));
    auto slash = buf.find_last_of('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : buf.substr(0, slash));
}

std::vector<std::string> SearchDirs() {
    std::vector<std::string> dirs;
    const char* env = std::getenv("OS2_LIBPATH");
    if (env == nullptr || *env == '\0') {
        dirs.push_back(ExecutableDir());
        return dirs;
    }
    std::string cur;
    for (const char* p = env;; ++p) {
        if (*p == ';' || *p == ':' || *p == '\0') {
            if (!cur.empty()) dirs.push_back(cur);
            cur.clear();
            if (*p == '\0') break;
        } else {
            cur.push_back(*p);
        }
    }
    return dirs;
}

bool IsFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool SameIgnoringCase(const char* a, const std::string& b) {
    return ::strcasecmp(a, b.c_str()) == 0;
}

// The file of a bare module name in dir, or empty.
std::string FindInDir(const std::string& dir, const std::string& file) {
    std::string exact = dir + "/" + file;
    if (IsFile(exact)) return exact;
    std::string found;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            if (SameIgnoringCase(e->d_name, file) && IsFile(dir + "/" + e->d_name)) {
                found = dir + "/" + e->d_name;
                break;
            }
        }
        ::closedir(d);
    }
    return found;
}

bool HasPath(std::string_view name) {
    return name.find_first_of("\\/") != std::string_view::npos || DriveLetterOf(name) != 0;
}

// Resolves the module's file; an OS/2 error when there is none.
APIRET ResolveModule(PCSZ name, std::string* path) {
    std::string_view n(name);
    if (HasPath(n)) {
        APIRET rc = NO_ERROR;
        auto mapped = MapPathToLinux(n, &rc);
        if (!mapped) return rc;
        if (!IsFile(*mapped)) return ERROR_FILE_NOT_FOUND;
        *path = *mapped;
        return NO_ERROR;
    }
    std::string file = Latin1ToUtf8(n);
    if (file.find('.') == std::string::npos) file += ".DLL";
    for (const std::string& dir : SearchDirs()) {
        std::string found = FindInDir(dir, file);
        if (!found.empty()) {
            *path = found;
            return NO_ERROR;
        }
    }
    return ERROR_MOD_NOT_FOUND;
}

}  // namespace

APIRET DosLoadModule(PSZ pszFailName, ULONG cbFailName, PCSZ pszModName, PHMODULE phmod) {
    if (pszModName == nullptr || *pszModName == '\0' || phmod == nullptr) {
        CopyFailName(pszFailName, cbFailName, pszModName);
        return ERROR_INVALID_PARAMETER;
    }
    std::string path;
    APIRET rc = ResolveModule(pszModName, &path);
    struct stat st {};
    if (rc == NO_ERROR && ::stat(path.c_str(), &st) != 0) rc = ERROR_FILE_NOT_FOUND;
    if (rc != NO_ERROR) {
        CopyFailName(pszFailName, cbFailName, pszModName);
        return rc;
    }
    ModuleTable& t = Table();
    std::lock_guard lk(t.mu);
    for (auto& [h, m] : t.modules) {
        if (m.dev == st.st_dev && m.ino == st.st_ino) {
            ++m.loads;
            *phmod = h;
            return NO_ERROR;
        }
    }
    // A name without a slash would send dlopen along the system's library
    // path, to some other file than the one found here.
    std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    void* dl = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (dl == nullptr) {
        // The code says only "bad format"; the loader's text says why (a
        // missing library or symbol, a wrong machine).
        const char* why = ::dlerror();
        os2::diag::Problem("DosLoadModule", why ? why : "cannot load", path);
        CopyFailName(pszFailName, cbFailName, pszModName);
        return ERROR_BAD_FORMAT;
    }
    HMODULE h = t.next++;
    t.modules[h] = Module{dl, 1, st.st_dev, st.st_ino, path};
    *phmod = h;
    return NO_ERROR;
}

APIRET DosFreeModule(HMODULE hmod) {
    ModuleTable& t = Table();
    std::lock_guard lk(t.mu);
    auto it = t.modules.find(hmod);
    if (it == t.modules.end()) return ERROR_INVALID_HANDLE;
    if (--it->second.loads == 0) {
        ::dlclose(it->second.dl);
        t.modules.erase(it);
    }
    return NO_ERROR;
}

APIRET DosQueryProcAddr(HMODULE hmod, ULONG ordinal, PCSZ pszName, PFN* ppfn) {
    if (ppfn == nullptr) return ERROR_INVALID_PARAMETER;
    void* dl = nullptr;
    {
        ModuleTable& t = Table();
        std::lock_guard lk(t.mu);
        auto it = t.modules.find(hmod);
        if (it == t.modules.end()) return ERROR_INVALID_HANDLE;
        dl = it->second.dl;
    }
    // ELF has no ordinals: ordinal n is the export "OS2_ORDINAL_<n>".
    std::string symbol;
    if (ordinal != 0) {
        symbol = "OS2_ORDINAL_" + std::to_string(ordinal);
    } else {
        if (pszName == nullptr || *pszName == '\0') return ERROR_INVALID_PARAMETER;
        symbol = pszName;
    }
    ::dlerror();
    void* sym = ::dlsym(dl, symbol.c_str());
    if (sym == nullptr) return ordinal != 0 ? ERROR_INVALID_ORDINAL : ERROR_PROC_NOT_FOUND;
    *ppfn = reinterpret_cast<PFN>(sym);
    return NO_ERROR;
}

APIRET DosQueryModuleName(HMODULE hmod, ULONG cbName, PCHAR pch) {
    if (pch == nullptr) return ERROR_INVALID_PARAMETER;
    std::string os2;
    {
        ModuleTable& t = Table();
        std::lock_guard lk(t.mu);
        auto it = t.modules.find(hmod);
        if (it == t.modules.end()) return ERROR_INVALID_HANDLE;
        char real[PATH_MAX];
        const std::string& p = it->second.linuxPath;
        std::string linux = ::realpath(p.c_str(), real) ? std::string(real) : p;
        auto named = MapPathFromLinux(linux);
        if (!named) {
            os2::diag::Problem("DosQueryModuleName", "the module's path has no OS/2 name", linux);
            return ERROR_INVALID_NAME;
        }
        os2 = std::move(*named);
    }
    if (os2.size() + 1 > cbName) return ERROR_BAD_LENGTH;
    std::memcpy(pch, os2.c_str(), os2.size() + 1);
    return NO_ERROR;
}
