#pragma once
// The program's real message boxes: caption "信息：", no icon, modal.

#include "session/MessageBoxes.h"

class QtMessageBoxes final : public MessageBoxes {
public:
    void Information(QWidget* parent, const QString& text) override;
    bool Question(QWidget* parent, const QString& text) override;
    SaveAnswer AskToSave(QWidget* parent, const QString& text) override;
    bool Choose(QWidget* parent, const QString& text, const QString& accept, const QString& reject) override;
};
