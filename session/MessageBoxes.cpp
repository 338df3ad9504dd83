/*
 * Wraps Choose as a callback with fixed captions; `messages` must outlive it.
 */
#include "session/MessageBoxes.h"

std::function<bool(const QString& message)> AskAboutUnreadableCalibration(MessageBoxes& messages, QWidget* parent) {
    return [&messages, parent](const QString& message) {
        return messages.Choose(parent, message, QStringLiteral("不校准继续打印"), QStringLiteral("取消"));
    };
}
