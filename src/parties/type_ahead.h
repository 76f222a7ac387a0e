#pragma once
// The type-ahead filter of the party lists: what typing in the grid adds to
// the filter text, and how a name is compared with it (the letters a to z
// without regard to case, every other character, accented letters included,
// as it is).

#include <QString>

// Letters a to z turned into capitals; every other character unchanged.
QString UpperAToZ(const QString &text);

// Whether a typed character goes into the filter: codes above that of "0".
bool TypeAheadAccepts(QChar c);

// The filter text as a SIMILAR TO pattern (escape character "\") that a name
// beginning with it matches; NULL (a null QString) for an empty filter.
QString TypeAheadPattern(const QString &filter);

// The same comparison in the program: true when `name` begins with `filter`.
bool MatchesTypeAhead(const QString &name, const QString &filter);
