#pragma once
#include <QLocale>

// Makes one locale the user's for the life of a test, and restores the one
// before, so tests can run under "." and "," decimal separators.
class ScopedUserLocale {
public:
    explicit ScopedUserLocale(const QLocale& locale) : m_previous(QLocale()) { QLocale::setDefault(locale); }
    ~ScopedUserLocale() { QLocale::setDefault(m_previous); }

    ScopedUserLocale(const ScopedUserLocale&) = delete;
    ScopedUserLocale& operator=(const ScopedUserLocale&) = delete;

    static QLocale PointDecimal() { return QLocale(QLocale::English, QLocale::UnitedKingdom); }
    static QLocale CommaDecimal() { return QLocale(QLocale::German, QLocale::Germany); }

private:
    QLocale m_previous;
};
