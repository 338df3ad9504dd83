/*
 * Imports background and seal pictures through the main window's buttons, answering the file
 * dialog from program.Dialogs.Next and catching messages in program.Messages.Shown. The checks
 * read the document's stored picture bytes and the preview's pixels. An empty Next queue acts as a
 * cancelled dialog, which reads the last picked file again. The pictures are written to a
 * temporary directory by the helpers below.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QTemporaryDir>

#include "pictures/Pictures.h"
#include "tests/support/TestProgram.h"
#include "ui/CanvasWidget.h"
#include "ui/CertificateCommands.h"

namespace {
// A failed save becomes a test failure, but the path is still returned.
QString SavePicture(const QTemporaryDir& dir, const QString& name, const QImage& image, const char* format) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path, format));
    return path;
}

QImage Filled(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A red disc on a ground of the given colour.
QImage Seal(QColor ground) {
    // The disc spans 20 to 80, so the corners keep the ground colour.
    QImage image = Filled(100, 100, ground);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(220, 0, 0));
    painter.drawEllipse(20, 20, 60, 60);
    return image;
}

QImage Preview(TestProgram& program) {
    return program.Window().CertificateCanvas()->Surface().Image();
}
}  // namespace

TEST(PictureImport, ASampleFillsThePreviewAndCancelReappliesTheLastPick) {
    QTemporaryDir dir;
    TestProgram program;
    const QImage start = Preview(program);

    // Folders and Filters record each dialog's start folder and filter; index 0 is this first
    // dialog.
    program.Click(u"按钮_导入证书样图");  // cancelled before any pick: only redrawn
    EXPECT_EQ(Preview(program), start);
    EXPECT_EQ(program.Dialogs.Folders.value(0), QStringLiteral(TESSALY_RUN_DIR "/证书样图"));
    EXPECT_EQ(program.Dialogs.Filters.value(0), QStringLiteral("所有图片(*.jpg;*.bmp;*.png)|*.jpg;*.bmp;*.png"));

    // A tall blue picture is stretched over the whole 600 x 400 preview.
    const QString blue = SavePicture(dir, QStringLiteral("蓝.png"), Filled(30, 90, QColor(0, 0, 255)), "PNG");
    program.Dialogs.Next.push_back(blue);
    program.Click(u"按钮_导入证书样图");
    // A 30 × 90 picture reaches all four corners of the 600 × 400 preview, so it is stretched, not
    // fitted.
    for (QPoint corner : {QPoint(0, 0), QPoint(599, 0), QPoint(0, 399), QPoint(599, 399)})
        EXPECT_EQ(Preview(program).pixel(corner), qRgb(0, 0, 255));

    // The texts drawn before the import did not become part of the background.
    const QImage background = LoadPicture(program.Document().BackgroundImage.Bytes()).scaled(600, 400);
    EXPECT_EQ(background.pixel(60, 150), qRgb(0, 0, 255));

    // The file changes on disk; a cancelled dialog reads the last pick again.
    Filled(30, 90, QColor(0, 255, 0)).save(blue, "PNG");
    program.Click(u"按钮_导入证书样图");
    EXPECT_EQ(Preview(program).pixel(0, 0), qRgb(0, 255, 0));
}

TEST(PictureImport, ASampleThatIsNotAPictureKeepsTheBackground) {
    QTemporaryDir dir;
    TestProgram program;
    const QByteArray before = program.Document().BackgroundImage.Bytes();
    const QString path = dir.filePath(QStringLiteral("说明.jpg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    program.Dialogs.Next.push_back(path);
    program.Click(u"按钮_导入证书样图");
    EXPECT_EQ(program.Document().BackgroundImage, before);
    EXPECT_EQ(program.Messages.Shown,
              QStringList{QStringLiteral("无法使用图片“说明.jpg”：不是支持的图片格式（JPG、PNG、BMP）")});
}

TEST(PictureImport, TheSealSitsOnTheSignatureWithItsPureWhiteSeeThrough) {
    QTemporaryDir dir;
    TestProgram program;
    const QImage before = Preview(program);
    program.Dialogs.Next.push_back(SavePicture(dir, QStringLiteral("印章.png"), Seal(Qt::white), "PNG"));
    program.Click(u"按钮_导入印章");
    EXPECT_EQ(program.Dialogs.Folders.value(0), QStringLiteral(TESSALY_RUN_DIR "/电子印章"));
    const LayoutResult& at = program.Session_().CurrentLayout().Result;
    const QImage after = Preview(program);
    // 120 x 120 at (334, 227): red at the centre, the background unchanged in the white corner.
    EXPECT_EQ(qRed(after.pixel(at.SealLeft + 60, at.SealTop + 40)), 220);
    // The corner is pure white in the file, so the background shows through.
    EXPECT_EQ(after.pixel(at.SealLeft + 2, at.SealTop + 2), before.pixel(at.SealLeft + 2, at.SealTop + 2));
    // The texts lie over the seal: the signature's glyphs stay dark inside the seal's square.
    int dark = 0;
    for (int x = at.SealLeft; x < at.SealLeft + 120; ++x)
        for (int y = 269; y < 293; ++y) dark += qGray(after.pixel(x, y)) < 60;
    EXPECT_GT(dark, 30);

    // Cancelling afterwards reads the same seal again; it stays.
    program.Click(u"按钮_导入印章");
    EXPECT_EQ(Preview(program), after);
}

TEST(PictureImport, OnlyPureWhiteIsTransparent) {
    QTemporaryDir dir;
    TestProgram program;
    program.Dialogs.Next.push_back(SavePicture(dir, QStringLiteral("灰底.png"), Seal(QColor(250, 250, 250)), "PNG"));
    program.Click(u"按钮_导入印章");
    const LayoutResult& at = program.Session_().CurrentLayout().Result;
    // A ground of 250 gray stays opaque.
    EXPECT_EQ(Preview(program).pixel(at.SealLeft + 2, at.SealTop + 2), qRgb(250, 250, 250));
}

TEST(PictureImport, ASealFileThatCannotBeUsedKeepsTheSealAndSaysWhy) {
    QTemporaryDir dir;
    TestProgram program;
    const QString empty = dir.filePath(QStringLiteral("空.png"));
    // A file of zero bytes.
    QFile(empty).open(QIODevice::WriteOnly);
    const QString text = dir.filePath(QStringLiteral("说明.png"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    const struct {
        QString path;
        const char16_t* message;
    } cases[] = {{empty, u"无法使用图片“空.png”：图片文件是空的"},
                 {dir.filePath(QStringLiteral("不存在.png")), u"无法使用图片“不存在.png”：无法读取文件"},
                 {text, u"无法使用图片“说明.png”：不是支持的图片格式（JPG、PNG、BMP）"}};
    // A usable seal is loaded first, so each failure can be checked against it.
    program.Dialogs.Next.push_back(SavePicture(dir, QStringLiteral("好.png"), Seal(Qt::white), "PNG"));
    program.Click(u"按钮_导入印章");
    const QImage withSeal = Preview(program);
    const QByteArray seal = program.Document().SealImage.Bytes();
    ASSERT_FALSE(seal.isEmpty());
    for (const auto& c : cases) {
        // The messages are cleared each round so each case must show exactly its own.
        program.Messages.Shown.clear();
        program.Dialogs.Next.push_back(c.path);
        program.Click(u"按钮_导入印章");
        EXPECT_EQ(program.Messages.Shown, QStringList{QString::fromUtf16(c.message)});
        EXPECT_EQ(program.Document().SealImage, seal) << c.path.toStdString();
        EXPECT_EQ(Preview(program), withSeal) << c.path.toStdString();
    }
}

TEST(PictureImport, TheTypefaceListHoldsTheInstalledFamilies) {
    TestProgram program;
    auto* typeface = FindControl<QComboBox>(program.Window(), QStringLiteral("组合框_字体"));
    // The list is filled by calling the command directly.
    program.Window().findChild<CertificateCommands*>()->FillTypefaceList();
    EXPECT_EQ(typeface->currentText(), QStringLiteral("宋体"));
    EXPECT_GE(typeface->count(), 2);
    // Needs the Noto CJK families installed on the test machine.
    EXPECT_GE(typeface->findText(QStringLiteral("Noto Serif CJK SC")), 0);
    // Picking another family redraws with it.
    const QImage before = Preview(program);
    const int sans = typeface->findText(QStringLiteral("Noto Sans CJK SC"));
    ASSERT_GE(sans, 0);
    typeface->setCurrentIndex(sans);
    // setCurrentIndex alone does not emit activated, so it is emitted here.
    emit typeface->activated(sans);
    EXPECT_NE(Preview(program), before);
}
