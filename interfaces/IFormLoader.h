#pragma once
#include <QString>

class QWidget;

// Loads a form by class name for another deliverable.
class IFormLoader {
public:
    virtual ~IFormLoader() = default;

    // The loaded form, or nullptr. The form is parented to parent when given.
    virtual QWidget* Load(const QString& className, QWidget* parent, bool show) = 0;
    // The window handle of the loaded form (0 when none).
    virtual long hWnd() const = 0;
};
