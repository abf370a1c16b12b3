// The benchmarks' user (scripts/bench-*.sh): waits on the X server for windows whose title starts
// with a given text, answers each with a key through XTEST a set time after it is mapped, and
// prints the times (CLOCK_REALTIME, seconds, as bash's EPOCHREALTIME) as lines:
//   ready                      the root window is watched: start the program now
//   map <t> <window>           a matching window was mapped
//   answer <t>                 the key is pressed (the answer's own moment, not a tool's start)
//   gone <t>                   --gone: no file matches the pattern any more (deleted, renamed)
// It waits for events instead of polling, so that it takes no time from the measured cores.
//   tarvelo_bench_answer [--key Return] [--delay-ms 300] [--count 1] [--gone FOLDER/PATTERN]
//                        [--timeout-s 60] TITLE-PREFIX
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <dirent.h>
#include <fnmatch.h>
#include <poll.h>
#include <sys/inotify.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace {

double Now() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void Say(const char* what, double t, const std::string& extra = "") {
  std::printf("%s %.6f%s%s\n", what, t, extra.empty() ? "" : " ", extra.c_str());
  std::fflush(stdout);
}

std::string Title(Display* display, Window w) {
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(display, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  if (title.empty()) {
    char* name = nullptr;
    if (XFetchName(display, w, &name) && name) {
      title = name;
      XFree(name);
    }
  }
  return title;
}

// The window itself or, under a window manager, the client inside its frame.
Window Matching(Display* display, Window w, const std::string& prefix, int depth = 0) {
  if (Title(display, w).starts_with(prefix)) return w;
  if (depth > 1) return 0;
  Window root, parent, *children = nullptr;
  unsigned int n = 0;
  Window found = 0;
  if (XQueryTree(display, w, &root, &parent, &children, &n)) {
    for (unsigned int i = 0; i < n && !found; ++i)
      found = Matching(display, children[i], prefix, depth + 1);
    if (children) XFree(children);
  }
  return found;
}

int IgnoreErrors(Display*, XErrorEvent*) {
  return 0;  // windows may go while we look at them
}

void SleepMs(int ms) {
  timespec t{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&t, nullptr);
}

bool AnyMatches(const std::string& dir, const std::string& pattern) {
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  bool found = false;
  while (dirent* e = readdir(d))
    if (fnmatch(pattern.c_str(), e->d_name, 0) == 0) found = true;
  closedir(d);
  return found;
}

// Waits until no file of the folder matches the pattern, woken by inotify on the folder.
void AwaitGone(const std::string& path, double deadline) {
  const std::string dir = path.substr(0, path.rfind('/') + 1), pattern = path.substr(dir.size());
  int fd = inotify_init1(IN_CLOEXEC);
  if (fd < 0 || inotify_add_watch(fd, dir.c_str(), IN_DELETE | IN_MOVED_FROM) < 0) return;
  char buffer[4096];
  while (AnyMatches(dir, pattern) && Now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) > 0 && read(fd, buffer, sizeof(buffer)) < 0) break;
  }
  if (!AnyMatches(dir, pattern)) Say("gone", Now());
  close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  std::string key = "Return", gone, prefix;
  int delayMs = 300, count = 1, timeoutS = 60;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--key" && more)
      key = argv[++i];
    else if (a == "--delay-ms" && more)
      delayMs = std::atoi(argv[++i]);
    else if (a == "--count" && more)
      count = std::atoi(argv[++i]);
    else if (a == "--gone" && more)
      gone = argv[++i];
    else if (a == "--timeout-s" && more)
      timeoutS = std::atoi(argv[++i]);
    else
      prefix = a;
  }
  Display* display = XOpenDisplay(nullptr);
  int event, error, major, minor;
  if (!display || prefix.empty() || !XTestQueryExtension(display, &event, &error, &major, &minor)) {
    std::fprintf(stderr, "tarvelo_bench_answer: no X server with XTEST, or no title\n");
    return 2;
  }
  XSetErrorHandler(IgnoreErrors);
  const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(key.c_str()));
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);
  std::printf("ready\n");
  std::fflush(stdout);

  const double deadline = Now() + timeoutS;
  std::set<Window> answered;
  std::map<Window, double> unnamed;
  const int fd = ConnectionNumber(display);
  while (static_cast<int>(answered.size()) < count && Now() < deadline) {
    if (!XPending(display)) {
      pollfd p{fd, POLLIN, 0};
      poll(&p, 1, 200);
      continue;
    }
    XEvent e;
    XNextEvent(display, &e);
    // Wine names a window after it maps it: a window mapped without the title is watched until it
    // gets one, and counts as mapped from its map.
    Window w = 0;
    double mapped = Now();
    if (e.type == MapNotify) {
      w = e.xmap.window;
    } else if (e.type == PropertyNotify && unnamed.count(e.xproperty.window)) {
      w = e.xproperty.window;
      mapped = unnamed[w];
    } else {
      continue;
    }
    const Window client = Matching(display, w, prefix);
    if (!client) {
      if (e.type == MapNotify) {
        unnamed[w] = mapped;
        XSelectInput(display, w, PropertyChangeMask);
      }
      continue;
    }
    unnamed.erase(w);
    if (answered.count(client)) continue;
    Say("map", mapped, std::to_string(client));
    SleepMs(delayMs);
    XSetInputFocus(display, client, RevertToParent, CurrentTime);
    const double pressed = Now();
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
    Say("answer", pressed);
    answered.insert(client);
  }
  if (!gone.empty()) AwaitGone(gone, deadline);
  XCloseDisplay(display);
  return static_cast<int>(answered.size()) < count ? 1 : 0;
}
