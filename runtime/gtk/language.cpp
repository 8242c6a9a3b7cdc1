// SPDX-License-Identifier: MIT
// Linux back end: our texts in the desktop's language, through gettext and the catalogues
// installed with the run-time (po/). GTK's start-up sets the locale from the environment;
// gettext follows LC_MESSAGES (and LANGUAGE). Numbers are ours to write (plot/readout.h),
// so LC_NUMERIC, which that start-up sets too, changes none of them.
#include <dlfcn.h>
#include <libintl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <utility>

#include "backend.h"
#include "plot/text.h"

namespace backend {
namespace {

constexpr const char* kDomain = "plorvik";

const char* text(const char* english)
{
    return ::dgettext(kDomain, english);
}

const char* plural(const char* singular, const char* plural, unsigned long n)
{
    return ::dngettext(kDomain, singular, plural, n);
}

// The folder of the file this code was loaded from: libplorvik.so.1, or the program
// that has the run-time linked in.
std::string own_folder()
{
    Dl_info info{};
    std::string file;
    if (::dladdr(reinterpret_cast<void*>(&own_folder), &info) != 0 && info.dli_fname != nullptr &&
        std::string(info.dli_fname).find('/') != std::string::npos)
        file = info.dli_fname;
    else
        file = "/proc/self/exe";  // the main program's name as given may be a bare one
    char resolved[PATH_MAX];
    if (::realpath(file.c_str(), resolved) == nullptr) return {};
    const std::string path = resolved;
    return path.substr(0, path.rfind('/'));
}

// Only the user running us, or root, can have changed it: owned by either, and writable by
// no group or other user.
bool kept_by_us(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && (st.st_uid == 0 || st.st_uid == ::geteuid()) &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Whether `folder` holds our catalogues, each kept by us, in folders kept by us from
// `prefix` down: a catalogue is read as trusted, glibc trusting its offsets.
bool holds_catalogues(const std::string& prefix, const std::string& folder)
{
    for (const char* language : {PLORVIK_LANGUAGES}) {
        const std::string mo = folder + "/" + language + "/LC_MESSAGES/" + kDomain + ".mo";
        if (::access(mo.c_str(), R_OK) != 0) continue;
        bool kept = kept_by_us(prefix);
        for (std::string::size_type slash = mo.find('/', prefix.size() + 1); kept; slash = mo.find('/', slash + 1)) {
            kept = kept_by_us(mo.substr(0, slash));
            if (slash == std::string::npos) break;
        }
        if (kept) return true;
    }
    return false;
}

bool ends_with(const std::string& path, const std::string& tail)
{
    return path.size() > tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0 &&
           path[path.size() - tail.size() - 1] == '/';
}

// Where our catalogues are: the build tree's own, for the program and the library in the
// build tree they were made in; else the installed tree's, found from the program's or
// the library's folder when that is the installed layout's bin or lib folder, so that an
// installed tree may move, and only when that tree is kept by us (above); else the
// configured place. Never a folder merely beside the file: a copy of the program in a
// folder of anyone's would read whatever catalogue was put there, and glibc trusts a
// catalogue's offsets as it reads them.
std::string catalogue_folder()
{
    const std::string here = own_folder();
    if (here == PLORVIK_BUILD_BINDIR || here == PLORVIK_BUILD_LIBDIR) return PLORVIK_BUILD_LOCALEDIR;
    const std::pair<const char*, const char*> installed[] = {{PLORVIK_INSTALL_BINDIR, PLORVIK_LOCALE_FROM_BINDIR},
                                                             {PLORVIK_INSTALL_LIBDIR, PLORVIK_LOCALE_FROM_LIBDIR}};
    for (const auto& [layout, relative] : installed) {
        if (!ends_with(here, layout)) continue;
        const std::string prefix = here.substr(0, here.size() - std::string(layout).size() - 1);
        char resolved[PATH_MAX];
        if (::realpath((here + "/" + relative).c_str(), resolved) == nullptr) continue;
        const std::string folder = resolved;
        if (folder.rfind(prefix + "/", 0) == 0 && holds_catalogues(prefix, folder)) return folder;
    }
    return PLORVIK_LOCALEDIR;
}

}  // namespace

// Our gettext catalogues, bound for the translator.
plot::Translator user_language()
{
    ::bindtextdomain(kDomain, catalogue_folder().c_str());
    ::bind_textdomain_codeset(kDomain, "UTF-8");
    return {text, plural};
}

}  // namespace backend
