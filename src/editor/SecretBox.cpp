// The protector of saved passwords: libsodium's secretbox with a 32-byte key
// of this user. The key file is trusted only while it is a regular file of
// the user, mode 0600, exactly the key's size; otherwise protection fails and
// the file is left as it is.

#include "editor/SecretBox.h"

#include "editor/EditorSettings.h"
#include "language/Translation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <sodium.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marvolect {

namespace {

// The first byte of every sealed blob; openWithKey refuses a blob that starts with any other
// value.
constexpr unsigned char blobVersion = 1;
constexpr size_t keyBytes = crypto_secretbox_KEYBYTES;

// A key in memory, wiped when it goes.
struct Key
{
    // Zero until readKey or obtainKey fills it; sodium_memzero wipes it in a way the compiler may
    // not drop as a dead store.
    unsigned char bytes[keyBytes] = {};
    ~Key() { sodium_memzero(bytes, sizeof bytes); }
};

// An open file descriptor, closed when it goes.
struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

QString keyError()
{
    return tx("Der Schlüssel für gespeicherte Passwörter ist nicht verwendbar.");
}

// Reads the key when the file is one we can trust.
bool readKey(const QByteArray& path, Key& key)
{
    // O_NOFOLLOW makes the open fail on a symbolic link, and every later check uses fstat on this
    // descriptor, so the file that is checked is the file that is read.
    Descriptor file{::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    struct stat info {};
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()
        || (info.st_mode & 07777) != 0600 || info.st_size != off_t(keyBytes))
        return false;
    size_t done = 0;
    while (done < keyBytes) {
        const ssize_t n = ::read(file.fd, key.bytes + done, keyBytes - done);
        // A read cut short by a signal is retried; a return of 0 means the file ended before 32
        // bytes and fails below.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// The key, made on first use; never replaces a file that is there.
bool obtainKey(Key& key, bool create)
{
    const QString path = secretKeyPath();
    const QByteArray encoded = QFile::encodeName(path);
    // When a key file exists but fails the checks, the O_EXCL open below fails as well, so that
    // file is never overwritten.
    if (readKey(encoded, key))
        return true;
    if (!create)
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    Descriptor file{::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
    if (file.fd < 0)
        return false;
    // The random key is filled in before the write, so on success the caller's Key already holds
    // what was stored.
    randombytes_buf(key.bytes, keyBytes);
    size_t done = 0;
    while (done < keyBytes) {
        const ssize_t n = ::write(file.fd, key.bytes + done, keyBytes - done);
        if (n < 0 && errno == EINTR)
            continue;
        // The partial file is removed so that a later call can create the key afresh instead of
        // finding a short file that is refused.
        if (n <= 0) {
            ::unlink(encoded.constData());
            return false;
        }
        done += size_t(n);
    }
    // The key counts as made only once it is on disk; otherwise data sealed now could not be
    // opened after a crash.
    if (::fsync(file.fd) != 0) {
        ::unlink(encoded.constData());
        return false;
    }
    return true;
}

bool sodiumReady()
{
    // sodium_init runs once per process; a local static is initialised once even with several
    // threads.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool sealWithKey(const QByteArray& plain, QByteArray& sealed, QString& error)
{
    Key key;
    if (!sodiumReady() || !obtainKey(key, true)) {
        error = keyError();
        return false;
    }
    // Layout: version byte, nonce, then MAC and ciphertext. A 5-byte plaintext gives 1 + 24 + 16 +
    // 5 = 46 bytes.
    QByteArray blob(1 + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto* out = reinterpret_cast<unsigned char*>(blob.data());
    out[0] = blobVersion;
    // Each seal draws a fresh random nonce, so sealing the same secret twice gives different
    // blobs.
    randombytes_buf(out + 1, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(out + 1 + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.constData()),
                          size_t(plain.size()), out + 1, key.bytes);
    sealed = blob;
    return true;
}

bool openWithKey(const QByteArray& sealed, QByteArray& plain)
{
    constexpr qsizetype overhead = 1 + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // A blob shorter than version, nonce and MAC cannot hold a message, and a blob of another
    // version is not read.
    if (sealed.size() < overhead || static_cast<unsigned char>(sealed.at(0)) != blobVersion)
        return false;
    Key key;
    // Opening never creates a key: without a usable key file, nothing sealed before can be opened.
    if (!sodiumReady() || !obtainKey(key, false))
        return false;
    QByteArray out(sealed.size() - overhead, '\0');
    const auto* in = reinterpret_cast<const unsigned char*>(sealed.constData());
    // crypto_secretbox_open_easy checks the MAC first and returns non-zero for a wrong key or an
    // altered blob; plain is then left as it was.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(out.data()), in + 1 + crypto_secretbox_NONCEBYTES,
                                   size_t(sealed.size() - 1 - crypto_secretbox_NONCEBYTES), in + 1, key.bytes)
        != 0)
        return false;
    plain = out;
    sodium_memzero(out.data(), size_t(out.size()));
    return true;
}

// The installed protector and the mutex that guards every read and write of it.
struct ProtectorSlot
{
    QMutex mutex;
    SecretProtector protector;
};

ProtectorSlot& slot()
{
    static ProtectorSlot s;
    return s;
}

SecretProtector currentProtector()
{
    QMutexLocker locker(&slot().mutex);
    // The protector is copied under the lock and called outside it, so setSecretProtector may run
    // while a seal is in progress; empty members fall back to the libsodium functions.
    SecretProtector protector = slot().protector;
    if (!protector.protect)
        protector.protect = sealWithKey;
    if (!protector.unprotect)
        protector.unprotect = openWithKey;
    return protector;
}

} // namespace

QString secretKeyPath()
{
    // The key lives in the same directory as the application settings file.
    return QFileInfo(applicationSettings().fileName()).absolutePath() + QStringLiteral("/database-key");
}

void setSecretProtector(SecretProtector protector)
{
    QMutexLocker locker(&slot().mutex);
    slot().protector = std::move(protector);
}

bool protectSecret(const QString& secret, QString& protectedText, QString& error)
{
    QByteArray plain = secret.toUtf8();
    QByteArray sealed;
    const bool ok = currentProtector().protect(plain, sealed, error);
    // The UTF-8 copy of the secret is wiped whether or not sealing worked.
    sodium_memzero(plain.data(), size_t(plain.size()));
    if (!ok)
        return false;
    protectedText = QString::fromLatin1(sealed.toBase64());
    return true;
}

bool unprotectSecret(const QString& protectedText, QString& secret)
{
    // Any character outside Base64 aborts decoding, and empty input fails as well, before any key
    // is read.
    const auto decoded = QByteArray::fromBase64Encoding(protectedText.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return false;
    QByteArray plain;
    if (!currentProtector().unprotect(decoded.decoded, plain))
        return false;
    secret = QString::fromUtf8(plain);
    sodium_memzero(plain.data(), size_t(plain.size()));
    return true;
}

} // namespace marvolect
