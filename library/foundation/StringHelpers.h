#pragma once
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace foundation {

// Text helpers of the control library. Comparisons are exact (letter case
// counts).
class StringHelpers final {
public:
    StringHelpers() = delete;

    // printf-style formatting: arguments is one value, or a QVariantList whose
    // elements are the values. Conversions %s %S %d %i %u %ld %f %e %g %E %G
    // %x %X with an optional flag (- + 0 space #), width and precision; "%%"
    // is a percent sign. Backslash escapes (\n CR LF, \r, \t, \\, \x -> x) are
    // applied to the format's own text; the arguments are inserted as they
    // are, so a path argument keeps its backslashes.
    // Raises MrvnError 450 when the number of conversions differs from the
    // number of arguments, 93 for a malformed conversion, 5 for a floating
    // precision whose width is below precision + 2.
    static QString Sprintf(const QString& format, const QVariant& arguments);
    static QString SprintfList(const QString& format, const QVariantList& arguments);
    // One conversion ("%-5s", "%8.2f") with its argument.
    static QString FormatSpec(const QString& conversion, const QVariant& argument);
    // The escapes of a literal text.
    static QString ApplyEscapes(const QString& text);

    static bool Contains(const QString& text, const QString& search) { return text.contains(search); }
    static bool EndsWith(const QString& text, const QString& suffix) { return text.endsWith(suffix); }
    static bool StartsWith(const QString& text, const QString& prefix) { return text.startsWith(prefix); }
    // Removes every trailing repetition of the suffix; an empty suffix
    // changes nothing.
    static QString TrimTrailing(const QString& text, const QString& suffix);
    // The first n characters and "..." when the text has n characters or
    // more; otherwise the text.
    static QString Ellipsize(const QString& text, long n);
    // The part after the first ":", or the whole text.
    static QString GetAfterColon(const QString& text);
    // Mode 2 swaps rows and columns of a delimited table (lines split at line
    // feeds); other modes give the empty text. Raises MrvnError 9 when a line
    // has more cells than the first.
    static QString TransposeTable(const QString& text, const QString& delimiter, long mode);
    static QString EscapeBackslashes(const QString& text);
    // An identifier made from a caption, for names written into workbook code.
    static QString ToIdentifier(const QString& text);
};

} // namespace foundation
