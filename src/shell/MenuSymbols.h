#pragma once
// The image provider "menusymbols": every symbol of the menus, tool bars and
// buttons, drawn at the requested size in one dark ink on transparent ground.

#include <QQuickImageProvider>

namespace marvolect {

class MenuSymbols : public QQuickImageProvider
{
public:
    MenuSymbols();
    ~MenuSymbols() override;

    // Runs on QML's image threads: reads only constant data and the font flag.
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

private:
    bool systemFontInstalled = false;
};

} // namespace marvolect
