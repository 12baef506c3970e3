#pragma once
// The option map of the database dialogs read into connection settings: one
// rule for configuring, trying a query, listing tables and saving profiles.
// Internal to the editor.

#include "document/EtkDocument.h"

#include <QString>
#include <QVariantMap>

namespace marvolect {

// Validates `options` into `settings`; false with the message. On failure
// the settings may be partly changed, so callers work on a copy.
bool applyDatabaseOptions(EtkDatabaseSettings& settings, const QVariantMap& options, QString& error);

// With options["profile"] naming a saved profile of exactly this connection
// (kind, database, server, port, user) and no typed password: its saved
// password, opened now, into `settings`. True when one was put in.
bool applyProfilePassword(EtkDatabaseSettings& settings, const QVariantMap& options);

} // namespace marvolect
