#pragma once
// Internals of the menu symbols: the symbol list and the drawn outlines.

#include <QRgb>

class QPainter;

namespace marvolect {

// In the order of the symbol table (MenuSymbols.cpp).
enum class Symbol {
    New, Open, Save, SaveAs, Preview, Print, Undo, Redo, Cut, Copy, Paste, Delete,
    AlignLeft, AlignHorizontalCenter, AlignRight, AlignTop, AlignVerticalCenter, AlignBottom,
    DistributeHorizontal, DistributeVertical,
    RotateLeft, RotateRight, RotatePage, Variable, Select, Text, Barcode, Graphic, Shape, Frame,
    ZoomOut, ZoomIn, Zoom, PageSetup, Settings, Help, About, Close, Exit, Export, Database, Records,
    Refresh, Toolbar, Cascade, TileHorizontal, TileVertical, Maximize, Import, Add, Password, Linked,
    Raise, Lower, SelectAll,
};

inline constexpr int kSymbolCount = 55;

// The one ink of every pen, fill and glyph.
inline constexpr QRgb Ink = 0xff20242a;

// The vector outline of a symbol in the 24 × 24 unit design box.
void drawOutline(QPainter& painter, Symbol symbol);

} // namespace marvolect
