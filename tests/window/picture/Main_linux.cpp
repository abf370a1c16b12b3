/*
 * Passes the first argument on as the state, defaulting to countdown.
 */
#include "PanelPicture.h"

int main(int argc, char** argv) {
  return PanelPictureMain(argc > 1 ? argv[1] : "countdown");
}
