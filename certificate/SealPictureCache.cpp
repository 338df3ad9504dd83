/*
 * Keeps one seal picture decoded, plus one scaled copy for the last diameter asked for. The scaled
 * copy is rebuilt only when the diameter or the picture bytes change.
 */
#include "certificate/SealPictureCache.h"

#include "platform/Pictures.h"

QImage SealPictureCache::Decoded(const QByteArray& bytes) {
    // The bytes are compared in full. New bytes also invalidate the scaled copy, so a picture is
    // never returned at an old picture's scaling.
    if (!decodedValid_ || bytes_ != bytes) {
        bytes_ = bytes;
        decoded_ = LoadPicture(bytes);
        decodedValid_ = true;
        scaledDiameter_ = -1;
    }
    return decoded_;
}

QImage SealPictureCache::Scaled(const QByteArray& bytes, int diameter) {
    Decoded(bytes);
    if (decoded_.isNull() || diameter <= 0) return {};
    if (scaledDiameter_ != diameter) {
        // The aspect ratio is ignored, so a picture that is not square is stretched into the
        // square.
        scaled_ = decoded_.scaled(diameter, diameter, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaledDiameter_ = diameter;
    }
    return scaled_;
}
