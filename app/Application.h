#pragma once
class QApplication;

// Program-wide language and fonts: the toolkit's own texts in Chinese, a CJK sans for the controls,
// and the common Windows Chinese family names mapped to installed CJK families.
void PrepareApplication(QApplication& app);
