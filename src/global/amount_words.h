#pragma once
// French amounts in words for printed invoices ("Deux Mille Cinq Cent Dinars et 50 Cts").

#include "global/money.h"

#include <QString>

QString HundredsInWords(const QString &group);
QString AmountInWords(Money amount);
