/* Another program's window taking the keyboard focus, as when the player switches to a
   mail client: a small window in the screen's lower right corner is mapped and given the
   input focus; it stays until the program is killed. Prints "focused" once it has the focus.
   Usage: shell_game_xfocus */
#include <X11/Xlib.h>
#include <stdio.h>
#include <unistd.h>

int main(void) {
  Display *display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "shell_game_xfocus: cannot open the display\n");
    return 2;
  }
  const int screen = DefaultScreen(display);
  const int x = DisplayWidth(display, screen) - 40, y = DisplayHeight(display, screen) - 40;
  Window window = XCreateSimpleWindow(display, RootWindow(display, screen), x, y, 30, 30, 0, 0,
                                      WhitePixel(display, screen));
  XStoreName(display, window, "Other program");
  XSelectInput(display, window, StructureNotifyMask | FocusChangeMask);
  XMapRaised(display, window);
  XEvent event;
  do XNextEvent(display, &event);
  while (event.type != MapNotify);
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  do XNextEvent(display, &event);
  while (event.type != FocusIn);
  printf("focused\n");
  fflush(stdout);
  for (;;) pause();
}
