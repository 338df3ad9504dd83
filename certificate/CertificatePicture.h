#pragma once
// A picture of the document as the user's file: its bytes, decoded once per size it is drawn at
// and kept. Copies share what was decoded, so the preview, the print canvas, a printer page,
// every page of a batch and every copy of the document a run makes decode and key a picture
// once between them, and a PDF writer sees the same image on every page and stores it once.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <memory>

class CertificatePicture {
public:
    CertificatePicture() = default;
    // From a file's bytes (empty: no picture). Implicit, as a document's pictures are their bytes.
    CertificatePicture(const QByteArray& bytes);  // NOLINT(google-explicit-constructor)

    const QByteArray& Bytes() const { return bytes_; }
    bool IsEmpty() const { return bytes_.isEmpty(); }

    // The picture decoded at no more than `atMost` (aspect kept, see LoadPictureFor), with any
    // transparent parts flattened onto white; null when the bytes are not a usable picture.
    QImage Decoded(QSize atMost) const;
    // Why the bytes give no picture, in words for the user; empty when they give one. Settled
    // by the cheapest whole decode, or by any decode made already.
    QString Problem() const;
    // The picture scaled to exactly `pixels`, opaque (flattened onto white): a background.
    QImage Opaque(QSize atMost, QSize pixels) const;
    // The picture scaled to exactly `pixels` with its pure white (and only pure white) left out:
    // the seal, whose ground lets what lies beneath show through.
    QImage WhiteLeftOut(QSize atMost, QSize pixels) const;

    friend bool operator==(const CertificatePicture& a, const CertificatePicture& b) {
        return a.bytes_.constData() == b.bytes_.constData() || a.bytes_ == b.bytes_;
    }

private:
    struct Cache;
    QByteArray bytes_;
    std::shared_ptr<Cache> cache_;
};
