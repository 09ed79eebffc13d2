#pragma once
#include "library/foundation/PrinterSurface.h"

#include <QFont>
#include <QPainter>
#include <memory>

class QPagedPaintDevice;

namespace foundation {

// PrinterSurface over a Qt paged device (a QPrinter, which also writes PDF).
// Throws MrvnError when the device cannot be opened for painting.
class PrinterPage final : public PrinterSurface {
public:
    explicit PrinterPage(QPagedPaintDevice& device, const QFont& font = DefaultFont());
    ~PrinterPage() override;

    static QFont DefaultFont();

    double CurrentX() const override { return m_x; }
    double CurrentY() const override { return m_y; }
    void SetCurrentX(double x) override { m_x = x; }
    void SetCurrentY(double y) override { m_y = y; }

    void Print(const QString& text, bool lineEnd) override;
    double TextWidth(const QString& text) const override;
    double TextHeight(const QString& text) const override;
    void Line(double x1, double y1, double x2, double y2) override;
    void Box(double x1, double y1, double x2, double y2) override;
    void PaintPicture(const QPixmap& picture, double x, double y) override;
    void NewPage() override;
    void EndDoc() override;
    double ScaleWidth() const override;
    double ScaleHeight() const override;

    // Pages begun so far in the current or last document.
    int PageCount() const { return m_pages; }

private:
    QPainter& Painter();
    double DevX(double twips) const;
    double DevY(double twips) const;

    QPagedPaintDevice& m_device;
    QFont m_font;
    std::unique_ptr<QPainter> m_painter;
    double m_x = 0;
    double m_y = 0;
    int m_pages = 0;
};

} // namespace foundation
