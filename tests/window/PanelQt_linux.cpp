// What the Qt backend gives the panel beyond the portable behaviour: the font and the captions
// that must fit it, the gauge following the client area, the label drawn on the surface, and the
// save dialog's settings.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <filesystem>

#include "DesktopTestSupport.h"
#include "TarveloMain.h"
#include "TestSupport.h"
#include "desktop/Application_p.h"
#include "desktop/SaveDialog.h"
#include "desktop/Timer.h"
#include "desktop/qt/QtDesktop_p.h"

namespace tarvelo {
namespace {

using converter::TMainForm;

QWidget* Client(const TForm& form) {
  return detail::FormAccess::Of(form).client;
}

TEST(PanelQt, GermanCaptionsFitTheButtonsInTheFormFont) {
  test::UseApplication();
  TMainForm form;
  const QList<QPushButton*> buttons = Client(form)->findChildren<QPushButton*>();
  ASSERT_EQ(buttons.size(), 4);
  for (QPushButton* b : buttons) {
    SCOPED_TRACE(b->text().toStdString());
    EXPECT_EQ(b->font().pixelSize(), kFormFontPixels);
    if (b->text() == QStringLiteral("Process")) continue;
    EXPECT_EQ(b->size(), QSize(170, 25));
    // The style's own room around the text included.
    EXPECT_LE(b->sizeHint().width(), 170);
    EXPECT_LE(b->sizeHint().height(), 25);
    EXPECT_EQ(b->isDefault(), b->text() == QStringLiteral("PDF-Datei öffnen"));
  }
}

TEST(PanelQt, GaugeFillsTheClientAreaAndTheLabelIsDrawnOnTheSurface) {
  test::UseApplication();
  TMainForm form;
  form.Show();
  QWidget* client = Client(form);
  QWidget* gauge = nullptr;
  for (QWidget* w : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!qobject_cast<QPushButton*>(w) && !qobject_cast<QLabel*>(w)) gauge = w;
  }
  ASSERT_NE(gauge, nullptr);
  for (int height : {30, 80, 125}) {
    form.SetClientHeight(height);
    form.SetClientWidth(194);
    EXPECT_EQ(gauge->geometry(), client->rect()) << height;
  }

  auto* label = client->findChild<QLabel*>();
  ASSERT_NE(label, nullptr);
  EXPECT_FALSE(label->autoFillBackground()) << "transparent";
  EXPECT_TRUE(label->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(label->font().pixelSize(), kFormFontPixels);
  // Sized to its text once shown, and again for each new text while shown (the countdown).
  form.Label3.SetVisible(true);
  EXPECT_EQ(label->size(), label->sizeHint()) << "sized to its text";
  form.Label3.SetCaption(u"Dieses Fenster schließt sich in 10 Sekunden, wenn Sie nichts tun.");
  EXPECT_EQ(label->size(), label->sizeHint()) << "sized to its new text";
  EXPECT_EQ(form.Label3.Width(), label->width());
}

// The dialog is looked at from inside its modal loop (timers tick there), then answered.
class SaveDialogQt : public testing::Test {
 protected:
  void SetUp() override {
    test::UseApplication();
    form_ = std::make_unique<TForm>();
    form_->Show();
    dialog_ = std::make_unique<TSaveDialog>(form_.get());
    TSaveDialog& dialog = *dialog_;
    dialog.Title = u"Speichern-Test";
    dialog.InitialDir = temp_.dir();
    dialog.Filter = u"PDF-Datei|*.pdf";
    dialog.DefaultExt = u"pdf";
    dialog.FilterIndex = 1;
    dialog.FileName = temp_.dir() + u"Bericht";
    dialog.Options = {.OverwritePrompt = true, .HideReadOnly = true, .EnableSizing = true};
  }

  // Runs answer on the open dialog (and confirm on an overwrite question, when one comes).
  bool Execute(const std::function<void(QFileDialog*)>& answer, bool* asked = nullptr) {
    // The answers go through the event queue: a timer does not tick again while its handler is
    // still running, as it would be inside the overwrite question's own loop.
    bool answered = false;
    TTimer look;
    look.SetInterval(50);
    look.OnTimer = [&](TObject*) {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        if (asked) *asked = true;
        QMetaObject::invokeMethod(
            box, [box] { box->button(QMessageBox::Yes)->click(); }, Qt::QueuedConnection);
      } else if (auto* dialog = qobject_cast<QFileDialog*>(modal); dialog && !answered) {
        answered = true;
        QMetaObject::invokeMethod(
            dialog, [dialog, &answer] { answer(dialog); }, Qt::QueuedConnection);
      }
    };
    look.SetEnabled(true);
    return dialog_->Execute();
  }

  test::TempDir temp_;
  std::unique_ptr<TForm> form_;  // created once the application is
  std::unique_ptr<TSaveDialog> dialog_;
};

TEST_F(SaveDialogQt, ShowsItsSettingsAndGivesTheChosenPathWithItsExtension) {
  bool looked = false;
  const bool confirmed = Execute([&](QFileDialog* d) {
    if (looked) return;
    looked = true;
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Speichern-Test"));
    EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(d->nameFilters(), QStringList{QStringLiteral("PDF-Datei (*.pdf)")});
    EXPECT_EQ(d->selectedNameFilter(), QStringLiteral("PDF-Datei (*.pdf)"));
    EXPECT_EQ(d->defaultSuffix(), QStringLiteral("pdf"));
    EXPECT_FALSE(d->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_TRUE(d->isSizeGripEnabled());
    EXPECT_TRUE(d->windowFlags() & Qt::WindowStaysOnTopHint) << "in front of other windows";
    static_cast<QDialog*>(d)->accept();  // as the Save button does
  });
  EXPECT_TRUE(looked);
  EXPECT_TRUE(confirmed);
  EXPECT_EQ(dialog_->FileName, temp_.dir() + u"Bericht.pdf");
}

TEST_F(SaveDialogQt, AsksBeforeReplacingAFileAndCancelKeepsTheName) {
  test::WriteFile(temp_.path() / "Bericht.pdf", "%PDF-1.4\n");
  bool asked = false;
  EXPECT_TRUE(Execute([](QFileDialog* d) { static_cast<QDialog*>(d)->accept(); }, &asked));
  EXPECT_TRUE(asked);
  EXPECT_EQ(dialog_->FileName, temp_.dir() + u"Bericht.pdf");

  dialog_->FileName = temp_.dir() + u"Anderer";
  EXPECT_FALSE(Execute([](QFileDialog* d) { d->reject(); }));
  EXPECT_EQ(dialog_->FileName, temp_.dir() + u"Anderer");
}

}  // namespace
}  // namespace tarvelo
