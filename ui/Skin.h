#pragma once
// The window skin: Qt's Fusion style with the program's palette, for every window.
void SwitchSkinOn();
