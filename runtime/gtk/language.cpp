// SPDX-License-Identifier: MIT
// Linux back end: our texts in the desktop's language, through gettext and the catalogues
// installed with the run-time (po/). GTK's start-up sets the locale from the environment;
// gettext follows LC_MESSAGES (and LANGUAGE). Numbers are ours to write (plot/readout.h),
// so LC_NUMERIC, which that start-up sets too, changes none of them.
#include <dlfcn.h>
#include <libintl.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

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

bool holds_catalogues(const std::string& folder)
{
    for (const char* language : {PLORVIK_LANGUAGES})
        if (::access((folder + "/" + language + "/LC_MESSAGES/" + kDomain + ".mo").c_str(), R_OK) == 0) return true;
    return false;
}

// Where our catalogues are: beside the file in the build tree (the program's folder, or
// the library's parent), else where the installed tree has them relative to the program
// or the library, so that an installed tree may move; else the configured place.
std::string catalogue_folder()
{
    const std::string here = own_folder();
    if (!here.empty()) {
        for (const char* relative : {"locale", "../locale", PLORVIK_LOCALE_FROM_BINDIR, PLORVIK_LOCALE_FROM_LIBDIR}) {
            const std::string folder = here + "/" + relative;
            if (holds_catalogues(folder)) return folder;
        }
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
