#pragma once
class QApplication;

// Program-wide fonts: a CJK sans for the controls,
// and the common Windows Chinese family names mapped to installed CJK families.
void PrepareApplication(QApplication& app);
