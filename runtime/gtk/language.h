// SPDX-License-Identifier: MIT
// Linux back end: our texts in the desktop's language (see language.cpp).
#pragma once

namespace backend {

// Binds our gettext catalogues and makes the core's texts (plot/text.h) go through them;
// once per process, on the first pop-up's way in.
void use_desktop_language();

}  // namespace backend
