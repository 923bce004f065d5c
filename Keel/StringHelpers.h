#pragma once

#include <QString>

#include <string>
#include <vector>

namespace RTE {

// The number at the start of text (after blanks and tabs): sign, digits, decimal point
// and exponent; what follows is ignored. NaN when the text starts with no number;
// std::invalid_argument ("invalid stod argument") for a sign or point without digits,
// std::out_of_range ("stod argument out of range") when the value exceeds a double. A number
// too small for a double reads as the nearest subnormal or zero, with its sign.
double toDouble(const std::string& text);
double toDouble(const QString& text);
// As toDouble, with the messages "invalid stof argument" and "stof argument out of range".
float toFloat(const std::string& text);
float toFloat(const QString& text);

namespace String {

enum class CompareMode
{
    CaseSensitive = 0,
    CaseInsensitive = 1,
};

std::string ToString(bool value);

// prefix + the value widened to 64 bits, in lower-case hex, zero-filled to width digits.
std::string ToHexString(char value, int width, const std::string& prefix);
std::string ToHexString(unsigned char value, int width, const std::string& prefix);

// Case of every byte by the global locale.
void ToLower(std::string& text);
void ToUpper(std::string& text);

// Case-insensitive: an empty part is never contained; case-sensitive: always.
bool Contains(const std::string& text, const std::string& part, CompareMode mode);
// Every occurrence of from, left to right; inserted text is not searched again.
std::string Replace(const std::string& text, const std::string& from, const std::string& to);

void Implode(const std::vector<std::string>& parts, const std::string& separator, std::string& out);
// Splits at any one of the delimiter characters; empty pieces are kept, an empty text gives none.
std::vector<std::string> Split(const std::string& text, const std::string& delimiters);
// Splits at the whole separator; an empty last piece is dropped.
std::vector<std::string> split(const std::string& text, const std::string& separator);
// As Split, appending to tokens; an empty text appends one empty token.
void Tokenize(const std::string& text, std::vector<std::string>& tokens, const std::string& delimiters);

// White space removed at both ends, the start or the end; text itself is changed too
// unless keep is set.
std::string Trim(std::string& text, bool keep);
std::string TrimLeft(std::string& text, bool keep);
std::string TrimRight(std::string& text, bool keep);

// Characters of the set removed at both ends; an empty vector stands for
// ". , : \ / < > * ? |", blank, tab, carriage return and line feed.
std::string TrimString(const std::string& text, const std::vector<char>& characters);
QString TrimString(const QString& text, const std::vector<char>& characters);
// In place; an empty set trims nothing.
void TrimString(std::string& text, const std::string& characters);
// In place; an empty set stands for the default set.
void TrimString(QString& text, const std::string& characters);

// Whether the last character after trimming white space is a decimal digit.
bool endsWithDigit(const std::string& text);
bool endsWithDigit(const QString& text);

// Expands $NAME and %NAME% (NAME a run of letters) with the values of set, non-empty
// environment variables.
QString replaceEnvironmentVariables(const QString& text);

} // namespace String
} // namespace RTE
