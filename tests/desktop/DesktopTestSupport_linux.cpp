/*
 * Sets environment variables through setenv and confirms a box by clicking its first button, so
 * the click is handled before CloseOpenBox returns.
 */
#include <stdlib.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include "DesktopTestSupport.h"

namespace tarvelo::test {

void SetEnvVar(const char* name, const std::string& value) {
  setenv(name, value.c_str(), 1);
}

bool CloseOpenBox() {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (!box || box->buttons().isEmpty()) return false;
  box->buttons().front()->click();
  return true;
}

}  // namespace tarvelo::test
