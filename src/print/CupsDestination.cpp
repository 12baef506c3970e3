// IPP attributes of CUPS destinations.

#include "PrinterDriver_p.h"

#include <cups/cups.h>

#include <cmath>
#include <memory>

namespace marvolect {
namespace {

struct DestFree
{
    void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
struct DestInfoFree
{
    void operator()(cups_dinfo_t* info) const { cupsFreeDestInfo(info); }
};

} // namespace

QByteArray cupsQueueName(const QString& printer)
{
    // Qt names instances "queue/instance"; the queue is the part before.
    const QByteArray queue = printer.section(u'/', 0, 0).toUtf8();
    // Characters CUPS refuses in queue names (and anything that could
    // turn the name into a path).
    if (queue.isEmpty() || queue.size() > 127 || queue == "." || queue == "..")
        return {};
    for (const char c : queue) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= ' ' || byte == 0x7f || c == '/' || c == '\\' || c == '#' || c == '?' || c == '\''
            || c == '"')
            return {};
    }
    return queue;
}

QList<std::pair<QByteArray, QByteArray>> cupsQueueJobDefaults(const QString& printer)
{
    QList<std::pair<QByteArray, QByteArray>> defaults;
    const QByteArray queue = cupsQueueName(printer);
    if (queue.isEmpty())
        return defaults;
    const std::unique_ptr<cups_dest_t, DestFree> dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.constData(), nullptr));
    if (!dest)
        return defaults;
    for (int i = 0; i < dest->num_options; ++i) {
        const QByteArray name(dest->options[i].name);
        // The destination's options hold its description and state as well;
        // the job attributes cupsd handles itself never reach the filters,
        // and every segment sets its own copies.
        if (name.startsWith("printer-") || name.startsWith("job-") || name.startsWith("marker-")
            || name == "device-uri" || name == "copies")
            continue;
        defaults.append({name, QByteArray(dest->options[i].value)});
    }
    return defaults;
}

int printerIppDefaultResolution(const QString& printer)
{
    const QByteArray queue = cupsQueueName(printer);
    if (queue.isEmpty())
        return 0;
    const std::unique_ptr<cups_dest_t, DestFree> dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.constData(), nullptr));
    if (!dest)
        return 0;
    const std::unique_ptr<cups_dinfo_t, DestInfoFree> info(cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest.get()));
    if (!info)
        return 0;
    ipp_attribute_t* attribute =
        cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest.get(), info.get(), "printer-resolution");
    if (!attribute || ippGetValueTag(attribute) != IPP_TAG_RESOLUTION)
        return 0;
    int horizontal = 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    const int vertical = ippGetResolution(attribute, 0, &horizontal, &units);
    if (vertical <= 0)
        return 0;
    return units == IPP_RES_PER_CM ? int(std::lround(vertical * 2.54)) : vertical;
}

} // namespace marvolect
