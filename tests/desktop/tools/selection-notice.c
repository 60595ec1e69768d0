/* Sends a window a selection notice (SelectionNotify) that answers no request of its, as any
 * program can: it leaves PROPERTY of TYPE holding VALUE on REQUESTOR, then tells WINDOW that the
 * conversion of SELECTION to TARGET it asked for is left there. REQUESTOR "new" is a window of its
 * own, as another program's. It writes the requestor's id (in hex) once the notice is sent, and
 * keeps its window until standard input ends (or it is killed).
 * Usage: selection-notice WINDOW REQUESTOR SELECTION TARGET PROPERTY TYPE VALUE
 * (WINDOW and REQUESTOR in decimal or 0x hex; a TYPE of ATOM takes VALUE for the name of an atom,
 * in format 32; any other TYPE, VALUE's bytes in format 8.) */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
  if (argc != 8) {
    fprintf(stderr, "usage: selection-notice WINDOW REQUESTOR SELECTION TARGET PROPERTY TYPE VALUE\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "selection-notice: cannot open the display\n");
    return 1;
  }
  const Window window = (Window)strtoul(argv[1], NULL, 0);
  const Window requestor = strcmp(argv[2], "new") == 0
                               ? XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)
                               : (Window)strtoul(argv[2], NULL, 0);
  const Atom property = XInternAtom(display, argv[5], False);
  const Atom type = XInternAtom(display, argv[6], False);
  if (type == XA_ATOM) {
    const Atom value = XInternAtom(display, argv[7], False);
    XChangeProperty(display, requestor, property, type, 32, PropModeReplace, (const unsigned char*)&value, 1);
  } else {
    XChangeProperty(display, requestor, property, type, 8, PropModeReplace, (const unsigned char*)argv[7],
                    (int)strlen(argv[7]));
  }

  XEvent notice;
  memset(&notice, 0, sizeof notice);
  notice.xselection.type = SelectionNotify;
  notice.xselection.requestor = requestor;
  notice.xselection.selection = XInternAtom(display, argv[3], False);
  notice.xselection.target = XInternAtom(display, argv[4], False);
  notice.xselection.property = property;
  notice.xselection.time = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &notice);
  XSync(display, False);
  printf("0x%lx\n", requestor);
  fflush(stdout);

  char line[64];
  while (fgets(line, sizeof line, stdin) != NULL) {
  }
  XCloseDisplay(display);
  return 0;
}
