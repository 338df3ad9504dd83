#pragma once
class QApplication;

// Program-wide look and fonts: the Fusion skin with our palette, a CJK sans for the controls,
// and the common Windows Chinese family names mapped to installed CJK families.
void PrepareApplication(QApplication& app);
