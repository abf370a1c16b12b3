// The application object, message boxes and screen metrics over Qt 6 Widgets.
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "core/Errors.h"
#include "core/Text.h"
#include "desktop/Application.h"
#include "desktop/Application_p.h"
#include "desktop/RunAndWait.h"
#include "desktop/qt/QtDesktop_p.h"
#include "desktop/qt/Session_p.h"
#include "system/SpecialFolders.h"

namespace tarvelo {
namespace {

// The loop of Run(); Terminate() ends this loop only, never a nested modal loop.
QEventLoop* mainLoop = nullptr;

// Qt keeps pointers to argc/argv for the application's whole life.
int appArgc = 1;
char appName[PATH_MAX] = "tarvelo";
char* appArgv[] = {appName, nullptr};

void TakeProgramName() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (n <= 0) return;
  path[n] = '\0';
  const char* slash = strrchr(path, '/');
  const char* base = slash ? slash + 1 : path;
  if (*base) snprintf(appName, sizeof(appName), "%s", base);
}

// QMessageBox settles its size only while being shown, so it is centred then.
class CenteredBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect area = screen->geometry();
      const QSize outer = frameGeometry().size();
      move(area.x() + (area.width() - outer.width()) / 2,
           area.y() + (area.height() - outer.height()) / 2);
    }
  }
};

// A windowless program has no window-system connection: its box is shown by the box program
// beside it (tarvelobox), awaited while our own events go on being handled, as a box's own loop
// would. Where that cannot show it (no display), the text goes to our error output.
void ShowBoxInChild(const char* kind, const std::u16string& caption, const std::u16string& text) {
  TCommandLine cmd;
  for (std::u16string arg : {GetInstallDir() + u"tarvelobox", FromUtf8(kind), caption, text}) {
    cmd.push_back(TCommandArg{std::move(arg), false, u""});
  }
  // Like the box of a windowless program on Windows, it goes when the program ends (the shutdown
  // signal handled meanwhile).
  TRunOptions options;
  options.stopRequested = [] { return Application().Terminated(); };
  const int32_t result = RunAndWait(cmd, SW_HIDE_MODE, options);
  if (result != 0 && !Application().Terminated()) {
    std::fprintf(stderr, "%s: %s\n", ToUtf8(caption).c_str(), ToUtf8(text).c_str());
  }
}

void ShowBox(QMessageBox::Icon icon, const char* kind, const std::u16string& text) {
  if (!QCoreApplication::instance()) return;
  const std::u16string& caption = Application().Title();
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    ShowBoxInChild(kind, caption, text);
    return;
  }
  CenteredBox box(icon, ToQString(caption), ToQString(text), QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  detail::LogBox(caption, kind, text);
  box.exec();
}

}  // namespace

bool detail::AppendToEnvLog(const char* variable, const std::string& line) {
  const char* logPath = std::getenv(variable);
  if (!logPath || !*logPath) return false;
  int fd = open(logPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return true;
  const char* p = line.data();
  size_t left = line.size();
  while (left > 0) {
    ssize_t w = write(fd, p, left);
    if (w <= 0) break;
    p += w;
    left -= static_cast<size_t>(w);
  }
  close(fd);
  return true;
}

void TApplication::Initialize() {
  if (QCoreApplication::instance()) return;
  TakeProgramName();
  if (windowless_) {
    // Files and timers only: no window system until a box is due (ShowBoxInChild).
    static QCoreApplication* core = new QCoreApplication(appArgc, appArgv);
    (void)core;
    return;
  }
  if (!session::ChoosePlatform()) {
    // Qt would abort; say why, where whoever started us keeps our output.
    std::fprintf(stderr,
                 "%s: no display to show windows on (neither DISPLAY nor WAYLAND_DISPLAY)\n",
                 appName);
    std::exit(1);
  }
  // Kept for the whole process; the forms and boxes need it until the very end.
  static QApplication* app = new QApplication(appArgc, appArgv);
  // Closing a box must never end anything; only Terminate() does.
  app->setQuitOnLastWindowClosed(false);
}

void TApplication::Run() {
  if (!terminated_) {
    QEventLoop loop;
    mainLoop = &loop;
    TForm* mainForm = MainForm();
    if (showMainForm_ && mainForm) {
      mainForm->Show();
      detail::FormAccess::Of(*mainForm).window->raise();
      detail::FormAccess::Of(*mainForm).window->activateWindow();
      // The first activation must come whether or not a window manager hands over the focus:
      // a converter started in the background still has to do its job. Posted to the window, so
      // that it is dropped with the form if the loop ends before it came.
      QMetaObject::invokeMethod(
          detail::FormAccess::Of(*mainForm).window,
          [mainForm] { detail::ApplicationAccess::RaiseActivation(mainForm); },
          Qt::QueuedConnection);
    }
    if (!terminated_) loop.exec();
    mainLoop = nullptr;
  }
  detail::ApplicationAccess::DestroyForms();
}

void TApplication::Terminate() {
  terminated_ = true;
  if (mainLoop) mainLoop->exit(0);
}

void TApplication::ProcessMessages() {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  if (!dispatcher) return;
  // A bound keeps a zero-interval timer from holding us here forever.
  for (int pass = 0; pass < 1000; ++pass) {
    QCoreApplication::sendPostedEvents();
    if (!dispatcher->processEvents(QEventLoop::AllEvents)) break;
  }
}

void TApplication::ShowException(const std::u16string& message) {
  ShowBox(QMessageBox::Critical, "error", message);
}

void ShowMessage(const std::u16string& text) {
  ShowBox(QMessageBox::NoIcon, "info", text);
}

}  // namespace tarvelo
