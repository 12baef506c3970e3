#pragma once
// Module-internal: what the value layer's files share about objects.

#include "values/LabelValueRules.h"

namespace marvolect {

// The name under which messages mention an object.
QString fieldName(const EtkObject& object);


} // namespace marvolect
