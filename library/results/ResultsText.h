#pragma once
#include <QLocale>
#include <QString>

namespace results {

// The three number texts of the results: what the labels, the grid, the
// results files and the copies show. Every one uses the locale it is given
// (the user's, QLocale(), unless a caller says otherwise).
//
// General form: at most fifteen significant digits, the locale's decimal
// separator, no digit grouping, exponent form below 1E-04 and from 1E+15
// ("1E-05", "1.5E+20"); NumberText::FormatGeneral.
QString GeneralText(double value, const QLocale& locale = QLocale());
// Grouped form: fixed decimals with the locale's separators and grouping.
QString GroupedText(double value, int decimals, const QLocale& locale = QLocale());
// Scientific form: two decimals and a signed exponent of at least two
// digits ("1.23E+05").
QString ScientificText(double value, const QLocale& locale = QLocale());
// Reads a text in the locale (grouping allowed); false when it is no number.
bool ReadNumber(const QString& text, double& value, const QLocale& locale = QLocale());

} // namespace results
