/*
 * Formats text in the manner of C's sprintf, with some rules of its own, and offers small helpers
 * for trimming, shortening, transposing and naming. Sprintf turns its argument into a list;
 * SprintfList checks the count, splits the format into literal stretches and conversions, passes
 * the literals through ApplyEscapes and hands each conversion to FormatSpec. FormatSpec parses the
 * conversion into flag, width, precision and kind, then converts and pads the value. Bad formats,
 * argument counts and values are raised as MrvnError.
 */
#include "library/foundation/StringHelpers.h"

#include "interfaces/MrvnError.h"
#include "platform/automation/NumberText.h"

#include <QLocale>
#include <cmath>

namespace foundation {

namespace {

constexpr const char* SprintfSource = "StringHelpers::Sprintf";

bool IsConversionLetter(QChar c) { return QStringLiteral("sSdiulfegEGxX").contains(c); }

enum class Kind {
    Text,
    Integer,
    Floating,
    Hex
};

Kind KindOf(const QString& letter)
{
    const QChar c = letter.back();
    if (c == QLatin1Char('s') || c == QLatin1Char('S'))
        return Kind::Text;
    if (c == QLatin1Char('x') || c == QLatin1Char('X'))
        return Kind::Hex;
    if (c == QLatin1Char('f') || c == QLatin1Char('e') || c == QLatin1Char('g') || c == QLatin1Char('E')
        || c == QLatin1Char('G'))
        return Kind::Floating;
    return Kind::Integer;
}

bool IsNumber(const QVariant& value) { return automation::NumberText::IsNumberOrBoolean(value); }

// The value as the platform renders it to the user: whole numbers plainly,
// other numbers with up to 15 significant digits and the user's separator.
QString Rendered(const QVariant& value)
{
    const int type = value.metaType().id();
    if (type == QMetaType::Double || type == QMetaType::Float)
        return automation::NumberText::FormatUser(value.toDouble());
    if (type == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return value.toString();
}

// Text is tried in the user's number format first and in the fixed one second, so a text that both
// accept is read the user's way; a text that neither accepts raises error 13.
double NumberOf(const QVariant& value)
{
    if (IsNumber(value))
        return value.toDouble();
    double parsed = 0;
    const QString text = value.toString();
    if (automation::NumberText::ParseUser(text, parsed) || automation::NumberText::ParseFixed(text, parsed))
        return parsed;
    throw MrvnError(13, SprintfSource, "Type mismatch: '" + text.toStdString() + "' is not a number");
}

// The value is rounded first, halves to even: 2.5 gives 2, 255 gives ff and -1 gives ffffffff.
QString HexDigits(const QVariant& value, bool upper)
{
    const long long whole = automation::NumberText::RoundHalfEvenToInteger(NumberOf(value));
    // Negative values show their 32-bit two's complement, as a Long does.
    const auto bits = static_cast<unsigned long long>(whole < 0 ? static_cast<unsigned int>(whole) : whole);
    QString digits = QString::number(bits, 16);
    return upper ? digits.toUpper() : digits;
}

QString Hashes(int width) { return QString(width, QLatin1Char('#')); }

struct Conversion {
    QChar Flag;
    int Width = 0;
    bool HasPrecision = false;
    int Precision = 0;
    Kind KindOfValue = Kind::Text;
    bool Upper = false;
};

// Splits "%-8.3f" into flag -, width 8, precision 3 and Floating. Only one flag is taken: in
// "%-08d" the 0 becomes a leading zero of the width. The text must not be empty, as its last
// letter is read.
Conversion Parse(const QString& conversion)
{
    // The conversion runs from "%" to its conversion letter(s).
    Conversion s;
    int i = 1;
    if (i < conversion.size() && QStringLiteral("-+0 #").contains(conversion[i]))
        s.Flag = conversion[i++];
    int widthEnd = i;
    while (widthEnd < conversion.size() && conversion[widthEnd].isDigit())
        ++widthEnd;
    s.Width = conversion.mid(i, widthEnd - i).toInt();
    const int dot = conversion.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        s.HasPrecision = true;
        int end = dot + 1;
        while (end < conversion.size() && conversion[end].isDigit())
            ++end;
        s.Precision = conversion.mid(dot + 1, end - dot - 1).toInt();
    }
    s.KindOfValue = KindOf(conversion);
    s.Upper = conversion.back() == QLatin1Char('X');
    return s;
}

// A text too wide for its field is replaced by hashes rather than cut: 12345 in width 3 gives
// "###". Width 0 means no field.
QString RightAligned(const QString& text, int width)
{
    if (width <= 0)
        return text;
    if (text.size() > width)
        return Hashes(width);
    return text.rightJustified(width, QLatin1Char(' '));
}

} // namespace

QString StringHelpers::FormatSpec(const QString& conversion, const QVariant& argument)
{
    const Conversion s = Parse(conversion);
    const bool left = s.Flag == QLatin1Char('-');

    // With a precision only the - flag has an effect; the 0 flag does not pad here. Left-justified
    // text wider than its field stays whole.
    if (s.HasPrecision) {
        switch (s.KindOfValue) {
        case Kind::Floating: {
            // The width has to hold a digit, the separator and the decimals: "%4.2f" passes, while
            // "%3.2f" raises error 5, as does "%.2f", whose width is 0.
            if (s.Width < s.Precision + 2)
                throw MrvnError(5, SprintfSource,
                                "Invalid procedure call or argument: width below precision + 2 in "
                                    + conversion.toStdString());
            QLocale user;
            user.setNumberOptions(QLocale::OmitGroupSeparator);
            const QString text = user.toString(NumberOf(argument), 'f', s.Precision);
            return left ? text.leftJustified(s.Width, QLatin1Char(' ')) : RightAligned(text, s.Width);
        }
        case Kind::Text: {
            // As in C: the precision is the most characters shown.
            const QString text = Rendered(argument).left(s.Precision);
            return left ? text.leftJustified(s.Width, QLatin1Char(' ')) : RightAligned(text, s.Width);
        }
        case Kind::Integer:
        case Kind::Hex: {
            // As in C: the precision is the fewest digits shown.
            QString digits;
            bool negative = false;
            if (s.KindOfValue == Kind::Hex) {
                digits = HexDigits(argument, s.Upper);
            } else {
                const long long whole = automation::NumberText::RoundHalfEvenToInteger(NumberOf(argument));
                negative = whole < 0;
                digits = QString::number(negative ? -whole : whole);
            }
            // Zeros are added before the sign, so the sign does not count towards the precision:
            // -42 under "%6.4d" becomes "-0042" and then " -0042".
            QString text =
                (negative ? QStringLiteral("-") : QString()) + digits.rightJustified(s.Precision, QLatin1Char('0'));
            return left ? text.leftJustified(s.Width, QLatin1Char(' ')) : RightAligned(text, s.Width);
        }
        }
    }

    QString value;
    switch (s.KindOfValue) {
    case Kind::Text: value = Rendered(argument); break;
    case Kind::Integer:
    case Kind::Floating: value = Rendered(argument).toLower(); break;
    case Kind::Hex: value = HexDigits(argument, s.Upper); break;
    }

    if (s.Width == 0)
        return value;
    if (left)
        return value.leftJustified(s.Width, QLatin1Char(' '));
    // The sign takes one place of the width and the zeros follow it: -42 under "%05d" has room for
    // 4 digits and gives "-0042". Under "%03d", -123 has room for 2, too few for its 3 digits, and
    // gives "###".
    if (s.Flag == QLatin1Char('0') && (s.KindOfValue == Kind::Integer || s.KindOfValue == Kind::Hex)) {
        if (s.KindOfValue == Kind::Hex)
            return value.rightJustified(s.Width, QLatin1Char('0'));
        const long long whole = automation::NumberText::RoundHalfEvenToInteger(NumberOf(argument));
        const QString digits = QString::number(whole < 0 ? -whole : whole);
        const int room = s.Width - (whole < 0 ? 1 : 0);
        if (digits.size() > room)
            return Hashes(s.Width);
        return (whole < 0 ? QStringLiteral("-") : QString()) + digits.rightJustified(room, QLatin1Char('0'));
    }
    // Hex digits wider than the field are shown in full, where right-aligned values of the other
    // kinds give hashes.
    if (s.KindOfValue == Kind::Hex)
        return value.size() > s.Width ? value : value.rightJustified(s.Width, QLatin1Char(' '));
    return RightAligned(value, s.Width);
}

// Works in one pass: \n gives a carriage return and a line feed, \r and \t their own characters,
// and any other character after a backslash stands for itself, so a doubled backslash gives one.
QString StringHelpers::ApplyEscapes(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\\')) {
            result += c;
            continue;
        }
        if (i + 1 >= text.size())
            break; // a backslash at the very end gives nothing
        const QChar next = text[++i];
        if (next == QLatin1Char('n'))
            result += QStringLiteral("\r\n");
        else if (next == QLatin1Char('r'))
            result += QLatin1Char('\r');
        else if (next == QLatin1Char('t'))
            result += QLatin1Char('\t');
        else
            result += next;
    }
    return result;
}

