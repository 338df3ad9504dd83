#pragma once
// A combo box that announces that its list is about to open, so the list can be filled then.

#include <QComboBox>

class PopupComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override {
        emit AboutToShowPopup();
        QComboBox::showPopup();
    }

signals:
    void AboutToShowPopup();
};
