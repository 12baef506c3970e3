// Feeds arbitrary label queries to the single-statement check of every
// database kind: a query comes from a label file and must be judged in time
// proportional to its length, never run two statements.

#include "values/LabelDatabase.h"

#include <QCoreApplication>
#include <QVariantMap>

#include <cstddef>
#include <cstdint>

namespace {

QStringList& driverKeys()
{
    static QStringList keys;
    return keys;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    for (const QVariant& driver : marvolect::labelDatabaseDrivers())
        driverKeys().append(driver.toMap().value(QStringLiteral("id")).toString());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || driverKeys().isEmpty())
        return 0;
    const QString& driver = driverKeys().at(data[0] % driverKeys().size());
    // Past the leading SELECT, where the lexing starts.
    const QString query = QStringLiteral("SELECT ")
        + QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    QString error;
    marvolect::checkLabelQuery(query, driver, error);
    return 0;
}
