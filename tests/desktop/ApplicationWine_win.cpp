// What only the Win32 application shows: messages that are still queued when the run ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DesktopTestSupport.h"
#include "desktop/Application.h"
#include "desktop/Screen.h"
#include "desktop/win32/Win32Desktop_p.h"

namespace tarvelo {
namespace {

using Log = std::vector<std::string>;

// The first activation is posted when the run begins. A run that ends before it arrives destroys
// the form; the activation must then go with it, not reach a deleted form later.
TEST(ApplicationWine, ActivationQueuedForADestroyedFormIsDropped) {
  test::UseApplication();
  Log log;
  TForm* form = Application().CreateForm<TForm>();
  form->SetClientWidth(194);
  form->SetClientHeight(30);
  form->SetTop(ScreenHeight() + 500);
  form->OnActivate = [&](TObject*) { log.push_back("activate"); };
  form->OnDestroy = [&](TObject*) { log.push_back("destroy"); };
  // Queued before the run's activation, so the run ends first.
  ASSERT_TRUE(win::PostToMainThread([] { Application().Terminate(); }));

  EXPECT_TRUE(test::RunWithWatchdog());
  test::HandleMessagesFor(200);
  EXPECT_EQ(log, (Log{"destroy"}));
}

}  // namespace
}  // namespace tarvelo
