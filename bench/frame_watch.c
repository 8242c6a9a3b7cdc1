// SPDX-License-Identifier: MIT
/* frame_watch: watches an X display from outside for a window with a given title and reports
 * when it first showed its final picture. Used by launch_to_frame.py.
 *
 *   frame_watch [-v] [-w | -f] TITLE [SETTLE_MS [TIMEOUT_MS [INTERVAL_MS]]]
 *
 * -v also prints "change T" on stderr for every grab that differs from the one before: where a
 * program paints more than once, this shows when each picture arrived.
 * -w keeps watching after the first frame and prints a "frame" line for every picture that
 * settles after a change, until the window goes or the time is up: interaction.py times
 * the answer to each event this way.
 * -f follows the window instead: it never decides that a picture is final, but prints
 * "change T WxH UNIFORM" on stdout for every grab that differs from the one before (T is when
 * the grab's reply arrived; UNIFORM is 1 for a picture of one colour) until TIMEOUT_MS or
 * until it is stopped. scale.py uses it and decides itself when the program has finished
 * drawing.
 * Prints "ready" once connected, then (times are CLOCK_MONOTONIC seconds, the clock behind
 * Python's time.monotonic(), so the caller can subtract its own launch time):
 *   window ID T      the titled window became viewable at T
 *   frame T GRABS WxH  the picture stopped changing; T is the first grab of the unchanged run
 *   timeout          either did not happen in time (exit status 1)
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static int x_error_seen;

/* A window can go away or be unmapped between two of our requests; that is not fatal here. */
static int on_x_error(Display *display, XErrorEvent *event)
{
    (void)display;
    (void)event;
    x_error_seen = 1;
    return 0;
}

static double now(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

static void sleep_ms(double ms)
{
    struct timespec ts = {(time_t)(ms / 1000), (long)((ms - (double)(time_t)(ms / 1000) * 1000) * 1e6)};
    nanosleep(&ts, NULL);
}

static int has_title(Display *display, Window window, const char *title, Atom net_wm_name, Atom utf8)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *value = NULL;
    int match = 0;
    /* _NET_WM_NAME first (UTF-8, what GTK, Tk and wine set); WM_NAME for plain Xlib clients. */
    if (XGetWindowProperty(display, window, net_wm_name, 0, 1024, False, utf8, &type, &format,
                           &count, &after, &value) == Success && value != NULL) {
        match = strcmp((const char *)value, title) == 0;
        XFree(value);
        if (match) return 1;
    }
    char *name = NULL;
    if (XFetchName(display, window, &name) && name != NULL) {
        match = strcmp(name, title) == 0;
        XFree(name);
    }
    return match;
}

/* Searches root's children and, under a window manager, their children (frame -> client). */
static Window find_viewable(Display *display, Window parent, int depth, const char *title,
                            Atom net_wm_name, Atom utf8)
{
    Window root_return, parent_return, *children = NULL, found = None;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root_return, &parent_return, &children, &count)) return None;
    for (unsigned int i = count; i-- > 0 && found == None;) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) ||
            attributes.map_state != IsViewable)
            continue;
        if (has_title(display, children[i], title, net_wm_name, utf8))
            found = children[i];
        else if (depth > 1)
            found = find_viewable(display, children[i], depth - 1, title, net_wm_name, utf8);
    }
    if (children != NULL) XFree(children);
    return found;
}

/* A picture that is one colour everywhere is an unpainted window, never the final frame. */
static int uniform(const XImage *image)
{
    const size_t row = (size_t)image->bytes_per_line;
    const size_t used = (size_t)image->width * (size_t)(image->bits_per_pixel / 8);
    const size_t pixel = (size_t)(image->bits_per_pixel / 8);
    for (int y = 0; y < image->height; ++y) {
        const char *line = image->data + (size_t)y * row;
        for (size_t x = 0; x < used; x += pixel)
            if (memcmp(line + x, image->data, pixel) != 0) return 0;
    }
    return 1;
}

