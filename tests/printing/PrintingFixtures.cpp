#include "tests/printing/PrintingFixtures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>

QByteArray MakeSealPng(int size) {
    QImage seal(size, size, QImage::Format_RGB32);
    seal.fill(Qt::white);
    {
        QPainter painter(&seal);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgb(SealRed));
        painter.drawEllipse(QRectF(0, 0, size, size));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    seal.save(&buffer, "PNG");
    return bytes;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QString ScratchDirectory() {
    QString directory = qEnvironmentVariable("TESSALY_TEST_TMP");
    if (directory.isEmpty()) directory = QDir::tempPath() + QStringLiteral("/tessaly-test-tmp");
    QDir().mkpath(directory);
    return directory;
}
