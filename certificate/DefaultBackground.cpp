#include "certificate/DefaultBackground.h"

#include <QFile>

// The resource lives in the core library; a static library's resources register only when
// something names them, so the first call does.
static void RegisterPictureResources() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(pictures);
        return true;
    }();
    Q_UNUSED(registered);
}

QByteArray DefaultBackground() {
    RegisterPictureResources();
    QFile file(QStringLiteral(":/pictures/default-background.jpg"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}
