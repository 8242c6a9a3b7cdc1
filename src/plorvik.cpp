// SPDX-License-Identifier: MIT
// plorvik: shows the parabola y = -10 x^2 as an XY graph in a modal pop-up.
#include "graph_popup.h"
#include "sample_table.h"

int main(int argc, char* argv[])
{
    (void)argc;
    (void)argv;

    double xwaarden[kAantalPunten];
    double ywaarden[kAantalPunten];
    vul_tabel(xwaarden, ywaarden);

    const int status = XYGraphPopup("y tegen x", xwaarden, ywaarden, kAantalPunten, kTypeDouble,
                                    kTypeDouble);
    // A failed pop-up means no graph was shown; say so in the exit status.
    return status == kPopupOk ? 0 : 1;
}
