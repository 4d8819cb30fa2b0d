// Test helper: saves the X screen as PNG and prints how many distinct colours it holds,
// so a test can tell a rendered window from a blank one.
//   korvane-test-screenshot <output.png>

#include <gtk/gtk.h>

#include <cstdio>
#include <set>

int main(int argc, char** argv) {
  if (argc != 2 || !gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "usage: korvane-test-screenshot <output.png> (needs a display)\n");
    return 2;
  }
  GdkWindow* root = gdk_get_default_root_window();
  const int width = gdk_window_get_width(root);
  const int height = gdk_window_get_height(root);
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, 0, 0, width, height);
  if (shot == nullptr) return 1;

  std::set<guint32> colours;
  const int channels = gdk_pixbuf_get_n_channels(shot);
  const int stride = gdk_pixbuf_get_rowstride(shot);
  const guchar* pixels = gdk_pixbuf_read_pixels(shot);
  for (int y = 0; y < height; y += 2) {
    for (int x = 0; x < width; x += 2) {
      const guchar* p = pixels + y * stride + x * channels;
      colours.insert((guint32(p[0]) << 16) | (guint32(p[1]) << 8) | p[2]);
    }
  }
  GError* error = nullptr;
  if (!gdk_pixbuf_save(shot, argv[1], "png", &error, nullptr)) {
    std::fprintf(stderr, "%s\n", error->message);
    return 1;
  }
  std::printf("{\"width\":%d,\"height\":%d,\"colours\":%zu}\n", width, height, colours.size());
  g_object_unref(shot);
  return 0;
}
