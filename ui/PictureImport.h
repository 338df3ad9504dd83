#pragma once
class MainWindow;

// 导入证书样图, 导入印章 and the typeface list.
void ImportSamplePicture(MainWindow& window);
void ImportSeal(MainWindow& window);
void FillTypefaceList(MainWindow& window);
void ConnectPictureImport(MainWindow& window);