int main(int argc, char *argv[])
{
    int verbose = 0, keep_watching = 0, follow = 0;
    while (argc > 1 && (strcmp(argv[1], "-v") == 0 || strcmp(argv[1], "-w") == 0 || strcmp(argv[1], "-f") == 0)) {
        if (argv[1][1] == 'v') verbose = 1;
        else if (argv[1][1] == 'w') keep_watching = 1;
        else follow = 1;
        --argc;
        ++argv;
    }
    if (argc < 2) {
        fprintf(stderr, "usage: frame_watch [-v] [-w | -f] TITLE [SETTLE_MS [TIMEOUT_MS [INTERVAL_MS]]]\n");
        return 2;
    }
    const char *title = argv[1];
    const double settle = (argc > 2 ? atof(argv[2]) : 300) / 1000;
    const double timeout = (argc > 3 ? atof(argv[3]) : 20000) / 1000;
    const double interval_ms = argc > 4 ? atof(argv[4]) : 1;

    Display *display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "frame_watch: cannot open display\n");
        return 2;
    }
    XSetErrorHandler(on_x_error);
    const Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    printf("ready\n");
    fflush(stdout);

    const double deadline = now() + timeout;
    Window window = None;
    while (window == None) {
        if (now() > deadline) {
            printf("timeout\n");
            return 1;
        }
        window = find_viewable(display, DefaultRootWindow(display), 3, title, net_wm_name, utf8);
        if (window == None) sleep_ms(interval_ms);
    }
    printf("window %lu %.6f\n", (unsigned long)window, now());
    fflush(stdout);

    /* Compare each grab with the one before; keep the previous one's bytes. */
    char *previous = NULL;
    size_t previous_size = 0;
    int previous_w = 0, previous_h = 0;
    double run_start = 0;
    int have_run = 0;
    long grabs = 0;
    while (now() <= deadline) {
        XWindowAttributes attributes;
        x_error_seen = 0;
        const double t = now();
        XImage *image = NULL;
        if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
            image = XGetImage(display, window, 0, 0, (unsigned)attributes.width,
                              (unsigned)attributes.height, AllPlanes, ZPixmap);
        const double replied = now();
        if (image == NULL || x_error_seen) {
            if (image != NULL) XDestroyImage(image);
            if (keep_watching && grabs > 0) { /* the window went: done */
                printf("gone\n");
                free(previous);
                XCloseDisplay(display);
                return 0;
            }
            have_run = 0;
            sleep_ms(interval_ms);
            continue;
        }
        ++grabs;
        const size_t size = (size_t)image->bytes_per_line * (size_t)image->height;
        const int same = previous != NULL && size == previous_size && image->width == previous_w &&
                         image->height == previous_h && memcmp(previous, image->data, size) == 0;
        if (!same) {
            if (verbose) fprintf(stderr, "change %.6f %dx%d\n", t, image->width, image->height);
            if (follow) {
                /* Stamped when the grab's reply came: an X server busy with one long request
                 * (a big path rasterised) answers the grab only after it, with the picture
                 * as it is then, so the time it was asked for would be too early. */
                printf("change %.6f %dx%d %d\n", replied, image->width, image->height, uniform(image));
                fflush(stdout);
            }
            free(previous);
            previous = malloc(size);
            memcpy(previous, image->data, size);
            previous_size = size;
            previous_w = image->width;
            previous_h = image->height;
            have_run = !uniform(image);
            run_start = t;
        } else if (!follow && have_run && t - run_start >= settle) {
            printf("frame %.6f %ld %dx%d\n", run_start, grabs, image->width, image->height);
            if (keep_watching) {
                fflush(stdout);
                have_run = 0;
                XDestroyImage(image);
                sleep_ms(interval_ms);
                continue;
            }
            XDestroyImage(image);
            free(previous);
            XCloseDisplay(display);
            return 0;
        }
        XDestroyImage(image);
        sleep_ms(interval_ms);
    }
    printf("timeout\n");
    free(previous);
    XCloseDisplay(display);
    return 1;
}
