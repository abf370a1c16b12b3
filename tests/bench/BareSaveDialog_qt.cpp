// The anchor of the start-to-dialog figure on Linux (scripts/bench-conversion.sh): a Qt program
// that sets up the save dialog as the converter's backend does (desktop/qt/SaveDialog_qt.cpp) and
// does nothing else. Ends when the dialog is answered.
//   tarvelo_bare_save_dialog FOLDER
#include <QApplication>
#include <QFileDialog>
#include <QScreen>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  QFileDialog dialog(nullptr, QString::fromUtf8("Wohin möchten Sie die PDF-Datei speichern"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters({QStringLiteral("PDF-Datei (*.pdf)")});
  dialog.selectNameFilter(QStringLiteral("PDF-Datei (*.pdf)"));
  dialog.setDefaultSuffix(QStringLiteral("pdf"));
  dialog.setDirectory(folder);
  dialog.selectFile(folder + QStringLiteral("/Job.pdf"));
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
  dialog.setSizeGripEnabled(true);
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
  return dialog.exec() == QDialog::Accepted ? 0 : 1;
}
