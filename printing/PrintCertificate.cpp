#include "printing/PrintCertificate.h"

#include <QPushButton>

#include <algorithm>
#include <climits>

#include "certificate/MainWindow.h"
#include "certificate/Render.h"
#include "platform/Canvas.h"
#include "platform/MessageBoxes.h"
#include "platform/Numbers.h"
#include "platform/Pictures.h"
#include "platform/PrinterServices.h"
#include "printing/PrintGeometry.h"

namespace {
// Narrower or lower than this, the canvas picture would get no size at all (and a height of 0
// would divide by zero), so such a size cannot make a page.
constexpr int MinimumWidthMm = 10;
constexpr int MinimumHeightMm = 15;

int ToPageUnits(int millimetres) {
    return static_cast<int>(std::min<long long>(millimetres * 10LL, INT_MAX));
}
}  // namespace

void PrintCurrentCertificate(MainWindow& window) {
    const int widthMm = Numbers::IntegerValue(window.BoxText(QStringLiteral("编辑框_证书宽")));
    const int heightMm = Numbers::IntegerValue(window.BoxText(QStringLiteral("编辑框_证书高")));
    const Services& services = window.Services_();
    if (widthMm <= MinimumWidthMm || heightMm <= MinimumHeightMm) {
        services.Messages->Information(&window,
                                       QStringLiteral("证书尺寸无效：宽度必须大于10毫米，高度必须大于15毫米。"));
        return;
    }
    if (!services.Printer) return;
    PrinterServices& printer = *services.Printer;

    // The page content is laid out again on the print canvas, texts only: the seal goes onto
    // the page straight from its picture, under the texts.
    Canvas& canvas = window.PrintCanvas()->Surface();
    canvas.ClearCanvas();
    DrawTexts(window, canvas);

    if (!printer.StartPrintJob(&window, true, PrintPaperKindA4, PrintOrientationLandscape, ToPageUnits(widthMm),
                               ToPageUnits(heightMm)))
        return;

    const PrintFrame frame{widthMm, heightMm, canvas.GetCanvasWidth(), canvas.GetCanvasHeight()};
    const LayoutResult layout = window.State().Layout;
    const PrintUnitConverter convert = [&printer](int value, int mode) {
        return printer.ConvertPrintUnits(value, mode);
    };

    // LoadPicture of the seal's bytes, decoded once per picture.
    const QImage seal = window.SealPictures().Decoded(window.State().SealImage);
    const PageRect sealAt = SealRectOnPage(frame, layout, convert);
    printer.DrawPictureOnPage(seal, sealAt.Left, sealAt.Top, sealAt.Width, sealAt.Height, WhiteTransparentCopyMode);

    const QImage content = LoadPicture(canvas.CapturePicture());
    const PageRect contentAt = CanvasPictureRectOnPage(frame, layout, convert);
    printer.DrawPictureOnPage(content, contentAt.Left, contentAt.Top, contentAt.Width, contentAt.Height,
                              WhiteTransparentCopyMode);

    printer.EndPrintJob();
}

void ConnectPrinting(MainWindow& window) {
    QObject::connect(window.Control<QPushButton>(QStringLiteral("按钮_打印证书")), &QPushButton::clicked, &window,
                     [&window] { PrintCurrentCertificate(window); });
}
