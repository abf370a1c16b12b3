#pragma once
#include <string>

// state: "sliding", "busy", "countdown" or "dialog".
int PanelPictureMain(const std::string& state);
