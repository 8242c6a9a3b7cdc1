/* SPDX-License-Identifier: MIT */
/* A plain C program that forks: a pop-up in the parent ("parent first"), then a call in a
 * child made with fork(), which shares the parent's connection to the display, then a
 * second pop-up in the parent once the child has ended ("parent again"). Prints each
 * status as it comes. */
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <plorvik/graph_popup.h>

static const double x[2] = {0, 1};
static const double y[2] = {1, 0};

int main(void)
{
    int status = XYGraphPopup("parent first", x, y, 2, kTypeDouble, kTypeDouble);
    printf("parent %d\n", status);
    fflush(stdout);

    const pid_t child = fork();
    if (child == 0) {
        status = XYGraphPopup("in the child", x, y, 2, kTypeDouble, kTypeDouble);
        printf("child %d\n", status);
        exit(0);
    }
    int ended = 0;
    waitpid(child, &ended, 0);
    printf("child ended %d\n", WIFEXITED(ended) ? WEXITSTATUS(ended) : -WTERMSIG(ended));
    fflush(stdout);

    status = XYGraphPopup("parent again", x, y, 2, kTypeDouble, kTypeDouble);
    printf("parent %d\n", status);
    return 0;
}
