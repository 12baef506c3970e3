#pragma once
// What a program part leaves behind: the QObjects made while an ObjectCount
// exists and still alive, and the connections of objects' signals, both by
// class, so that two counts taken around repeated work can be compared.

#include <QMap>
#include <QMetaMethod>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <set>

// Qt's hooks for tools that follow every QObject.
extern Q_CORE_EXPORT quintptr qtHookData[];

namespace marvolect::testing {

// The connections of the objects' signals, by class and signal.
template <typename Objects>
QMap<QString, int> signalConnections(const Objects& objects)
{
    // Qt tells about a signal's connections only to the object itself.
    struct Receivers : QObject
    {
        using QObject::isSignalConnected;
        using QObject::receivers;
    };
    QMap<QString, int> counts;
    for (QObject* object : objects) {
        const auto* peek = static_cast<Receivers*>(object);
        const QMetaObject* type = object->metaObject();
        for (int i = 0; i < type->methodCount(); ++i) {
            const QMetaMethod method = type->method(i);
            if (method.methodType() != QMetaMethod::Signal || !peek->isSignalConnected(method))
                continue;
            const QByteArray signal = QByteArray::number(QSIGNAL_CODE) + method.methodSignature();
            if (const int n = peek->receivers(signal.constData()))
                counts[QString::fromLatin1(type->className()) + QStringLiteral("::") + QString::fromLatin1(method.name())]
                    += n;
        }
    }
    return counts;
}

// The entries that differ between two counts, as "name: before → after".
inline QStringList countChanges(const QMap<QString, int>& before, const QMap<QString, int>& after)
{
    QStringList changed;
    QMap<QString, int> all = before;
    all.insert(after);
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        if (before.value(it.key()) != after.value(it.key()))
            changed << QStringLiteral("%1: %2 → %3").arg(it.key()).arg(before.value(it.key())).arg(after.value(it.key()));
    }
    return changed;
}

// Follows the QObjects made while it exists, through Qt's hooks for tools
// that follow every QObject.
class ObjectCount
{
public:
    ObjectCount()
    {
        const QMutexLocker lock(&mutex());
        current() = &m_live;
        m_add = qtHookData[3];
        m_remove = qtHookData[4];
        qtHookData[3] = reinterpret_cast<quintptr>(&added);
        qtHookData[4] = reinterpret_cast<quintptr>(&removed);
    }
    ~ObjectCount()
    {
        const QMutexLocker lock(&mutex());
        qtHookData[3] = m_add;
        qtHookData[4] = m_remove;
        current() = nullptr;
    }
    ObjectCount(const ObjectCount&) = delete;
    ObjectCount& operator=(const ObjectCount&) = delete;

    // The classes of the objects made since it started and still alive, with their numbers.
    QMap<QString, int> live() const
    {
        const QMutexLocker lock(&mutex());
        QMap<QString, int> classes;
        for (QObject* object : m_live)
            ++classes[QString::fromLatin1(object->metaObject()->className())];
        return classes;
    }

    // The connections of those objects' signals, by class and signal.
    QMap<QString, int> connections() const
    {
        const QMutexLocker lock(&mutex());
        return signalConnections(m_live);
    }

private:
    static QMutex& mutex()
    {
        static QMutex shared;
        return shared;
    }
    static std::set<QObject*>*& current()
    {
        static std::set<QObject*>* live = nullptr;
        return live;
    }
    static void added(QObject* object)
    {
        const QMutexLocker lock(&mutex());
        if (current())
            current()->insert(object);
    }
    static void removed(QObject* object)
    {
        const QMutexLocker lock(&mutex());
        if (current())
            current()->erase(object);
    }
    std::set<QObject*> m_live;
    quintptr m_add;
    quintptr m_remove;
};

} // namespace marvolect::testing
