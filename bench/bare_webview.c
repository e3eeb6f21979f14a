// A bare WebKitGTK window: one web view in one top-level window, loading the address it is given. The
// start-up benchmark runs it beside the host as the fastest a web view can show a page.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static gboolean on_delete(GtkWidget* w, GdkEvent* e, gpointer d) {
  (void)w;
  (void)e;
  (void)d;
  gtk_main_quit();
  return FALSE;
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 2) return 2;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), NULL);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
