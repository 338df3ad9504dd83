#pragma once
// A drawing surface with a persistent pixel buffer: what is drawn stays until cleared and stays
// readable while the canvas is hidden. Points become pixels at 96 per inch on every machine.

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

class Canvas {
public:
    Canvas(int width, int height);

    int GetCanvasWidth() const { return image_.width(); }
    int GetCanvasHeight() const { return image_.height(); }
    void SetCanvasSize(int width, int height);

    // The whole canvas shows its background picture, or its background colour without one.
    void ClearCanvas();
    void SetTypeface(const QString& name);
    void SetTypeSize(int points);
    int GetTypeSize() const { return typeSize_; }
    // A Windows colour value: 0x00BBGGRR, 0 is black.
    void SetTextColour(unsigned colour);
    // The text's top-left corner at (x, y); a line break starts the next line one line height
    // plus 2 pixels lower at the same x. Only the glyphs are painted.
    void WriteTextAt(int x, int y, const QString& text);
    // Stretches the picture into the rectangle; pixels of exactly `transparent` are left out.
    void DrawPicture(const QImage& picture, int x, int y, int width, int height,
                     std::optional<QRgb> transparent = std::nullopt);
    // The canvas's whole content as BMP bytes at its own size.
    QByteArray CapturePicture() const;
    void SetBackgroundPicture(const QByteArray& bytes);

    const QImage& Image() const { return image_; }
    // The control that shows this canvas; it is asked to repaint after every change.
    void SetOwner(QWidget* owner) { owner_ = owner; }

private:
    void UpdateFont();
    void Changed();
    const QStaticText& LaidOut(const QString& line);

    QImage image_;
    QImage background_;  // decoded background picture, scaled to the canvas
    QColor backgroundColour_ = Qt::white;
    QString typeface_;
    int typeSize_ = 9;
    QFont font_;
    int ascent_ = 0;
    int lineStep_ = 0;
    QHash<QString, QStaticText> laidOut_;  // texts shaped with font_
    QColor textColour_ = Qt::black;
    QWidget* owner_ = nullptr;
};

// A control showing a canvas. The preview `画板1` is one; the print canvas `画板2` is one that
// is never shown.
class CanvasWidget : public QWidget {
    Q_OBJECT
public:
    CanvasWidget(int width, int height, QWidget* parent = nullptr);
    Canvas& Surface() { return canvas_; }
    const Canvas& Surface() const { return canvas_; }
    // Adopts a new buffer size (the widget keeps its own geometry).
    void SetCanvasSize(int width, int height);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Canvas canvas_;
};
