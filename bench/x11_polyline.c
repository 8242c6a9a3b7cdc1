// SPDX-License-Identifier: MIT
/* x11_polyline: the benchmark's physical limit on Linux. One plain Xlib window, 640x480,
 * that draws the same 100 samples of y = -10 x^2 as a polyline and nothing else.
 *
 *   x11_polyline [TITLE]     closes on the window manager's close button or any key
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdio.h>
#include <string.h>

enum { kPoints = 100, kWidth = 640, kHeight = 480, kMargin = 20 };

/* Scales the samples into the window as it is now, y pointing down on screen. */
static void draw(Display *display, Window window, GC gc, const double *xs, const double *ys)
{
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    const double w = attributes.width - 2 * kMargin, h = attributes.height - 2 * kMargin;
    XPoint points[kPoints];
    for (int i = 0; i < kPoints; ++i) {
        points[i].x = (short)(kMargin + xs[i] / xs[kPoints - 1] * w);
        points[i].y = (short)(kMargin + ys[i] / ys[kPoints - 1] * h);
    }
    XDrawLines(display, window, gc, points, kPoints, CoordModeOrigin);
}

int main(int argc, char *argv[])
{
    const char *title = argc > 1 ? argv[1] : "x11 polyline";
    double xs[kPoints], ys[kPoints];
    for (int i = 0; i < kPoints; ++i) {
        xs[i] = i / 100.0;
        ys[i] = -10 * xs[i] * xs[i];
    }

    Display *display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "x11_polyline: cannot open display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, kWidth, kHeight, 0,
                                        BlackPixel(display, screen), WhitePixel(display, screen));
    XStoreName(display, window, title);
    Atom wm_delete = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &wm_delete, 1);
    XSelectInput(display, window, ExposureMask | KeyPressMask);
    GC gc = XCreateGC(display, window, 0, NULL);
    XSetForeground(display, gc, BlackPixel(display, screen));
    XMapWindow(display, window);

    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == Expose && event.xexpose.count == 0)
            draw(display, window, gc, xs, ys);
        else if (event.type == KeyPress ||
                 (event.type == ClientMessage && (Atom)event.xclient.data.l[0] == wm_delete))
            break;
    }
    XFreeGC(display, gc);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return 0;
}
