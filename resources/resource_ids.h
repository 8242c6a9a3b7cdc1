// SPDX-License-Identifier: MIT
// Identifiers of plorvik's Windows resources, shared by plorvik.rc and the Windows back end.
// Plain #defines and include guards only: windres' preprocessor reads this file too.
#ifndef PLORVIK_RESOURCE_IDS_H
#define PLORVIK_RESOURCE_IDS_H

// The icon group; the back end loads it with ::LoadIconW(module, MAKEINTRESOURCEW(kIconId)).
#define kIconId 1
// The program's name in the string table.
#define kNameStringId 65535

#endif
