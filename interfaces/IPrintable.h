#pragma once
#include <QString>

class QPrinter;

// A panel that can print. The printer travels in hub event 57607 as the
// Value, QVariant::fromValue<QPrinter*>.
class IPrintable {
public:
    virtual ~IPrintable() = default;

    virtual bool CanPrint() const = 0;
    // Caption of the print command, such as "&Print".
    virtual QString PrintCaption() const = 0;
    // Prints the panel's content on the printer chosen in the printer dialog.
    virtual void PrintContents(QPrinter* printer) = 0;
};
