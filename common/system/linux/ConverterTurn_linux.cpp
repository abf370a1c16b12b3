/*
 * Keeps the converters' turn as an open, locked descriptor in g_turn, -1 when not held; closing it
 * gives the turn up.
 */
#include <unistd.h>

#include "system/ConverterTurn.h"
#include "system/linux/UserLock_p.h"

namespace tarvelo {

namespace {
int g_turn = -1;
}  // namespace

bool TakeConverterTurn(const std::u16string& ns) {
  if (g_turn >= 0) return true;
  int fd = -1;
  if (posix::TryUserLock(ns + u"_turn", fd) != posix::TLockTry::Taken) return false;
  g_turn = fd;
  return true;
}

void ReleaseConverterTurn() {
  if (g_turn < 0) return;
  close(g_turn);
  g_turn = -1;
}

}  // namespace tarvelo
