#pragma once
// Typed text inside a LIKE pattern. Patterns are bound as parameters and
// written "LIKE :P ESCAPE '\'" in the SQL, so that "%", "_" and the escape
// character typed by the user match themselves and a quote is just a quote.

#include <QString>

// Written after each LIKE of the program's SQL.
inline const QString kLikeEscapeClause = QStringLiteral(" ESCAPE '\\'");

// The text with "%", "_" and "\" preceded by "\".
QString EscapeLike(const QString &text);
