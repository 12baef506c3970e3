#pragma once
// The scenes of the help pages' screenshots: which labels the window opens
// and what is done before the picture is taken. A scene named "x" of the
// start pages becomes "qt-0140-x.jpg"; one of the reference pages becomes
// "VCL/Bilder/x.png" and shows only its dialog.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace marvolect::shots {

class Stage;

// The labels written for the scenes.
struct Fixtures
{
    QString folder;
    QString sample;  // the shipped sample
    QString shelf;   // a shelf label with an EAN-13
    QString back;    // a back side label
    QString records; // texts from the SQLite file "Artikel.db"
};

struct Scene
{
    const char* name;
    std::function<QStringList(const Fixtures&)> files;
    // False with `error` set when the scene cannot be shown (yet).
    std::function<bool(Stage&, const Fixtures&, QString&)> setUp;
    int settleMs = 400;
    // The objectName of the dialog the picture is cut to; null for the window.
    const char* frame = nullptr;
};

// The start pages' scenes, German and English.
const QList<Scene>& scenes();
// The reference pages' pictures, German only like the pages.
const QList<Scene>& referenceScenes();

} // namespace marvolect::shots
