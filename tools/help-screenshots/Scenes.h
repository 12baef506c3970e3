#pragma once
// The scenes of the help pages' screenshots: which labels the window opens
// and what is done before the picture is taken. A scene named "x" becomes
// "qt-0140-x.jpg".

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
};

const QList<Scene>& scenes();

} // namespace marvolect::shots
