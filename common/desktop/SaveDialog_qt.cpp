// The save dialog over QFileDialog: the desktop's own dialog where the platform theme supplies
// one, Qt's otherwise.
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

#include "desktop/QtDesktop_p.h"
#include "desktop/SaveDialog.h"

namespace tarvelo {

bool TSaveDialog::Execute() {
  QFileDialog dialog(nullptr, ToQString(Title));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  QStringList filters;
  for (const auto& [text, pattern] : ParseFilter(Filter)) {
    QString patterns = ToQString(pattern);
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    filters << ToQString(text) + QStringLiteral(" (") + patterns + QLatin1Char(')');
  }
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    const int index = FilterIndex >= 1 && FilterIndex <= filters.size() ? FilterIndex - 1 : 0;
    dialog.selectNameFilter(filters[index]);
  }
  dialog.setDefaultSuffix(ToQString(DefaultExt));
  if (!InitialDir.empty()) dialog.setDirectory(ToQString(InitialDir));
  if (!FileName.empty()) dialog.selectFile(ToQString(FileName));
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !Options.OverwritePrompt);
  dialog.setSizeGripEnabled(Options.EnableSizing);
  if (!Options.EnableSizing) dialog.setFixedSize(dialog.sizeHint());
  // The owner may be parked below the screen, and the program may have been started in the
  // background: the dialog stands on its own, in the middle of the primary screen, in front.
  dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
  dialog.setWindowModality(Qt::ApplicationModal);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    const QSize size = dialog.sizeHint();
    dialog.move(area.x() + (area.width() - size.width()) / 2,
                area.y() + (area.height() - size.height()) / 2);
  }
  dialog.show();
  dialog.raise();
  dialog.activateWindow();
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return false;
  FileName = FromQString(chosen.front());
  return true;
}

}  // namespace tarvelo
