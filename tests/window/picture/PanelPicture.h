#pragma once
#include <string>

// state: "sliding", "busy" or "countdown".
int PanelPictureMain(const std::string& state);
