/* Owns an X selection the way a program that copied text does, offering the targets it is given,
 * and writes the name of each target it is asked for and the window that asks (in hex) to
 * standard output, one request a line, after a first line "owned". It ends when another program
 * takes the selection (or when it is killed).
 * Usage: clipboard-owner [--filler COUNT NAME] SELECTION TARGET TEXT [TARGET TEXT ...]
 * (SELECTION is CLIPBOARD or PRIMARY; each TARGET is answered with its TEXT's bytes, in a
 * property of that target's type. --filler lists NAME COUNT times ahead of them, as a program
 * with a very long list of targets; it is never answered.) */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
  long fillers = 0;
  const char* filler = NULL;
  if (argc > 3 && strcmp(argv[1], "--filler") == 0) {
    fillers = strtol(argv[2], NULL, 10);
    filler = argv[3];
    argc -= 3;
    argv += 3;
  }
  if (argc < 4 || argc % 2 != 0 || fillers < 0) {
    fprintf(stderr, "usage: clipboard-owner [--filler COUNT NAME] SELECTION TARGET TEXT [TARGET TEXT ...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "clipboard-owner: cannot open the display\n");
    return 1;
  }
  const Atom selection = XInternAtom(display, argv[1], False);
  const Atom targets = XInternAtom(display, "TARGETS", False);
  const int offered = (argc - 2) / 2;
  /* TARGETS, the fillers, then the targets it answers. */
  const long listed = 1 + fillers + offered;
  Atom* list = malloc(listed * sizeof *list);
  if (list == NULL) return 1;
  list[0] = targets;
  const Atom filling = filler != NULL ? XInternAtom(display, filler, False) : None;
  for (long i = 0; i < fillers; i++) list[1 + i] = filling;
  Atom* answered = list + 1 + fillers;
  for (int i = 0; i < offered; i++) answered[i] = XInternAtom(display, argv[2 + 2 * i], False);

  Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  /* A property change on our own window gives the server's time for taking the selection. */
  XSelectInput(display, window, PropertyChangeMask);
  XChangeProperty(display, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace, (unsigned char*)"owner", 5);
  XEvent event;
  do XNextEvent(display, &event);
  while (event.type != PropertyNotify);
  XSetSelectionOwner(display, selection, window, event.xproperty.time);
  if (XGetSelectionOwner(display, selection) != window) {
    fprintf(stderr, "clipboard-owner: the selection could not be taken\n");
    return 1;
  }
  printf("owned\n");
  fflush(stdout);

  for (;;) {
    XNextEvent(display, &event);
    if (event.type == SelectionClear) break;
    if (event.type != SelectionRequest) continue;
    XSelectionRequestEvent* request = &event.xselectionrequest;
    char* name = XGetAtomName(display, request->target);
    printf("%s 0x%lx\n", name != NULL ? name : "?", request->requestor);
    fflush(stdout);
    if (name != NULL) XFree(name);
    XSelectionEvent answer;
    memset(&answer, 0, sizeof answer);
    answer.type = SelectionNotify;
    answer.requestor = request->requestor;
    answer.selection = request->selection;
    answer.target = request->target;
    answer.time = request->time;
    /* Old clients name no property: the target's name stands for it. */
    answer.property = request->property != None ? request->property : request->target;
    int served = 0;
    if (request->target == targets) {
      XChangeProperty(display, request->requestor, answer.property, XA_ATOM, 32, PropModeReplace,
                      (unsigned char*)list, (int)listed);
      served = 1;
    }
    for (int i = 0; i < offered && !served; i++) {
      if (request->target != answered[i]) continue;
      const char* text = argv[3 + 2 * i];
      XChangeProperty(display, request->requestor, answer.property, request->target, 8, PropModeReplace,
                      (const unsigned char*)text, (int)strlen(text));
      served = 1;
    }
    if (!served) answer.property = None;
    XSendEvent(display, request->requestor, False, NoEventMask, (XEvent*)&answer);
    XFlush(display);
  }
  XCloseDisplay(display);
  return 0;
}
