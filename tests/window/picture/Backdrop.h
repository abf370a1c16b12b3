#pragma once
// A plain desktop behind the panel, so that its pictures show it as on a desktop.
void ShowBackdrop();
