#pragma once
#include <QString>

class QPixmap;

namespace foundation {

// A print document measured in twips (1440 per inch) with a current position,
// the way the print routines lay out their pages. The document opens with the
// first output and closes with EndDoc.
class PrinterSurface {
public:
    virtual ~PrinterSurface() = default;

    virtual double CurrentX() const = 0;
    virtual double CurrentY() const = 0;
    virtual void SetCurrentX(double x) = 0;
    virtual void SetCurrentY(double y) = 0;

    // Writes text with its top at the current position. With a line end the
    // position moves to the start of the next line, else behind the text.
    virtual void Print(const QString& text, bool lineEnd) = 0;
    virtual double TextWidth(const QString& text) const = 0;
    virtual double TextHeight(const QString& text) const = 0;

    // Black lines and rectangles in twips.
    virtual void Line(double x1, double y1, double x2, double y2) = 0;
    virtual void Box(double x1, double y1, double x2, double y2) = 0;
    // Paints a picture at (x, y) in its own size.
    virtual void PaintPicture(const QPixmap& picture, double x, double y) = 0;

    virtual void NewPage() = 0;
    virtual void EndDoc() = 0;

    // The printable area in twips.
    virtual double ScaleWidth() const = 0;
    virtual double ScaleHeight() const = 0;
};

} // namespace foundation
