#pragma once
// The option map of the database dialogs read into connection settings: one
// rule for configuring, trying a query, listing tables and saving profiles.
// Internal to the editor.

#include "document/EtkDocument.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace marvolect {

// Validates `options` into `settings`; false with the message. On failure
// the settings may be partly changed, so callers work on a copy.
bool applyDatabaseOptions(EtkDatabaseSettings& settings, const QVariantMap& options, QString& error);

// With options["profile"] naming a saved profile of exactly this connection
// (kind, database, server, port, user) and no typed password: its saved
// password, opened now, into `settings`. True when one was put in.
bool applyProfilePassword(EtkDatabaseSettings& settings, const QVariantMap& options);

// All rows of the connection's query, read on a worker thread under the
// busy cursor while the window keeps painting: a server or a large file
// may take seconds. A SQLite file under a megabyte is read in place.
// `starting` runs first when the read goes to the worker. There Escape or
// the busy panel's cancel control (cancelBusyWork) ends the wait at once
// with `cancelled` set and nothing read; the read itself stops at the next
// row or, in SQLite, within its statement, or when the driver's call
// returns.
bool readRecordsWhileBusy(const EtkDatabaseSettings& settings, const QString& labelFilePath,
                          QList<QVariantMap>& rows, QStringList& columns, QString& error,
                          const std::function<void()>& starting, bool& cancelled);

} // namespace marvolect
