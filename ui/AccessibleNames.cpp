#include "ui/AccessibleNames.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QWidget>

#include <limits>

namespace {
QString Caption(QString text) {
    text.remove(QLatin1Char('&'));
    text = text.trimmed();
    while (text.endsWith(QChar(u'：')) || text.endsWith(QLatin1Char(':'))) text.chop(1);
    return text;
}

// The role part of a control's name: what follows the kind and its underscore.
QString RoleOf(const QWidget* control) {
    const QString name = control->objectName();
    const qsizetype underscore = name.indexOf(QLatin1Char('_'));
    return underscore < 0 ? QString() : name.mid(underscore + 1);
}

bool NeedsName(const QWidget* widget) {
    if (!widget->accessibleName().isEmpty()) return false;
    if (qobject_cast<const QAbstractButton*>(widget)) return static_cast<const QAbstractButton*>(widget)->text().isEmpty();
    if (qobject_cast<const QGroupBox*>(widget) || qobject_cast<const QLabel*>(widget)) return false;
    if (qobject_cast<const QLineEdit*>(widget) && qobject_cast<const QComboBox*>(widget->parentWidget()))
        return false;  // the edit part of a combo box: the box is named
    if (qobject_cast<const QLineEdit*>(widget) && qobject_cast<const QAbstractSpinBox*>(widget->parentWidget()))
        return false;
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QAbstractItemView*>(widget) ||
           qobject_cast<const QTextEdit*>(widget) || !RoleOf(widget).isEmpty();
}

// The nearest sibling just left of the control on its row, if that is a label; else the nearest
// label just above it. The label becomes the control's buddy: a screen reader on Linux reads a
// combo box by its label relation, not by its name.
QString LabelFor(QWidget* control) {
    const QWidget* parent = control->parentWidget();
    if (!parent) return {};
    const QRect box = control->geometry();
    QWidget* left = nullptr;
    int leftGap = std::numeric_limits<int>::max();
    QLabel* above = nullptr;
    int aboveGap = std::numeric_limits<int>::max();
    for (QObject* child : parent->children()) {
        auto* sibling = qobject_cast<QWidget*>(child);
        if (!sibling || sibling == control || sibling->isWindow()) continue;
        const QRect other = sibling->geometry();
        const bool sameRow = other.top() < box.bottom() && other.bottom() > box.top();
        if (sameRow && other.right() <= box.left() + 2 && box.left() - other.right() < leftGap) {
            leftGap = box.left() - other.right();
            left = sibling;
        }
        auto* label = qobject_cast<QLabel*>(sibling);
        const bool sameColumn = other.left() < box.right() && other.right() > box.left();
        if (label && sameColumn && other.bottom() <= box.top() + 2 && box.top() - other.bottom() < aboveGap) {
            aboveGap = box.top() - other.bottom();
            above = label;
        }
    }
    if (auto* label = qobject_cast<QLabel*>(left); label && leftGap < 40 && !label->text().isEmpty()) {
        if (!label->buddy()) label->setBuddy(control);
        return Caption(label->text());
    }
    if (!left && above && aboveGap < 12 && !above->text().isEmpty()) {
        if (!above->buddy()) above->setBuddy(control);
        return Caption(above->text());
    }
    return {};
}


bool IsSpinButton(const QWidget* widget) {
    return widget->objectName().startsWith(QStringLiteral("调节器_"));
}

// The box a spin button steps: its nearest sibling to the left on its row.
const QWidget* SteppedBox(const QWidget* spin) {
    const QWidget* nearest = nullptr;
    int gap = std::numeric_limits<int>::max();
    for (const QObject* child : spin->parentWidget()->children()) {
        const auto* box = qobject_cast<const QLineEdit*>(child);
        if (!box) continue;
        const QRect other = box->geometry();
        const QRect at = spin->geometry();
        if (other.top() < at.bottom() && other.bottom() > at.top() && other.right() <= at.left() + 2 &&
            at.left() - other.right() < gap) {
            gap = at.left() - other.right();
            nearest = box;
        }
    }
    return nearest;
}
}  // namespace

void NameControlsForScreenReaders(QWidget* window) {
    const QList<QWidget*> controls = window->findChildren<QWidget*>();
    for (QWidget* control : controls) {
        if (control->isWindow() || IsSpinButton(control) || !NeedsName(control)) continue;
        if (control->parentWidget() && IsSpinButton(control->parentWidget())) continue;
        QString name = LabelFor(control);
        if (name.isEmpty()) name = RoleOf(control);
        if (!name.isEmpty()) control->setAccessibleName(name);
    }
    // A spin button and its arrows are named after the box they step.
    for (QWidget* spin : controls) {
        if (!IsSpinButton(spin) || !spin->parentWidget()) continue;
        const QWidget* box = SteppedBox(spin);
        const QString name = box && !box->accessibleName().isEmpty() ? box->accessibleName() : RoleOf(spin);
        if (spin->accessibleName().isEmpty()) spin->setAccessibleName(name);
        for (auto* arrow : spin->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
            if (!arrow->accessibleName().isEmpty()) continue;
            const bool up = arrow->objectName() == QStringLiteral("up");
            arrow->setAccessibleName(name + (up ? QStringLiteral("：增大") : QStringLiteral("：减小")));
        }
    }
}
