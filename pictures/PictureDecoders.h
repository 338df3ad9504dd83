#pragma once
// The format decoders behind LoadPicture and LoadPictureFor. Each takes the whole file and the
// largest size wanted, and answers a picture in QImage::Format_ARGB32 no larger than that (aspect
// kept, never enlarged) or why there is none. None of them allocates a picture before its declared
// size has passed PictureSizeAllowed, and none holds the full-size picture when a smaller one is
// wanted.

#include <QByteArray>
#include <QImage>
#include <QSize>

// No side may exceed this: it keeps every row's byte count far inside int, whatever the height.
constexpr long long MaxPictureSide = 1 << 18;

// True when a picture of this size may be allocated at all.
bool PictureSizeAllowed(long long width, long long height);

// What stopped a decoder; LoadPictureFor words it for the user.
enum class PictureFault {
    None,
    Empty,          // no bytes at all
    NotAPicture,    // none of the formats we read
    Damaged,        // cut short, corrupt, or declaring more than it holds
    TooLarge,       // more pixels than we decode, or more memory than the decoder may take
    TooManyScans,   // a progressive JPEG split into more scans than any encoder writes
    Unsupported,    // a variant of the format we do not read (12-bit JPEG, BMP with JPEG inside)
};

struct DecodedPicture {
    QImage picture;
    PictureFault fault = PictureFault::None;
    // The EXIF orientation (1 to 8) the picture is stored in; LoadPicture turns it upright.
    int orientation = 1;
};

// `atMost` is the size wanted for the upright picture; a side of 0 or less sets no bound. The
// JPEG decoder fits its stored picture to the turned bounds when its orientation turns it.
DecodedPicture DecodeJpeg(const QByteArray& bytes, QSize atMost);
DecodedPicture DecodePng(const QByteArray& bytes, QSize atMost);
DecodedPicture DecodeBmp(const QByteArray& bytes, QSize atMost);

// The size a picture of `size` takes within `atMost`: the whole picture scaled down, aspect kept,
// to fit; the picture's own size when it fits already. At least 1 x 1.
QSize FittedSize(QSize size, QSize atMost);

// True for the orientations (5 to 8) whose upright picture swaps width and height.
inline bool OrientationSwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

// The picture as it is meant to be seen, given the EXIF orientation it is stored in.
QImage Upright(const QImage& stored, int orientation);

