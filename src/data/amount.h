#pragma once
#include <QString>
#include <stdexcept>

// Rounds x to n decimals, exact halves to the even neighbour. The decision is
// taken on the exact binary value of x, so a decimal half that the double
// stores slightly below (2.675, 1.005) rounds down; the result is the double
// nearest to the rounded decimal. n of 0 or less rounds to a whole number.
double roundDecimals(double x, int n);

// The message for a typed text that is not a number, naming the field by its
// caption.
QString conversionError(const QString& text, const QString& caption);
// An amount shown for editing: up to 15 significant digits, 0 as "0".
QString amountText(double value);

// A typed value that is not a number or date where one is needed: raised
// before the statement that needed it runs, shown by the window's guard.
class ConversionError : public std::runtime_error {
public:
    ConversionError(const QString& text, const QString& message)
        : std::runtime_error(message.toStdString()), m_text(text), m_message(message) {}
    // The offending text as typed.
    const QString& text() const { return m_text; }
    // The sentence the user sees.
    const QString& message() const { return m_message; }

private:
    QString m_text;
    QString m_message;
};
