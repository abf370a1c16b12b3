// The save dialog over QFileDialog: the desktop's own dialog where the platform theme supplies
// one, Qt's otherwise. It is raised and activated when shown, as the owner may be parked below
// the screen.
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QStringList>
#include <QTimer>

#include "desktop/SaveDialog.h"
#include "desktop/qt/QtDesktop_p.h"

namespace tarvelo {

namespace {

// Qt's own dialog reads every '"' in the typed name as a separator of several names, so that
// 'Brief "Maier".pdf' would become "Maier.pdf". A save dialog takes one name: such a name is
// taken whole, with the default suffix, the overwrite question and a folder opened as Qt does.
class SaveFileDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

  QString chosen;

  void accept() override {
    auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!edit || !edit->text().contains(QLatin1Char('"'))) {
      QFileDialog::accept();
      if (result() == QDialog::Accepted && !selectedFiles().isEmpty())
        chosen = selectedFiles().front();
      return;
    }
    QString path = QDir(directory()).absoluteFilePath(edit->text());
    const QFileInfo info(path);
    if (info.isDir()) {
      setDirectory(path);
      edit->clear();
      return;
    }
    if (info.suffix().isEmpty() && !defaultSuffix().isEmpty())
      path += QLatin1Char('.') + defaultSuffix();
    if (!testOption(DontConfirmOverwrite) && QFileInfo::exists(path) &&
        QMessageBox::warning(
            this, windowTitle(),
            tr("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(path).fileName()),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
      return;
    }
    chosen = path;
    QDialog::accept();
  }
};

}  // namespace

bool TSaveDialog::Execute() {
  shown_.reset();
  auto* kept = new SaveFileDialog(nullptr, ToQString(Title));
  shown_ = std::shared_ptr<void>(kept, [](void* d) { delete static_cast<SaveFileDialog*>(d); });
  SaveFileDialog& dialog = *kept;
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
  const int answer = dialog.exec();
  // Kept for a quick return, the answered dialog no longer follows its folder: each converter's
  // would read the folder again for every PDF written there. Not at once: right after the answer
  // ending the watch took 12-17 ms in about half of the runs, which would delay what the answer
  // starts; queued, it runs in the first message handling after that, Ghostscript already running.
  if (auto* model = dialog.findChild<QFileSystemModel*>()) {
    QTimer::singleShot(0, model,
                       [model] { model->setOption(QFileSystemModel::DontWatchForChanges); });
  }
  if (answer != QDialog::Accepted) return false;
  if (dialog.chosen.isEmpty()) {
    // A platform's own dialog does not go through accept().
    const QStringList selected = dialog.selectedFiles();
    if (selected.isEmpty()) return false;
    dialog.chosen = selected.front();
  }
  // A name typed relative to the folder ("../x.pdf") comes back as typed, below the folder.
  FileName = FromQString(QDir::cleanPath(dialog.chosen));
  return true;
}

}  // namespace tarvelo
