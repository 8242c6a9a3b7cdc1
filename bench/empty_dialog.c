// SPDX-License-Identifier: MIT
/* empty_dialog: the benchmark's floor for our toolkit. A modal GtkDialog of plorvik's size
 * with an OK button and nothing drawn, started and run the way plorvik's GTK back end does.
 *
 *   empty_dialog [TITLE]     ends on OK, Enter, Escape or the close button
 */
#include <gtk/gtk.h>

int main(int argc, char *argv[])
{
    const char *title = argc > 1 ? argv[1] : "empty dialog";
    if (!gtk_init_check(NULL, NULL)) {
        g_printerr("empty_dialog: cannot open display\n");
        return 1;
    }
    GtkWidget *dialog = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(dialog), title);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_default_size(GTK_WINDOW(dialog), 640, 480);
    GtkWidget *ok = gtk_dialog_add_button(GTK_DIALOG(dialog), "_OK", GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    gtk_widget_grab_focus(ok);
    gtk_widget_show_all(dialog);
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    return 0;
}
