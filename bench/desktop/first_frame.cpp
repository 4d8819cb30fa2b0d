// Waits for the first frame an X client paints with real content, and prints the wall-clock
// time it reached the screen, in milliseconds since the Unix epoch (one line, then exits).
//
//   korvane-first-frame [min colours]     (DISPLAY names the screen to watch)
//
// It prints "ready" once it watches, so the caller starts the program to be timed only
// then. The screen is read again on every X damage event: a frame counts once the screen
// holds more than <min colours> (default 16) distinct colours, which a blank or
// single-colour window never does and any rendered text does. Exits 1 after 60 s.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>

namespace {

double now_epoch_ms() {
  using namespace std::chrono;
  return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

// Distinct colours of the screen, sampled on a grid (enough to tell text from a blank page).
std::size_t screen_colours(Display* display, Window root, int width, int height) {
  XImage* image = XGetImage(display, root, 0, 0, width, height, AllPlanes, ZPixmap);
  if (image == nullptr) return 0;
  std::unordered_set<unsigned long> colours;
  for (int y = 0; y < height; y += 2) {
    for (int x = 0; x < width; x += 2) colours.insert(XGetPixel(image, x, y));
  }
  XDestroyImage(image);
  return colours.size();
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t min_colours = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 16;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "korvane-first-frame: cannot open display\n");
    return 2;
  }
  int event_base = 0, error_base = 0;
  if (!XDamageQueryExtension(display, &event_base, &error_base)) {
    std::fprintf(stderr, "korvane-first-frame: no DAMAGE extension\n");
    return 2;
  }
  const Window root = DefaultRootWindow(display);
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, root, &attributes);
  // Child windows draw into the root's area, so its damage covers every window.
  const Damage damage = XDamageCreate(display, root, XDamageReportNonEmpty);
  XSync(display, False);
  std::printf("ready\n");
  std::fflush(stdout);

  const double deadline = now_epoch_ms() + 60000;
  pollfd watch{ConnectionNumber(display), POLLIN, 0};
  while (now_epoch_ms() < deadline) {
    if (XPending(display) == 0 && poll(&watch, 1, 100) <= 0) continue;
    bool damaged = false;
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == event_base + XDamageNotify) damaged = true;
    }
    if (!damaged) continue;
    const double seen = now_epoch_ms();
    XDamageSubtract(display, damage, None, None);
    if (screen_colours(display, root, attributes.width, attributes.height) > min_colours) {
      std::printf("%.1f\n", seen);
      return 0;
    }
  }
  std::fprintf(stderr, "korvane-first-frame: nothing painted within 60 s\n");
  return 1;
}