// A list supplies one argument for each element; any other value, even an invalid one, is one
// argument. A format without conversions therefore needs an empty list.
QString StringHelpers::Sprintf(const QString& format, const QVariant& arguments)
{
    if (arguments.metaType().id() == QMetaType::QVariantList || arguments.metaType().id() == QMetaType::QStringList)
        return SprintfList(format, arguments.toList());
    return SprintfList(format, QVariantList{arguments});
}

QString StringHelpers::SprintfList(const QString& format, const QVariantList& arguments)
{
    // Counting first means that an argument exists for each conversion reached in the second loop.
    // A doubled percent sign is literal and takes none.
    int count = 0;
    for (int i = 0; i < format.size(); ++i) {
        if (format[i] != QLatin1Char('%'))
            continue;
        if (i + 1 < format.size() && format[i + 1] == QLatin1Char('%'))
            ++i;
        else
            ++count;
    }
    if (count != arguments.size())
        throw MrvnError(450, SprintfSource,
                        "Mismatch of parameters for string " + format.toStdString() + ".  Expected "
                            + std::to_string(count) + " but received " + std::to_string(arguments.size()) + ".");

    // Literal text is gathered and escaped run by run; a converted
    // argument is appended as it is.
    QString result;
    QString literal;
    int next = 0;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c != QLatin1Char('%')) {
            literal += c;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == QLatin1Char('%')) {
            literal += QLatin1Char('%');
            ++i;
            continue;
        }
        // Everything up to the next conversion letter belongs to the conversion, so a literal
        // percent sign has to be doubled: in "100% sure" the "% s" is taken as a conversion.
        int end = i + 1;
        while (end < format.size() && !IsConversionLetter(format[end]))
            ++end;
        if (end >= format.size())
            throw MrvnError(93, SprintfSource, "Invalid % format in <" + format.toStdString() + ">");
        if (format[end] == QLatin1Char('l')) {
            if (end + 1 >= format.size() || format[end + 1] != QLatin1Char('d'))
                throw MrvnError(93, SprintfSource,
                                "Unrecognized pattern " + format.mid(end - 1, 3).toStdString() + " in "
                                    + format.toStdString());
            ++end;
        }
        // The literal goes out before the argument to keep their order, and is escaped apart from
        // it so that a path such as C:\new passed for %s keeps its backslash.
        result += ApplyEscapes(literal);
        literal.clear();
        result += FormatSpec(format.mid(i, end - i + 1), arguments[next++]);
        i = end;
    }
    result += ApplyEscapes(literal);
    return result;
}

