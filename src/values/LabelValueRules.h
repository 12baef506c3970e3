#pragma once
// Rules the value layer shares: checking and dressing print-time inputs,
// print conditions and GS1 check digits.

#include "document/EtkDocument.h"

#include <QString>

namespace marvolect {

// Checks a typed-in value against the input rules; the first failing check
// puts its message into `error` (cleared first).
bool validateLabelInput(const EtkInputRules& rules, const QString& value, QString& error);

// The accepted value with pad characters, prefix and suffix.
QString formatLabelInput(const EtkInputRules& rules, const QString& value);

// True when the object with this condition is printed for `value`.
bool labelConditionMet(const EtkCondition& condition, const QString& value);

// Bracketed GS1 data with the missing check digits of (00), (01) and (02)
// appended; everything else unchanged.
QString completeGs1CheckDigits(const QString& data);

} // namespace marvolect
