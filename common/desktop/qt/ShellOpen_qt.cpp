// Opening a document or a folder with the desktop's associated program or file browser.
#include <QDesktopServices>
#include <QUrl>

#include "desktop/Application_p.h"
#include "desktop/qt/QtDesktop_p.h"

namespace tarvelo::detail {

void OpenWithDesktop(const TForm& /*owner*/, const std::u16string& path) {
  // Not awaited; a failure (no program for the type, the file gone meanwhile) stays silent.
  QDesktopServices::openUrl(QUrl::fromLocalFile(ToQString(path)));
}

}  // namespace tarvelo::detail
