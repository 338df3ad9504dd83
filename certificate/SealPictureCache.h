#pragma once
// The seal is drawn four times per change of a setting and once more per printed certificate;
// decoding and scaling its picture once per picture and diameter keeps typing and batch printing
// quick with large seal files.

#include <QByteArray>
#include <QImage>

class SealPictureCache {
public:
    // The seal picture stretched to diameter x diameter, or a null image when the bytes are not a picture.
    QImage Scaled(const QByteArray& bytes, int diameter);
    // The seal picture as LoadPicture gives it, decoded once per picture (printing draws it at its
    // own size).
    QImage Decoded(const QByteArray& bytes);

private:
    QByteArray bytes_;
    QImage decoded_;
    bool decodedValid_ = false;
    QImage scaled_;
    int scaledDiameter_ = -1;
};