QString StringHelpers::TrimTrailing(const QString& text, const QString& suffix)
{
    // Any text ends with an empty suffix and chopping it removes nothing, so the loop below would
    // not end.
    if (suffix.isEmpty())
        return text;
    QString result = text;
    while (!result.isEmpty() && result.endsWith(suffix))
        result.chop(suffix.size());
    return result;
}

// Cuts to n characters and adds three dots, also when the text has exactly n: "abcd" with 4 gives
// "abcd...". A negative n leaves the text whole.
QString StringHelpers::Ellipsize(const QString& text, long n)
{
    if (n >= 0 && text.size() >= n)
        return text.left(static_cast<int>(n)) + QStringLiteral("...");
    return text;
}

QString StringHelpers::GetAfterColon(const QString& text)
{
    const int colon = text.indexOf(QLatin1Char(':'));
    return colon < 0 ? text : text.mid(colon + 1);
}

// Turns rows into columns: with a comma as delimiter, the lines "a,b" and "c,d" become "a,c" and
// "b,d". Modes other than 2 give an empty text.
QString StringHelpers::TransposeTable(const QString& text, const QString& delimiter, long mode)
{
    if (mode != 2)
        return QString();
    const QStringList lines = text.split(QLatin1Char('\n'));
    // The first line fixes the number of columns. A longer line raises error 9; a shorter one adds
    // nothing to the columns it lacks, so cells of later lines move left in the output.
    const int columns = static_cast<int>(lines.front().split(delimiter).size());
    QStringList output(columns);
    for (const QString& line : lines) {
        const QStringList cells = line.split(delimiter);
        if (cells.size() > columns)
            throw MrvnError(9, "StringHelpers::TransposeTable", "Subscript out of range");
        for (int c = 0; c < cells.size(); ++c)
            output[c] += cells[c] + delimiter;
    }
    for (QString& line : output)
        line.chop(delimiter.size());
    return output.join(QLatin1Char('\n'));
}

QString StringHelpers::EscapeBackslashes(const QString& text)
{
    // ApplyEscapes undoes this, so text prepared here can stand in a format without losing its
    // backslashes.
    QString result = text;
    return result.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
}

QString StringHelpers::ToIdentifier(const QString& text)
{
    static const QString replaced = QStringLiteral("- ()#@%$\u00A3'*/+~\\?<>.,^[]{}");
    QString result = text;
    for (QChar c : replaced)
        result.replace(c, QLatin1Char('_'));
    // One pass only halves a run of underscores, four to two, so it repeats until single ones
    // remain: "Net Profit (%)" ends as "Net_Profit_".
    while (result.contains(QStringLiteral("__")))
        result.replace(QStringLiteral("__"), QStringLiteral("_"));
    // Compared in lower case, so "Open" also gets the underscore but keeps its capital.
    const QString lower = result.toLower();
    if (lower == QLatin1String("open") || lower == QLatin1String("close"))
        result += QLatin1Char('_');
    return result;
}

} // namespace foundation
