#pragma once
// Texts are measured and cut in bytes of the Chinese code page (GBK, written as GB18030, which
// agrees with GBK on every GBK character and loses none that GBK lacks).

#include <QByteArray>
#include <QString>

namespace Gbk {
QByteArray Encode(const QString& text);
// Decodes what can be decoded: a byte that starts or ends a cut double-byte character is dropped.
QString Decode(const QByteArray& bytes);
int ByteLength(const QString& text);
}  // namespace Gbk
